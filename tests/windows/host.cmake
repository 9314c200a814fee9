# The Windows build beside the Linux one, in <build>/windows: cross-compiled with MinGW-w64 in
# Release, packed into its zip and unpacked into <build>/windows/unpacked, on every build of
# the Linux one (it is incremental, so this costs little once made). Its scene is this build's
# generated one. Then the tests that run it under Wine on the X display. VELTRA_WINDOWS_BUILD
# OFF leaves them out.
if(NOT VELTRA_WINDOWS_BUILD)
    message(STATUS "VELTRA_WINDOWS_BUILD is OFF: the Windows build and its tests are left out")
    return()
endif()
find_program(VELTRA_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix)
find_program(VELTRA_WINE NAMES wine)
find_program(VELTRA_MINGW_OBJDUMP NAMES x86_64-w64-mingw32-objdump)
if(NOT VELTRA_MINGW_CXX OR NOT VELTRA_WINE OR NOT VELTRA_MINGW_OBJDUMP)
    message(STATUS "No MinGW-w64 or Wine: the Windows build and its tests are left out "
        "(scripts/install_packages.sh test installs them)")
    return()
endif()

set_property(DIRECTORY PROPERTY LABELS windows)

# Sets `variable` to the folder of the libraries `script` builds for Windows from Debian's
# source packages (or takes from their cache outside the build, in a fraction of a second);
# where it fails, the configuration ends with `way_out`.
function(windows_libraries script what way_out variable)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/${script}
        OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${what} for Windows could not be built (scripts/${script}, above); "
            "${way_out}")
    endif()
    set(${variable} ${prefix} PARENT_SCOPE)
endfunction()

# veltra.exe reads a tiled scene with libtiff and its codecs built for Windows from the
# versions the Linux viewer links (scripts/windows_tiff.sh): from scratch under a minute, once.
windows_libraries(windows_tiff.sh libtiff "-DVELTRA_WINDOWS_BUILD=OFF leaves the Windows build out"
    windows_tiff_prefix)

# veltra-import.exe needs GDAL, PROJ and SQLite built for Windows from the versions the Linux
# importer links, GDAL on that libtiff (scripts/windows_gdal.sh): from scratch about 3 to 4
# minutes on 15 busy cores and 8 on two, once.
option(VELTRA_WINDOWS_IMPORT "Build veltra-import.exe into the Windows build and test it" ON)
set(windows_gdal_arguments)
if(VELTRA_WINDOWS_IMPORT)
    windows_libraries(windows_gdal.sh GDAL
        "-DVELTRA_WINDOWS_IMPORT=OFF leaves veltra-import.exe out" windows_gdal_prefix)
    set(windows_gdal_arguments -DVELTRA_WINDOWS_GDAL_PREFIX=${windows_gdal_prefix})
else()
    message(STATUS "VELTRA_WINDOWS_IMPORT is OFF: veltra-import.exe is left out")
endif()

include(ExternalProject)
set(windows_build ${CMAKE_BINARY_DIR}/windows)
set(windows_zip_name Veltra-${PROJECT_VERSION}-win64)
set(windows_unpacked ${windows_build}/unpacked)
ExternalProject_Add(windows_build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${windows_build}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Release -DVELTRA_HOST_DATA_DIR=${VELTRA_DATA_DIR}
        -DVELTRA_HOST_ICON_DIR=${VELTRA_ICON_DIR} -DVELTRA_TESTS=ON
        -DVELTRA_WINDOWS_TIFF_PREFIX=${windows_tiff_prefix} ${windows_gdal_arguments}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${windows_unpacked}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_unpacked}
        COMMAND ${CMAKE_COMMAND} -E chdir ${windows_unpacked} ${CMAKE_COMMAND} -E tar xf
            ${windows_build}/${windows_zip_name}.zip
    DEPENDS scene_data)

# Two Wine prefixes in the Windows build's folder, each made (about 30 s the first time) before
# the first test that needs it and its Wine server ended after the last one: one for the
# programs that open windows, one for the unit tests. Every program of a prefix talks to its
# one Wine server and desktop process; a unit test program busy beside the viewer's return
# from full screen there held up the viewer's exit for more than 20 s.
set(wine_prefix ${windows_build}/wine-prefix)
set(wine_units_prefix ${windows_build}/wine-prefix-units)
foreach(fixture wine_prefix wine_units_prefix)
    add_test(NAME windows_${fixture}_made
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine_prefix.sh make ${${fixture}})
    add_test(NAME windows_${fixture}_ended
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine_prefix.sh end ${${fixture}})
    set_tests_properties(windows_${fixture}_made PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 400)
    set_tests_properties(windows_${fixture}_ended PROPERTIES FIXTURES_CLEANUP ${fixture}
        TIMEOUT 60)
