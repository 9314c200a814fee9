# Cross-compiles the Windows program (x86_64) with MinGW-w64, the POSIX-threads flavour so that
# std::thread works. Usage:
#     cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_BUILD_TYPE=Release -DVELTRA_HOST_DATA_DIR=<a Linux build>/data
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(veltra_mingw x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${veltra_mingw}-gcc-posix ${veltra_mingw}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${veltra_mingw}-g++-posix ${veltra_mingw}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${veltra_mingw}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${veltra_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs built here run under Wine: the tests' programs and what CMake runs.
get_filename_component(veltra_source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${veltra_source_dir}/scripts/wine_run.sh)
