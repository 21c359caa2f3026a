// Fuzz target: an ELF file, as the program reads it. The input's first
// four bytes are the window base (`based_input.h`), the rest is the file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "based_input.h"
#include "decoder_checks.h"
#include "image/elf_image.h"
#include "image/file_bytes.h"
#include "image/format.h"
#include "load_checks.h"
#include "refusal_checks.h"
#include "require.h"

/// The file is decoded as ELF whatever its head says (the decoder must stand
/// any bytes after the magic), told as ELF exactly when it begins with the
/// ELF magic bytes, and loaded as the program loads it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fuzz = emuload::fuzz;
  namespace image = emuload::image;
  const fuzz::BasedInput input = fuzz::SplitBase({data, size});
  constexpr std::string_view kElfMagic =
      "\x7F"
      "ELF";
  const std::string_view text(reinterpret_cast<const char*>(input.File.data()), input.File.size());
  fuzz::Require((image::FormatOf(input.File) == image::Format::Elf) == text.starts_with(kElfMagic),
                "ELF is not told by its magic bytes alone");
  fuzz::CheckDecoder(
      [&](std::span<std::uint8_t> window) {
        image::SpanSource source(input.File);
        image::FileBytes file(source);
        return image::DecodeElf(file, window, input.Base);
      },
      input.Base,
      [&](const image::Refusal& refusal) {
        fuzz::Require(refusal.Kind == image::Format::Elf, "a refusal of ELF names another format");
        fuzz::CheckElfRefusal(refusal, input.Base);
      });
  fuzz::CheckLoad(input.File, input.Base);
  return 0;
}
