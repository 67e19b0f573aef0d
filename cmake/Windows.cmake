# The native Windows build (the `windows` preset, MinGW-w64 from
# cmake/mingw-w64.cmake): Windows 7 and later, Winsock for asio, and the
# header-only libraries (asio, CLI11) taken from the build machine without
# the rest of its /usr/include, whose C library headers are not Windows'.
if(NOT WIN32)
  return()
endif()

# _POSIX_THREAD_SAFE_FUNCTIONS: MinGW's gmtime_r and localtime_r.
add_compile_definitions(_WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX
                        _POSIX_THREAD_SAFE_FUNCTIONS=200112L)

if(CMAKE_CROSSCOMPILING)
  set(KRN_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${KRN_HOST_HEADERS})
  foreach(entry asio.hpp asio CLI)
    if(NOT EXISTS /usr/include/${entry})
      message(FATAL_ERROR "/usr/include/${entry} is missing: run scripts/install-deps.sh")
    endif()
    file(CREATE_LINK /usr/include/${entry} ${KRN_HOST_HEADERS}/${entry} SYMBOLIC)
  endforeach()
  include_directories(SYSTEM ${KRN_HOST_HEADERS})
endif()

# The desktop programs link a static Qt for Windows that
# scripts/build-qt-windows.sh builds once per machine, outside the checkout,
# from Debian's sources of the build machine's own Qt version. KRN_GUI=AUTO
# (the windows preset) builds them when that Qt is complete, and leaves them
# out otherwise; KRN_GUI=ON insists on it.
if(CMAKE_CROSSCOMPILING)
  set(KRN_QT_HOST_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake
      CACHE PATH "The CMake files of the build machine's Qt (qt6-base-dev)")
  set(KRN_QT_HOST_VERSION "")
  set(version_file ${KRN_QT_HOST_CMAKE_DIR}/Qt6/Qt6ConfigVersionImpl.cmake)
  if(EXISTS ${version_file})
    file(STRINGS ${version_file} version_line REGEX "set\\(PACKAGE_VERSION \"")
    string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" KRN_QT_HOST_VERSION "${version_line}")
  endif()
  # KRN_QT_WINDOWS_ROOT moves it, as it moves the script's build.
  set(qt_root /var/cache/krn735)
  if(NOT "$ENV{KRN_QT_WINDOWS_ROOT}" STREQUAL "")
    set(qt_root $ENV{KRN_QT_WINDOWS_ROOT})
  endif()
  set(KRN_QT_WINDOWS_PREFIX ${qt_root}/qt-mingw-${KRN_QT_HOST_VERSION}
      CACHE PATH "Qt for Windows, as scripts/build-qt-windows.sh builds it")
  set(qt_complete FALSE)
  if(KRN_QT_HOST_VERSION AND EXISTS ${KRN_QT_WINDOWS_PREFIX}/krn735-complete)
    set(qt_complete TRUE)
  endif()
  if(KRN_GUI STREQUAL "AUTO")
    set(KRN_GUI ${qt_complete})
    if(NOT qt_complete)
      message(STATUS "No Qt for Windows in ${KRN_QT_WINDOWS_PREFIX}: lookwell.exe and "
                     "pacewell.exe are left out (scripts/build-qt-windows.sh builds it)")
    endif()
  elseif(KRN_GUI AND NOT qt_complete)
    message(FATAL_ERROR "No Qt for Windows in ${KRN_QT_WINDOWS_PREFIX} (host Qt "
                        "'${KRN_QT_HOST_VERSION}'): run scripts/build-qt-windows.sh, or "
                        "configure with -DKRN_GUI=OFF")
  endif()
  if(KRN_GUI)
    # The programs' icon resources (src/variants/program_icon.rc.in).
    enable_language(RC)
    # Qt's tools (moc, rcc, uic) are the build machine's, of the same version.
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR ${KRN_QT_HOST_CMAKE_DIR})
    list(APPEND CMAKE_FIND_ROOT_PATH ${KRN_QT_WINDOWS_PREFIX})
    list(APPEND CMAKE_PREFIX_PATH ${KRN_QT_WINDOWS_PREFIX})
  endif()
endif()
