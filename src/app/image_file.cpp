#include "app/image_file.h"

#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

#include "app/command_line.h"
#include "app/end_codes.h"
#include "image/format_table.h"

namespace emuload::app {
namespace {

/// The image file, read on by its steps until it ends or a read fails; a
/// failure is kept and ends the file, for the loader to be told of after.
class OpenedImageFile final : public image::ByteSource {
 public:
  using ReadStep = std::function<Result<std::size_t>(std::span<std::uint8_t>)>;
  using SkipStep = std::function<bool(std::uint64_t)>;
  using SizeStep = std::function<std::optional<std::uint64_t>()>;
  OpenedImageFile(ReadStep read, SkipStep skip, SizeStep size)
      : read_(std::move(read)), skip_(std::move(skip)), size_(std::move(size)) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    if (failure_) {
      return 0;
    }
    const Result<std::size_t> got = read_(buffer);
    if (!got) {
      failure_ = got.Error();
      return 0;
    }
    return *got;
  }
  std::uint64_t Skip(std::uint64_t count) override {
    if (!failure_ && skip_(count)) {
      return count;
    }
    return ByteSource::Skip(count);
  }
  std::optional<std::uint64_t> Size() override { return size_(); }
  [[nodiscard]] const std::optional<Failure>& ReadFailure() const { return failure_; }

  /// Reads what the loader left of a stream and drops it, so that its
  /// writer sees no broken pipe.
  void Drain() {
    if (Size()) {
      return;
    }
    std::vector<std::uint8_t> dropped(kDrainPiece);
    while (Read(dropped) == dropped.size()) {
    }
  }

 private:
  static constexpr std::size_t kDrainPiece = std::size_t{64} << 10;
  ReadStep read_;
  SkipStep skip_;
  SizeStep size_;
  std::optional<Failure> failure_;
};

/// The path that opens the image file `file`: "-" is standard input.
std::string PathOf(const std::string& file) {
  return file == kStandardInputName ? std::string(platform::kStandardInputPath) : file;
}

image::Refusal Unopened(const Failure& failure, image::RefusalKind why) {
  image::Refusal refusal{image::Format::Raw, failure.Reason, 0, std::nullopt};
  refusal.Why = why;
  refusal.ErrorNumber = failure.ErrorNumber;
  return refusal;
}

ImageOutcome LoadOpened(OpenedImageFile& source, const image::LoadSettings& settings) {
  ImageOutcome loaded = image::LoadImage(source, settings);
  source.Drain();
  if (source.ReadFailure()) {
    return Unopened(*source.ReadFailure(), image::RefusalKind::ReadFailed);
  }
  return loaded;
}

}  // namespace

ImageOutcome LoadImageFile(platform::Services& services, const std::string& file, const image::LoadSettings& settings) {
  // A read of nothing opens the file; the loader reads it.
  const Result<std::size_t> opened = services.ReadFile(PathOf(file), {}, fault_sites::kImageRead);
  if (!opened) {
    return Unopened(opened.Error(), image::RefusalKind::CannotOpen);
  }
  OpenedImageFile source([&services](std::span<std::uint8_t> buffer) { return services.ReadOn(buffer); },
                         [&services](std::uint64_t count) { return services.SkipOn(count); },
                         [&services] { return services.OpenedFileSize(); });
  return LoadOpened(source, settings);
}

ImageOutcome LoadImageFile(platform::BlockFiles& files, const std::string& file, const image::LoadSettings& settings) {
  for (;;) {
    const Status opened = files.Open(PathOf(file));
    if (opened) {
      break;
    }
    if (opened.Error().ErrorNumber != EINTR) {
      return Unopened(opened.Error(), image::RefusalKind::CannotOpen);
    }
  }
  OpenedImageFile source(
      [&files](std::span<std::uint8_t> buffer) -> Result<std::size_t> {
        std::size_t total = 0;
        while (total < buffer.size()) {
          const Result<std::size_t> got = files.ReadSome(buffer.subspan(total));
          if (!got) {
            if (got.Error().ErrorNumber == EINTR) {
              continue;
            }
            return got.Error();
          }
          if (*got == 0) {
            break;
          }
          total += *got;
        }
        return total;
      },
      [&files](std::uint64_t count) { return files.Skip(count); }, [&files] { return files.Size(); });
  return LoadOpened(source, settings);
}

std::string ImageFilePatterns(std::span<const image::FormatEntry> formats) {
  std::string patterns;
  for (const image::FormatEntry& entry : formats) {
    if (entry.Patterns.empty()) {
      continue;
    }
    if (!patterns.empty()) {
      patterns += ' ';
    }
    patterns += entry.Patterns;
  }
  return patterns;
}

std::string RefusalLine(const std::string& file, const image::Refusal& refusal) {
  const std::string where = refusal.Line == 0 ? file : file + ":" + std::to_string(refusal.Line);
  return where + ": " + image::ExplainedReason(refusal);
}

void ReportWarnings(platform::Services& services, const std::string& file, const image::LoadedImage& loaded) {
  for (const std::string& warning : loaded.Warnings) {
    std::string line = file;
    line += ": warning: ";
    line += warning;
    services.ReportError(line);
  }
}

}  // namespace emuload::app
