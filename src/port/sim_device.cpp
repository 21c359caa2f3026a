#include "port/sim_device.h"

#include "board/memory_file.h"
#include "board/sim_board.h"
#include "platform/file_id.h"
#include "port/port_value.h"

namespace emuload::port {
namespace {

constexpr std::string_view kKeyword = "sim";

/// Whether `memory_path` names the image file (the same file, however it is
/// reached), which saving the board's memory would overwrite.
bool NamesTheImage(const std::string& memory_path, const std::optional<GuardedFile>& image) {
  if (!image) {
    return false;
  }
  const Result<platform::FileId> memory_id = platform::FileIdOf(memory_path);
  return memory_id && IsGuarded(*image, *memory_id);
}

/// The board for one run, with its memory file; the file's lock goes
/// last, once its contents are on disk.
class OpenBoard final : public OpenDevice {
 public:
  OpenBoard(std::unique_ptr<board::SimBoard> board, std::unique_ptr<board::MemoryFile> memory_file)
      : memory_file_(std::move(memory_file)), board_(std::move(board)), port_(*board_) {}

  link::Port& Port() override { return port_; }

  std::vector<GuardedFile> KeptFiles() const override {
    if (!memory_file_) {
      return {};
    }
    return {{memory_file_->target(), "the board memory file " + memory_file_->target()}};
  }

  bool Finish(platform::Console& console, bool refused) override {
    bool saved = true;
    // A refused run that stored nothing leaves the file as it was; one that
    // this run made goes with the object.
    if (memory_file_ && (!refused || board_->stored())) {
      if (const Status written = memory_file_->Save(board_->memory()); !written) {
        console.WriteError("cannot save board memory to " + memory_file_->target() + ": " + written.Error().Reason);
        saved = false;
      }
    }
    if (const board::Violations& v = board_->violations(); v.Total() != 0) {
      console.WriteError("simulated board: " + std::to_string(v.Total()) +
                         " writes broke the protocol (control values outside the eight: " +
                         std::to_string(v.BadControlValue) + ", control bits 4-7 set: " + std::to_string(v.UnusedBits) +
                         ", stores in read mode: " + std::to_string(v.StoreInReadMode) + ")");
    }
    return saved;
  }

 private:
  std::unique_ptr<board::MemoryFile> memory_file_;
  std::unique_ptr<board::SimBoard> board_;
  board::SimBoardPort port_;
};

class SimDevice final : public PortDevice {
 public:
  std::string_view Name() const override { return kKeyword; }
  bool Takes(std::string_view text) const override { return IsKeywordValue(text, kKeyword); }
  std::vector<std::string> Forms() const override { return {"sim", "sim:PATH"}; }
  std::string_view Noun() const override { return "the simulated board"; }
  bool StandIn() const override { return true; }

  Result<std::any> Parse(std::string_view text) const override {
    SimSettings settings;
    if (text.size() > kKeyword.size()) {
      settings.MemoryFile = text.substr(kKeyword.size() + 1);
      if (settings.MemoryFile.empty()) {
        return Failure{"a file name must follow sim:"};
      }
    }
    return std::any(settings);
  }

  Result<std::unique_ptr<OpenDevice>> Open(const std::string& /*value*/, const std::any& settings,
                                           const OpenContext& context) const override {
    const std::string& path = SettingsOf<SimSettings>(settings).MemoryFile;
    if (!path.empty() && NamesTheImage(path, context.Image)) {
      return Failure{"cannot open the simulated board's memory file " + path + ": it is " + context.Image->What +
                     " (the same file), which the saved memory would overwrite; choose another memory file"};
    }
    auto board = std::make_unique<board::SimBoard>();
    std::unique_ptr<board::MemoryFile> memory_file;
    if (!path.empty()) {
      Result<std::unique_ptr<board::MemoryFile>> opened =
          board::MemoryFile::Open(path, board->memory(), context.Console);
      if (!opened) {
        return Failure{"cannot open the simulated board's memory file " + path + ": " + opened.Error().Reason,
                       opened.Error().ErrorNumber};
      }
      memory_file = std::move(*opened);
    }
    return std::unique_ptr<OpenDevice>(std::make_unique<OpenBoard>(std::move(board), std::move(memory_file)));
  }

  std::vector<PortEntry> List() const override {
    const std::string name(Name());
    return {{"sim", name, "simulated board, memory 0xFF at the start, forgotten at the end", true, {}, true},
            {"sim:FILE", name, "simulated board, memory kept in FILE", true, {}, true}};
  }

  DeviceUsage Usage() const override { return {"sim, sim:FILE", {"the simulated board, its memory kept in FILE"}}; }
  DeviceCompletion Completion() const override { return {{"sim", "sim:"}, {"sim:"}, ""}; }

  /// The window offers the board once, with its memory file in a field
  /// of its own (a file name is never read as part of a port value there).
  std::optional<WindowEntry> OwnWindowEntry() const override {
    return WindowEntry{"Simulated board", "memory file (empty: forgotten at the end)"};
  }
  std::any EntrySettings(const std::string& setting) const override { return SimSettings{setting}; }
  std::string EntrySetting(const std::any& settings) const override {
    return SettingsOf<SimSettings>(settings).MemoryFile;
  }
};

}  // namespace

std::unique_ptr<PortDevice> MakeSimDevice(const Machine& /*machine*/) { return std::make_unique<SimDevice>(); }

}  // namespace emuload::port
