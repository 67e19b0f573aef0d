# The Windows zip: `cpack -G ZIP` (or plain `cpack`) in build-windows makes
# krn735-tools-VERSION-win64.zip with bin\lookwell-cli.exe,
# bin\pacewell-cli.exe, bin\krnsim.exe and README.txt; with the desktop
# programs (a Qt for Windows was there, see cmake/Windows.cmake) also
# bin\lookwell.exe, bin\pacewell.exe, the PDF renderer
# bin\krn-io-list-pdf.dll and the help pages in share\<program>\help. Each
# program carries its C++ runtime, and the desktop programs Qt (linked
# statically), so the folder can be unpacked and used anywhere.

# The README with Windows line ends, so that every editor shows its lines;
# with the desktop programs, how to start them comes first.
set(readme_parts ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt)
if(KRN_GUI)
  list(PREPEND readme_parts ${PROJECT_SOURCE_DIR}/packaging/windows/README-desktop.txt)
endif()
set(KRN_WINDOWS_README "")
foreach(part ${readme_parts})
  file(READ ${part} text)
  string(APPEND KRN_WINDOWS_README "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${part})
endforeach()
string(REPLACE "\n" "\r\n" KRN_WINDOWS_README "${KRN_WINDOWS_README}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/README.txt "${KRN_WINDOWS_README}")
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)

set(CPACK_GENERATOR "ZIP")
set(CPACK_PACKAGE_NAME "krn735-tools")
set(CPACK_PACKAGE_VENDOR "Brightmoor")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
if(KRN_GUI)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "Lookwell and Pacewell, their command-line companions and the krnsim simulator, for Windows")
else()
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "Command-line companions of Lookwell and Pacewell, and the krnsim simulator, for Windows")
endif()
set(CPACK_PACKAGE_FILE_NAME "krn735-tools-${PROJECT_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
