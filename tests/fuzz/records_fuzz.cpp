// Fuzz target: a file of records (each format of lines of the table of
// formats: Intel HEX, S-records), as the program reads it. The input's
// first four bytes are the window base (`based_input.h`), the rest is the
// file.

#include <cstddef>
#include <cstdint>

#include "based_input.h"
#include "format_checks.h"
#include "load_checks.h"

/// Every file is decoded as each format of lines of the table, whatever
/// its head says, its format told as the table says, and it is loaded as
/// the program loads it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fuzz = emuload::fuzz;
  const fuzz::BasedInput input = fuzz::SplitBase({data, size});
  fuzz::CheckFormatOf(input.File);
  fuzz::CheckAsEachFormatOfLines(input);
  fuzz::CheckLoad(input.File, input.Base);
  return 0;
}
