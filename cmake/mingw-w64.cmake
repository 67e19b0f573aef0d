# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix
# threading flavour, which std::thread and std::mutex need). Programs run
# here under Wine, which ctest uses as the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KRN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KRN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KRN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KRN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KRN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each .exe and the PDF renderer's .dll carry the C++ runtime and
# winpthread inside, so they run on a Windows machine without MinGW's DLLs
# beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# gtest_discover_tests and ctest run the test programs through Wine.
find_program(KRN_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KRN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KRN_WINE})
endif()
