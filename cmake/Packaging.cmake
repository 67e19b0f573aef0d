# The Debian package. Each folder installs its own programs: `cmake --install`
# puts bin/lookwell and bin/pacewell (with share/<program>/help, the desktop
# entries and the hicolor icons), the command-line companions and krnsim in
# place, with the plant runs' launcher and systemd units, the manual pages,
# the bash completions and the documents (packaging/debian/); `cpack` in the
# build folder then makes the .deb (scripts/check-package.sh makes it and
# runs lintian). The Windows build makes a zip instead
# (cmake/PackagingWindows.cmake).

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
  return()
endif()

add_subdirectory(${PROJECT_SOURCE_DIR}/packaging/debian ${CMAKE_BINARY_DIR}/packaging/debian)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "krn735-configurators")
set(CPACK_PACKAGE_VENDOR "Brightmoor")
set(CPACK_PACKAGE_CONTACT "Brightmoor <support@brightmoor.example>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Lookwell and Pacewell: configurators for the KRN-735 monitor and scanner modules")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Desktop configurators (lookwell, pacewell) for the ControlLogix modules that\n\
bridge a KRN-735 serial rack I/O network, their command-line companions\n\
(lookwell-cli, pacewell-cli), krnsim, a simulated ControlLogix chassis for\n\
tests and training, and scheduled plant runs (systemd units krn735-plant@).")
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The Qt and C++ runtime dependencies, found from the installed programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# adduser makes the plant runs' system user (postinst).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
include(CPack)
