# What every file of the Windows build is compiled and linked with.

# Windows 10 and later; <windows.h> without its rarely used parts and
# without the min and max macros that break std::min and std::max.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX
                        # localtime_r and gmtime_r from MinGW-w64's <time.h>
                        _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# One emuload.exe that needs no DLL beyond Windows' own: the C++ runtime,
# libgcc, winpthreads, zlib, libusb and libftdi1 linked in.
add_link_options(-static)
set(ZLIB_USE_STATIC_LIBS ON)

# The tests run under Wine, in a prefix of the build tree's own, quiet.
# (Without wine, the build is made but its tests cannot run.)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(EMULOAD_WINE wine)
  if(EMULOAD_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
                                      WINEDLLOVERRIDES=mscoree,mshtml= ${EMULOAD_WINE})
  endif()
endif()
