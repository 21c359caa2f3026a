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

# libusb 1.0 and libftdi1 as static MinGW libraries, built from Debian's
# source packages by scripts/build-windows-deps the first time a tree is
# configured (it needs the network once; no binary is kept in the sources).
set(EMULOAD_WINDOWS_DEPS ${PROJECT_BINARY_DIR}/deps CACHE PATH "Where libusb and libftdi1 for Windows are built")
if(NOT EXISTS ${EMULOAD_WINDOWS_DEPS}/versions.txt)
  message(STATUS "Building libusb and libftdi1 for Windows: scripts/build-windows-deps ${EMULOAD_WINDOWS_DEPS}")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-windows-deps ${EMULOAD_WINDOWS_DEPS}
                  RESULT_VARIABLE deps_status)
  if(NOT deps_status EQUAL 0)
    message(FATAL_ERROR "libusb and libftdi1 for Windows could not be built (scripts/build-windows-deps says why)")
  endif()
endif()
set(windows_deps_prefix ${EMULOAD_WINDOWS_DEPS}/mingw)
add_library(emuload_libusb STATIC IMPORTED)
set_target_properties(emuload_libusb PROPERTIES IMPORTED_LOCATION ${windows_deps_prefix}/lib/libusb-1.0.a
                      INTERFACE_INCLUDE_DIRECTORIES ${windows_deps_prefix}/include/libusb-1.0)
add_library(emuload_libftdi STATIC IMPORTED)
set_target_properties(emuload_libftdi PROPERTIES IMPORTED_LOCATION ${windows_deps_prefix}/lib/libftdi1.a
                      INTERFACE_INCLUDE_DIRECTORIES ${windows_deps_prefix}/include/libftdi1
                      INTERFACE_LINK_LIBRARIES emuload_libusb)
