// A made-up image format, added through a table of formats of its own (the
// program's formats and one line more): told, forced, decoded, named in the
// usage text, the window's dialog and the completion, and run through the
// fuzz checks, with nothing else of the program changed for it.
#include "made_up_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/info_run.h"
#include "app/usage.h"
#include "assembly/session_model.h"
#include "based_input.h"
#include "format_checks.h"
#include "image/format_table.h"
#include "image/loader.h"
#include "image/record_decoding.h"
#include "load_checks.h"
#include "text/joined_list.h"

namespace emuload::testing {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Result<image::LoadedImage, image::Refusal> Load(std::span<const image::FormatEntry> table, std::string_view text,
                                                std::uint32_t base,
                                                std::optional<image::Format> forced = std::nullopt) {
  image::SpanSource source(Bytes(text));
  return image::LoadImage(source, image::LoadSettings{base, 0, forced, table});
}

const std::string kRom = "@E000=A9008D\n@FFFC=00E0\n";

TEST(MadeUpFormat, IsToldForcedAndDecodedFromItsTableLine) {
  const std::vector<image::FormatEntry> table = TableWith(kAtDumpEntry);
  EXPECT_EQ(image::FormatOf(Bytes(kRom), table), kAtDump);
  EXPECT_EQ(image::FormatOf(Bytes(kRom)), image::Format::Text)
      << "the program's own table does not know it: text, and no image";
  EXPECT_EQ(image::FormatOf(Bytes("; a comment\n" + kRom), table), kAtDump) << "records after a comment";

  const Result<image::LoadedImage, image::Refusal> rom = Load(table, kRom, 0xE000);
  ASSERT_TRUE(rom) << image::RefusalText(rom.Error());
  EXPECT_EQ(rom->Kind, kAtDump);
  EXPECT_TRUE(rom->HasAddresses);
  EXPECT_EQ(rom->Ranges, (std::vector<image::AddressRange>{{0xE000, 0xE002}, {0xFFFC, 0xFFFD}}));
  EXPECT_EQ(rom->Memory[0], 0xA9);
  EXPECT_EQ(rom->Memory[0x1FFD], 0xE0);
  EXPECT_EQ(app::InfoLines(*rom).front(), "format: at-dump");

  // Outside the window: the shared line machinery and the placement rule.
  const Result<image::LoadedImage, image::Refusal> low = Load(table, kRom, 0);
  ASSERT_FALSE(low);
  EXPECT_EQ(image::ConsoleRefusal(low.Error()),
            "bad at-dump file, line 1: data at address 0xE000, outside 0x0000-0x1FFF; -base=0xE000 loads it");
  const Result<image::LoadedImage, image::Refusal> bad = Load(table, "@0000=01\n@0001=0G\n", 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(image::RefusalText(bad.Error()), "line 2: 'G' is not a hex digit");
  const Result<image::LoadedImage, image::Refusal> high = Load(table, kRom, 0xFFFFF000);
  ASSERT_FALSE(high);
  EXPECT_EQ(high.Error().Why, image::RefusalKind::BadSetting) << "a format of image addresses";

  // Forced by its word, in any case, and forced away by another.
  const std::optional<image::Format> forced = image::FormatForWord("ATDUMP", table);
  ASSERT_EQ(forced, std::optional<image::Format>(kAtDump));
  EXPECT_FALSE(image::FormatForWord("atdump")) << "not a word of the program's own table";
  const Result<image::LoadedImage, image::Refusal> comment_first = Load(table, "\x01@0000=01\n", 0, forced);
  ASSERT_FALSE(comment_first) << "its first line is no record";
  EXPECT_EQ(comment_first.Error().Kind, kAtDump);
  EXPECT_EQ(image::FormatOf(Bytes("\x01@0000=01\n"), table), image::Format::Raw);
  const Result<image::LoadedImage, image::Refusal> raw = Load(table, kRom, 0, image::FormatForWord("raw", table));
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->Kind, image::Format::Raw);
  EXPECT_EQ(raw->Bytes, kRom.size());
}

/// The part of `text` from the line that begins with `from` to the one that begins with `to`.
std::string Block(const std::string& text, std::string_view from, std::string_view to) {
  const std::size_t begin = text.find("\n" + std::string(from)) + 1;
  const std::size_t end = text.find("\n" + std::string(to), begin) + 1;
  return text.substr(begin, end - begin);
}

/// The lines of `text`, without their newlines.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

constexpr std::size_t kDescriptionColumn = 17;

/// Stops the test unless `block` is an option's description as the usage
/// wraps it: its lead, then `words` in lines of at most `kUsageWidth`
/// columns, each further line indented to the descriptions' column, and
/// each broken where the next word would not fit.
void ExpectWrapped(const std::string& block, std::string_view lead, const std::string& words) {
  const std::vector<std::string> lines = LinesOf(block);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.front().starts_with(lead)) << block;
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    EXPECT_LE(line.size(), app::kUsageWidth) << line;
    const std::size_t indent = i == 0 ? lead.size() : kDescriptionColumn;
    EXPECT_TRUE(i == 0 || (line.substr(0, indent) == std::string(indent, ' ') && line[indent] != ' ')) << line;
    if (i + 1 < lines.size()) {
      const std::string& next = lines[i + 1];
      const std::size_t next_word = next.find(' ', kDescriptionColumn) - kDescriptionColumn;
      EXPECT_GT(line.size() + 1 + next_word, app::kUsageWidth) << "the next line's first word fits on: " << line;
    }
    joined += (i == 0 ? "" : " ") + line.substr(indent);
  }
  EXPECT_EQ(joined, words);
}

