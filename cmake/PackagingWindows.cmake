# The Windows zip: `cpack -G ZIP` (or plain `cpack`) in build-windows makes
# krn735-tools-VERSION-win64.zip with bin\lookwell-cli.exe,
# bin\pacewell-cli.exe, bin\krnsim.exe and README.txt. Each program carries
# its C++ runtime, so the folder can be unpacked and used anywhere.

# The README with Windows line ends, so that every editor shows its lines.
file(READ ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt KRN_WINDOWS_README)
string(REPLACE "\n" "\r\n" KRN_WINDOWS_README "${KRN_WINDOWS_README}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/README.txt "${KRN_WINDOWS_README}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)

set(CPACK_GENERATOR "ZIP")
set(CPACK_PACKAGE_NAME "krn735-tools")
set(CPACK_PACKAGE_VENDOR "Brightmoor")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Command-line companions of Lookwell and Pacewell, and the krnsim simulator, for Windows")
set(CPACK_PACKAGE_FILE_NAME "krn735-tools-${PROJECT_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
