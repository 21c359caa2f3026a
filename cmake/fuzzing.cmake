# EMULOAD_FUZZ: all code built with libFuzzer's coverage and the sanitizers
# that turn a fault into a crash; the fuzz targets link libFuzzer itself
# (tests/fuzz). libFuzzer comes with Clang's runtime libraries.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "EMULOAD_FUZZ needs Clang for libFuzzer: configure with -DCMAKE_CXX_COMPILER=clang++ "
                      "or use the fuzz preset")
endif()
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
check_cxx_source_compiles([[
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
]] EMULOAD_HAS_LIBFUZZER)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(NOT EMULOAD_HAS_LIBFUZZER)
  message(FATAL_ERROR "Clang cannot link libFuzzer (-fsanitize=fuzzer): apt-get install libclang-rt-dev")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
