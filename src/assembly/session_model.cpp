#include "assembly/session_model.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "app/end_codes.h"
#include "app/image_file.h"
#include "app/usage.h"
#include "image/hex_text.h"
#include "link/protocol.h"
#include "port/device_table.h"
#include "port/port_choice.h"
#include "port/port_list.h"
#include "text/joined_list.h"
#include "text/numbers.h"
#include "text/trim.h"

namespace emuload::assembly {
namespace {

constexpr std::string_view kHexPrefix = "0x";
constexpr std::uint64_t kMsPerSecond = 1000;
constexpr std::uint64_t kLargestByte = 0xFF;
constexpr std::string_view kFillFix = "give 0xHEX or DECIMAL, from 0 to 255 (0xFF as an erased EPROM holds)";
constexpr std::string_view kBaseFix = "give 0xHEX (hexadecimal after 0x) or DECIMAL, from 0 to 0xFFFFFFFF";

bool HexPrefixed(std::string_view text) { return text.starts_with("0x") || text.starts_with("0X"); }

/// The run's name as the log's separator gives it.
std::string_view RunName(WindowRun kind) {
  switch (kind) {
    case WindowRun::Program:
      return "Program";
    case WindowRun::Reset:
      return "Reset";
    case WindowRun::LineTest:
      return "Line test";
  }
  return "Run";
}

/// `request` with the programming run of `choices`, or why there is none.
RequestOrReason MakeProgramRun(const Choices& choices, RunRequest request) {
  const BaseField base = ReadBaseField(choices.Base);
  if (!base.Value) {
    return {std::nullopt, "Base " + choices.Base + ": " + base.Shown};
  }
  if (choices.Image.empty()) {
    return {std::nullopt, "no image file chosen: choose one, or drop it on the window"};
  }
  const FillField fill = ReadFillField(choices.Fill);
  if (!fill.Value) {
    return {std::nullopt, "Fill " + choices.Fill + ": " + fill.Shown};
  }
  app::ProgramRun run;
  run.Image.File = choices.Image;
  run.Image.Base = *base.Value;
  run.Image.FillByte = *fill.Value;
  if (!choices.Format.empty()) {
    run.Image.Format = choices.Format;
    run.Image.ForcedFormat = image::FormatForWord(choices.Format);
  }
  run.Slow = choices.Slow;
  run.NoSound = !choices.Sound;
  run.Watch = choices.Watch;
  request.Command.Asked = std::move(run);
  return {std::move(request), {}};
}

}  // namespace

BaseField ReadBaseField(std::string_view text) {
  const std::string_view field = text::TrimBlanks(text);
  const std::optional<std::uint32_t> value =
      field.empty() ? std::optional<std::uint32_t>(0) : app::ReadBaseAddress(field);
  if (!value) {
    return {std::nullopt, {}, "not an address: " + std::string(kBaseFix)};
  }
  return {value, image::AddressText(*value), "board address 0 is image address " + image::AddressText(*value)};
}

FillField ReadFillField(std::string_view text) {
  const std::string_view field = text::TrimBlanks(text);
  const std::optional<std::uint64_t> value = field.empty()
                                                 ? std::optional<std::uint64_t>(0)
                                                 : text::ParseUnsigned(field, text::Radix::HexAfter0x, kLargestByte);
  if (!value) {
    return {std::nullopt, "not a byte: " + std::string(kFillFix)};
  }
  const auto byte = static_cast<std::uint8_t>(*value);
  return {byte, text::HexText(byte, 2) + " = " + std::to_string(byte)};
}

std::string MigratedBase(std::string_view remembered) {
  const std::string_view text = text::TrimBlanks(remembered);
  if (text.empty() || HexPrefixed(text)) {
    return std::string(text);
  }
  const std::optional<std::uint32_t> old = app::ReadBaseAddress(std::string(kHexPrefix) + std::string(text));
  return old ? image::AddressText(*old) : std::string(text);
}

PortFinder PortFinder::OfThisMachine() { return Of(port::TheDevices()); }

PortFinder PortFinder::Of(const port::DeviceTable& devices) {
  PortFinder finder;
  finder.All = [&devices] { return PortItems(devices, port::ListPorts(devices)); };
  return finder;
}

std::string PortKinds(const port::DeviceTable& devices) {
  std::vector<std::string_view> nouns;
  for (const port::PortDevice* device : port::ShownOrder(devices)) {
    if (!device->StandIn() && std::find(nouns.begin(), nouns.end(), device->Noun()) == nouns.end()) {
      nouns.push_back(device->Noun());
    }
  }
  return text::JoinedList(nouns, ", ", " or ");
}

std::string PortKinds() { return PortKinds(port::TheDevices()); }

std::vector<PortItem> PortItems(const port::DeviceTable& devices, const std::vector<port::PortEntry>& entries) {
  std::vector<PortItem> items;
  for (const port::PortDevice* device : port::ShownOrder(devices)) {
    if (const std::optional<port::WindowEntry> own = device->OwnWindowEntry()) {
      items.push_back({std::string(device->Name()), {}, true, {}, own->Words, own->SettingHint});
      continue;
    }
    for (const port::PortEntry& entry : entries) {
      if (entry.Device == device->Name()) {
        items.push_back({entry.Value, entry.Description, entry.MayOpen, entry.Fix, {}, {}, entry.OnlyWhenNamed});
      }
    }
  }
  return items;
}

std::vector<PortItem> PortItems(const std::vector<port::PortEntry>& entries) {
  return PortItems(port::TheDevices(), entries);
}

std::vector<PortItem> OwnEntries(const port::DeviceTable& devices) { return PortItems(devices, {}); }

std::vector<PortItem> OwnEntries() { return OwnEntries(port::TheDevices()); }

PortSetting InitialPort(const PortSetting& remembered, const std::optional<std::string>& environment,
                        const port::DeviceTable& devices) {
  for (const std::unique_ptr<port::PortDevice>& device : devices.Devices) {
    if (const std::optional<port::WindowEntry> own = device->OwnWindowEntry(); own && remembered.Port == own->Words) {
      return {std::string(device->Name()), remembered.Setting};
    }
  }
  if (!remembered.Port.empty() || !environment || environment->empty()) {
    return remembered;
  }
  const std::string& value = *environment;
  if (const Result<port::PortChoice> choice = port::ParsePortChoice(value.c_str(), devices);
      choice && choice->Device->OwnWindowEntry()) {
    return {std::string(choice->Device->Name()), choice->Device->EntrySetting(choice->Settings)};
  }
  return {value, remembered.Setting};
}

PortSetting InitialPort(const PortSetting& remembered, const std::optional<std::string>& environment) {
  return InitialPort(remembered, environment, port::TheDevices());
}

StandInPort PictureBoard() {
  for (const port::PortDevice* device : port::ShownOrder(port::TheDevices())) {
    if (device->StandIn() && device->OwnWindowEntry()) {
      return {{std::string(device->Name()), {}}, std::string(device->Noun())};
    }
  }
  return {};
}

std::vector<HelpPicture> HelpPictures(const port::DeviceTable& devices) {
  std::vector<HelpPicture> pictures;
  for (const std::unique_ptr<port::PortDevice>& device : devices.Devices) {
    if (std::optional<port::DevicePicture> picture = device->Picture()) {
      pictures.push_back({std::move(picture->MenuText), std::move(picture->Title), std::move(picture->Resource)});
    }
  }
  return pictures;
}

std::vector<HelpPicture> HelpPictures() { return HelpPictures(port::TheDevices()); }

RequestOrReason MakeRequest(WindowRun kind, const Choices& choices, const port::DeviceTable& devices) {
  RunRequest request;
  if (port::OwnEntryChoice(choices.Port, choices.Setting, devices)) {
    request.Port = {choices.Port, true, choices.Setting};
  } else {
    request.Port = {choices.Port, false, {}};
  }
  switch (kind) {
    case WindowRun::Program:
      return MakeProgramRun(choices, std::move(request));
    case WindowRun::Reset: {
      app::ResetRun run;
      run.Slow = choices.Slow;
      run.NoSound = !choices.Sound;
      request.Command.Asked = std::move(run);
      break;
    }
    case WindowRun::LineTest:
      request.Command.Asked = app::LineTestRun{};
      break;
  }
  return {request, {}};
}

RequestOrReason MakeRequest(WindowRun kind, const Choices& choices) {
  return MakeRequest(kind, choices, port::TheDevices());
}

void PassProgress::Start(bool slow, std::uint64_t now_ms) {
  slow_ = slow;
  started_ms_ = now_ms;
  value_ = 0;
  maximum_ = app::kDotsPerPass;
  seconds_left_.reset();
}

void PassProgress::Dot(unsigned dot, unsigned dots, unsigned lowest, std::uint64_t now_ms) {
  value_ = dot;
  maximum_ = dots;
  seconds_left_.reset();
  // A slow pass takes about a minute: say how much of it is left, from the
  // pace of the stores so far (from the top down to `lowest`).
  if (!slow_ || dot == 0 || dot >= dots) {
    return;
  }
  const std::uint64_t left_bytes = lowest;
  const std::uint64_t done_bytes = link::kMemorySize - std::min<std::uint64_t>(left_bytes, link::kMemorySize);
  const std::uint64_t elapsed = now_ms >= started_ms_ ? now_ms - started_ms_ : 0;
  const std::uint64_t left_s = done_bytes > 0 ? elapsed * left_bytes / done_bytes / kMsPerSecond : 0;
  seconds_left_ = left_s + 1;
}

std::string PassProgress::Text() const {
  std::string text = std::to_string(value_) + " of " + std::to_string(maximum_);
  if (seconds_left_) {
    text += ", about " + std::to_string(*seconds_left_) + " s left";
  }
  return text;
}

void SessionModel::SetImage(std::string path) {
  image_ = std::move(path);
  preview_.reset();
}

void SessionModel::Previewed(ImagePreview preview) { preview_ = std::move(preview); }

const ImagePreview* SessionModel::Preview() const {
  if (!preview_ || preview_->Path != image_ || !base_.Value || preview_->Base != *base_.Value || !fill_.Value ||
      preview_->Fill != *fill_.Value || preview_->Format != format_) {
    return nullptr;
  }
  return &*preview_;
}

ProgramBlock SessionModel::Program() const {
  if (image_.empty()) {
    return {"No image chosen", "choose one with Choose..., or drop it on the window"};
  }
  if (!base_.Value) {
    return {"The base is not an address", std::string(kBaseFix)};
  }
  if (!fill_.Value) {
    return {"The fill is not a byte", std::string(kFillFix)};
  }
  const ImagePreview* preview = Preview();
  if (preview == nullptr) {
    return {"Reading the image", "wait for its figures"};
  }
  if (!preview->Refusal.empty()) {
    // The file and why, as the command line names them; the fix where the
    // refusal does not give one.
    const std::string refused = "Refused: " + image_ + ": " + preview->Refusal;
    if (preview->SuggestedBase) {
      return {refused, "press Use base to take base " + image::AddressText(*preview->SuggestedBase)};
    }
    return {refused, {}};
  }
  return {};
}

RequestOrReason SessionModel::Begin(WindowRun kind, const Choices& choices) {
  RequestOrReason made = MakeRequest(kind, choices);
  if (!made.Request) {
    return made;
  }
  kind_ = kind;
  slow_ = app::SlowOf(made.Request->Command.Asked);
  progress_.Start(slow_, 0);
  halt_reason_.clear();
  errors_.clear();
  last_step_ = 0;
  return made;
}

std::string SessionModel::Ended(int exit_code) {
  if (exit_code == app::exit_codes::kCannotOpenImage) {
    return image_ + ": " + (halt_reason_.empty() ? std::string("the image cannot be used") : halt_reason_);
  }
  if (exit_code == app::exit_codes::kCompleted || exit_code == app::exit_codes::kBreak) {
    return {};
  }
  if (errors_.empty()) {
    return "the run ended with exit code " + std::to_string(exit_code);
  }
  std::string message;
  for (const std::string& line : errors_) {
    if (!message.empty()) {
      message += '\n';
    }
    message += line;
  }
  return message;
}

std::string SessionModel::LineTestEnd(int exit_code) const {
  if (exit_code == app::exit_codes::kCompleted && last_step_ == app::kLineTestSteps) {
    return "line test done: all " + std::to_string(app::kLineTestSteps) + " lines stepped";
  }
  if (last_step_ == 0) {
    return "line test ended before its first step";
  }
  return "line test stopped at step " + std::to_string(last_step_) + " of " + std::to_string(app::kLineTestSteps);
}

std::string ImageFieldTip(std::span<const image::FormatEntry> formats) {
  std::string tip = app::FormatFiles(formats) + "; drop a file on the window";
  if (!tip.empty() && tip.front() >= 'a' && tip.front() <= 'z') {
    tip.front() = static_cast<char>(tip.front() - 'a' + 'A');
  }
  return tip;
}

std::vector<std::string> ImagePatterns(std::span<const image::FormatEntry> formats) {
  std::vector<std::string> patterns;
  const std::string all = app::ImageFilePatterns(formats);
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t end = std::min(all.find(' ', at), all.size());
    if (end > at) {
      patterns.push_back(all.substr(at, end - at));
    }
    at = end + 1;
  }
  return patterns;
}

std::string RunSeparator(WindowRun kind, std::string_view image) {
  std::string text = "---- ";
  text += RunName(kind);
  if (kind == WindowRun::Program && !image.empty()) {
    text += ' ';
    text += image;
  }
  text += " ----";
  return text;
}

std::string WatchSeparator(std::string_view image) { return "---- watching " + std::string(image) + " ----"; }

}  // namespace emuload::assembly