TEST(MadeUpFormat, IsNamedInTheUsageTheDialogAndTheCompletion) {
  const std::vector<image::FormatEntry> table = TableWith(kAtDumpEntry);
  const app::PortUsage ports{"  PORT LINES\n", "sim"};
  const std::string usage = app::UsageText(ports, table);
  const std::string own = app::UsageText(ports);
  // The program's formats, from its own table, then the made-up one.
  std::vector<std::string_view> files;
  std::vector<std::string_view> words;
  for (const image::FormatEntry* entry : image::WordFormats()) {
    files.push_back(entry->Files);
    words.push_back(entry->Word);
  }
  files.emplace_back("at-dumps");
  words.emplace_back("atdump");
  // The two descriptions that name the formats, wrapped as the rest.
  const std::string image = Block(usage, "  IMAGE ", "  -reset ");
  const std::string format = Block(usage, "  -format=FORMAT ", "  -port=PORT ");
  ExpectWrapped(image, "  IMAGE          ",
                "program the board with IMAGE: " + text::JoinedList(files, ", ", " or ") +
                    "; - is standard input (a file named - or like one of these words is reached as ./NAME)");
  ExpectWrapped(format, "  -format=FORMAT ",
                "read IMAGE as " + text::JoinedList(words, ", ", " or ") + ", whatever its first bytes look like");
  // All else as it is.
  std::string rest = usage;
  rest.replace(rest.find(image), image.size(), Block(own, "  IMAGE ", "  -reset "));
  rest.replace(rest.find(format), format.size(), Block(own, "  -format=FORMAT ", "  -port=PORT "));
  EXPECT_EQ(rest, own);

  const std::vector<std::string> patterns = assembly::ImagePatterns(table);
  EXPECT_NE(std::find(patterns.begin(), patterns.end(), "*.atd"), patterns.end());
  EXPECT_EQ(patterns.size(), assembly::ImagePatterns().size() + 1);
  EXPECT_EQ(app::WithFormatWords("words: @FORMAT_WORDS@.", table), "words: " + text::JoinedList(words, " ", " ") + ".");
}

/// Loads as the program does, by the formats of `table`.
fuzz::Loader LoaderOf(const std::vector<image::FormatEntry>& table) {
  return [&table](std::span<const std::uint8_t> file, std::uint32_t base) {
    image::SpanSource source(file);
    return image::LoadImage(source, image::LoadSettings{base, 0, std::nullopt, table});
  };
}

/// Fuzz inputs of the made-up format: the window base and the file.
const std::vector<std::pair<std::uint32_t, std::string>> kInputs = {
    {0xE000, kRom},
    {0, kRom},
    {0xDFF0, kRom},
    {0, "@0000=01\n@0000=02\n"},
    {0, "@1FFF=0102\n"},
    {0, "@0=\n"},
    {0x12340000, "@12341FFF=AA\r\n\r\n@12340000=BB"},
    {0, "\xEF\xBB\xBF@0100=0102\x1A"},
};

TEST(MadeUpFormat, PassesTheFuzzChecksOfEveryFormatOfLines) {
  const std::vector<image::FormatEntry> table = TableWith(kAtDumpEntry);
  for (const auto& [base, text] : kInputs) {
    SCOPED_TRACE(text);
    const fuzz::BasedInput input{base, Bytes(text)};
    EXPECT_EQ(image::FormatOf(input.File, table), kAtDump);
    fuzz::CheckFormatOf(input.File, table);
    fuzz::CheckAsEachFormatOfLines(input, table);
    fuzz::CheckLoad(input.File, input.Base, LoaderOf(table), table);
  }
}

/// The made-up format's decoder with a fault: data outside the window is
/// offered a base one window too high, which does not load it.
Result<image::Decoded, image::Refusal> OffersTheWrongBase(image::FileBytes& file, std::span<std::uint8_t> memory,
                                                          std::uint32_t base) {
  Result<image::Decoded, image::Refusal> decoded = image::LinesDecoder<kAtDumpDialect>(file, memory, base);
  if (!decoded && decoded.Error().DataSpan) {
    image::Refusal refusal = decoded.Error();
    refusal.SuggestedBase = static_cast<std::uint32_t>(refusal.DataSpan->First - refusal.DataSpan->First % 8192 + 8192);
    return refusal;
  }
  return decoded;
}

TEST(MadeUpFormat, TheFuzzChecksStopADecoderThatOffersABaseThatDoesNotLoad) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  image::FormatEntry faulty = kAtDumpEntry;
  faulty.Decode = OffersTheWrongBase;
  const std::vector<image::FormatEntry> table = TableWith(faulty);
  EXPECT_DEATH(fuzz::CheckLoad(Bytes(kRom), 0, LoaderOf(table), table), "the suggested -base=65536 does not load");
  fuzz::CheckLoad(Bytes(kRom), 0xE000, LoaderOf(table), table);  // in its window the fault does not show
}

}  // namespace
}  // namespace emuload::testing
