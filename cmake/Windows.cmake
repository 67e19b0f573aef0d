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
