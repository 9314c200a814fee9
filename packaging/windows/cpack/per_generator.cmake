# Read by cpack for each generator: the installer's name says what it is beside the zip, and
# its files go straight into the installation folder (the zip's are in one folder of its own).
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