endforeach()

# The unit tests of the Windows build, run by its own ctest under Wine.
add_test(NAME windows_unit_tests
    COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${windows_build} -L unit --output-on-failure -j 2)
set_tests_properties(windows_unit_tests PROPERTIES FIXTURES_REQUIRED wine_units_prefix
    ENVIRONMENT "WINEPREFIX=${wine_units_prefix}" TIMEOUT 600)

# The Win32 backend's own test opens a window. Every program in the one Wine prefix talks to its
# one desktop process, so the Wine tests that open windows use the run's display
# (scripts/with_display.sh) and take turns on it.
add_test(NAME windows_win32_backend_tests
    COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${windows_build} -L window --output-on-failure)
set_tests_properties(windows_win32_backend_tests PROPERTIES FIXTURES_REQUIRED wine_prefix
    RESOURCE_LOCK x_display ENVIRONMENT "WINEPREFIX=${wine_prefix}" TIMEOUT 300)

# The program imports nothing but Windows' own DLLs.
# The viewer draws with OpenGL and GLU and reads the multimedia timer.
add_test(NAME windows_imports_only_system_dlls
    COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/imported_dlls_test.sh ${VELTRA_MINGW_OBJDUMP}
        ${windows_unpacked}/${windows_zip_name}/veltra.exe
        opengl32.dll glu32.dll winmm.dll user32.dll gdi32.dll)

# The HTTP transport on WinHTTP (windows_http_transport_tests, a program of the Windows build)
# under Wine in the unit tests' prefix, against real nginx servers and the fault proxy that this
# side starts on 127.0.0.1.
add_executable(windows_http_tests wine_http_test.cpp)
target_link_libraries(windows_http_tests PRIVATE veltra_test_web veltra_test_web_checks
    veltra_test_support GTest::gtest_main)
target_compile_definitions(windows_http_tests PRIVATE
    VELTRA_WINDOWS_HTTP_TESTS="${windows_build}/tests/windows/windows_http_transport_tests.exe"
    VELTRA_WINE_RUN="${PROJECT_SOURCE_DIR}/scripts/wine_run.sh")
add_dependencies(windows_http_tests windows_build)
gtest_discover_tests(windows_http_tests DISCOVERY_TIMEOUT 120
    PROPERTIES FIXTURES_REQUIRED wine_units_prefix TIMEOUT 300
    ENVIRONMENT "WINEPREFIX=${wine_units_prefix}")

# veltra-import.exe from the unpacked zip under Wine, in the unit tests' prefix (it opens no
# window), against the Linux build's veltra-import on the importer's table of input formats.
if(VELTRA_WINDOWS_IMPORT)
    add_test(NAME windows_import_imports_only_system_dlls
        COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/imported_dlls_test.sh ${VELTRA_MINGW_OBJDUMP}
            ${windows_unpacked}/${windows_zip_name}/veltra-import.exe kernel32.dll)
    add_executable(windows_import_tests wine_import_test.cpp)
    target_link_libraries(windows_import_tests PRIVATE veltra_test_import_fixtures
        veltra_platform_scripted GTest::gtest_main)
    target_compile_definitions(windows_import_tests PRIVATE
        VELTRA_WINDOWS_IMPORT_PATH="${windows_unpacked}/${windows_zip_name}/veltra-import.exe"
        VELTRA_WINE_RUN="${PROJECT_SOURCE_DIR}/scripts/wine_run.sh")
    add_dependencies(windows_import_tests veltra-import windows_build)
    gtest_discover_tests(windows_import_tests DISCOVERY_TIMEOUT 120
        PROPERTIES FIXTURES_REQUIRED wine_units_prefix TIMEOUT 120
        ENVIRONMENT "WINEPREFIX=${wine_units_prefix}")
endif()

