# The resources of the Windows programs, compiled by MinGW-w64's windres into each program:
# the program's icon (veltra.ico, made by the Linux build's scene generator from the default
# scene's texture, as the Linux desktop's icon is), a manifest (common controls 6, DPI
# awareness) and the version information of the project's version.
#
#     veltra_windows_resources(TARGET "Description shown in Explorer")
enable_language(RC)
set(VELTRA_VENDOR "The Veltra developers")
set(VELTRA_HOST_ICON_DIR "" CACHE PATH "The icon folder of a Linux build (its generator's veltra.ico)")
if(NOT EXISTS "${VELTRA_HOST_ICON_DIR}/veltra.ico")
    message(FATAL_ERROR "VELTRA_HOST_ICON_DIR must name the icon folder of a Linux build whose "
        "scene_data target has run (found no veltra.ico in \"${VELTRA_HOST_ICON_DIR}\")")
endif()

function(veltra_windows_resources target description)
    set(VELTRA_RC_NAME ${target})
    set(VELTRA_RC_DESCRIPTION ${description})
    set(VELTRA_RC_ICON ${VELTRA_HOST_ICON_DIR}/veltra.ico)
    set(folder ${CMAKE_BINARY_DIR}/resources/${target})
    set(VELTRA_RC_MANIFEST ${folder}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in
        ${VELTRA_RC_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/resources.rc.in
        ${folder}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${folder}/${target}.rc)
    # windres is not scanned for the files the script names: a new icon or manifest rebuilds.
    set_source_files_properties(${folder}/${target}.rc PROPERTIES
        OBJECT_DEPENDS "${VELTRA_RC_ICON};${VELTRA_RC_MANIFEST}")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