# The installer beside the zip, made by cpack in the Windows build (about 5 s) once before the
# test that installs and uninstalls it under Wine in the unit tests' prefix (it shows no window
# with /S). Without NSIS's makensis both are left out.
find_program(VELTRA_MAKENSIS NAMES makensis)
if(VELTRA_MAKENSIS)
    include(${PROJECT_SOURCE_DIR}/packaging/windows/file_types.cmake)
    list(JOIN VELTRA_ELEVATION_MODEL_ENDINGS " " elevation_model_endings)
    add_test(NAME windows_installer_made
        COMMAND ${CMAKE_COMMAND} -E chdir ${windows_build} ${CMAKE_CPACK_COMMAND} -G NSIS)
    set_tests_properties(windows_installer_made PROPERTIES FIXTURES_SETUP windows_installer
        TIMEOUT 300)
    add_executable(windows_installer_tests wine_installer_test.cpp)
    target_link_libraries(windows_installer_tests PRIVATE veltra_test_support GTest::gtest_main)
    target_compile_definitions(windows_installer_tests PRIVATE
        VELTRA_WINDOWS_INSTALLER="${windows_build}/${windows_zip_name}-setup.exe"
        VELTRA_WINDOWS_ZIP_FOLDER_PATH="${windows_unpacked}/${windows_zip_name}"
        VELTRA_WINE_PREFIX="${wine_units_prefix}"
        VELTRA_VERSION="${PROJECT_VERSION}"
        VELTRA_ELEVATION_MODEL_ENDINGS="${elevation_model_endings}"
        VELTRA_WINDOWS_ZIP_HAS_IMPORTER=$<BOOL:${VELTRA_WINDOWS_IMPORT}>)
    add_dependencies(windows_installer_tests windows_build)
    add_test(NAME windows_installer_tests COMMAND windows_installer_tests)
    set_tests_properties(windows_installer_tests PROPERTIES
        FIXTURES_REQUIRED "windows_installer;wine_units_prefix" TIMEOUT 300)
else()
    message(STATUS "No makensis: the Windows installer and its test are left out "
        "(scripts/install_packages.sh test installs nsis)")
endif()

# veltra.exe from the unpacked zip under Wine on the X display, beside the Linux viewer for the
# comparison of their pictures.
add_executable(windows_e2e_tests
    ${PROJECT_SOURCE_DIR}/tests/e2e/x_display.cpp
    ${PROJECT_SOURCE_DIR}/tests/e2e/private_display.cpp
    ${PROJECT_SOURCE_DIR}/tests/e2e/viewer_process.cpp
    ${PROJECT_SOURCE_DIR}/tests/e2e/viewer_session.cpp
    ${PROJECT_SOURCE_DIR}/tests/e2e/picture_measures.cpp
    ${PROJECT_SOURCE_DIR}/tests/e2e/input_checks.cpp
    ${PROJECT_SOURCE_DIR}/tests/e2e/shipped_view_checks.cpp
    ${PROJECT_SOURCE_DIR}/tests/e2e/start_up_agreement.cpp
    ${PROJECT_SOURCE_DIR}/tests/e2e/hill_grid.cpp
    ${PROJECT_SOURCE_DIR}/tests/e2e/elevation_refusal_checks.cpp
    ${PROJECT_SOURCE_DIR}/tests/e2e/tiled_scene_folder.cpp
    ${PROJECT_SOURCE_DIR}/tests/media/image_fixtures.cpp
    wine_viewer_test.cpp)
target_link_libraries(windows_e2e_tests PRIVATE veltra_media veltra_png veltra_test_support
    veltra_test_png veltra_test_web
    GTest::gtest_main)
target_compile_definitions(windows_e2e_tests PRIVATE
    VELTRA_VIEWER_PATH="$<TARGET_FILE:veltra>"
    VELTRA_DATA_FOLDER="${VELTRA_DATA_DIR}"
    VELTRA_WINDOWS_UNPACKED="${windows_unpacked}"
    VELTRA_WINDOWS_ZIP_FOLDER="${windows_zip_name}"
    VELTRA_WINE_RUN="${PROJECT_SOURCE_DIR}/scripts/wine_run.sh"
    VELTRA_WINE_PREFIX="${wine_prefix}"
    VELTRA_WINDOWS_ZIP_HAS_IMPORTER=$<BOOL:${VELTRA_WINDOWS_IMPORT}>
    VELTRA_VERSION="${PROJECT_VERSION}"
    VELTRA_ICON_FOLDER="${VELTRA_ICON_DIR}")
add_dependencies(windows_e2e_tests veltra veltra-import scene_data windows_build)
gtest_discover_tests(windows_e2e_tests DISCOVERY_TIMEOUT 120
    PROPERTIES RESOURCE_LOCK x_display FIXTURES_REQUIRED wine_prefix LABELS e2e TIMEOUT 300
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;LP_NUM_THREADS=2;VELTRA_TEST_DISPLAY=shared")
