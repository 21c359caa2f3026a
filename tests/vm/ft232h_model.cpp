// A model of an FTDI FT232H in MPSSE mode, served as a USB device through
// Linux's FunctionFS, written from FTDI's public documents (the FT232H
// datasheet and application note AN_108, "Command Processor for MPSSE").
// It answers the vendor requests that libftdi makes and carries out the
// MPSSE commands it receives in the chip's own time: commands wait in a
// 1 KB buffer, which holds the host's writes back while it is full; clock
// commands take their clocks at the set rate on the wall clock; answers go
// out after a send-immediate, or when the latency timer runs out, behind the
// two modem-status bytes of every IN packet. The pin levels feed the
// simulated board. Each session (from one open of the device to the next)
// gets its own files:
//   DIR/session-N.log    the port writes as register values, in the form
//                        "parallel_ioport_write addr 0x0 val 0x3c", with the
//                        chip time of each in nanoseconds
//   DIR/session-N.txt    the figures: bulk OUT transfers and bytes from the
//                        host, control requests, IN packets, the strobe
//                        pulses and those held under 1 ms, the span in chip
//                        time, the shortest hold of 1 ms or more, the board
//                        model's violations
//   DIR/session-N.waits  each wait of the host for the chip: a request that
//                        came while the chip had nothing left to do, as its
//                        time in the session and its gap since the chip's
//                        last word to the host (microseconds), and its kind
//   DIR/session-N.mem    the board model's memory
//
// usage: ft232h_model FUNCTIONFS-MOUNT DIR
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/sim_board.h"
#include "link/connector.h"
#include "link/protocol.h"

namespace {

// libftdi's vendor requests (bRequest).
constexpr std::uint8_t kReset = 0x00;
constexpr std::uint8_t kPollModemStatus = 0x05;
constexpr std::uint8_t kGetLatencyTimer = 0x0A;
constexpr std::uint8_t kSetBitMode = 0x0B;
constexpr std::uint8_t kReadPins = 0x0C;
constexpr std::uint8_t kReadEeprom = 0x90;
constexpr std::uint8_t kSetLatencyTimer = 0x09;
constexpr std::uint16_t kResetSio = 0;
/// The purges, named for the chip's buffers: the commands from the host not
/// yet carried out, and the answers not yet sent.
constexpr std::uint16_t kPurgeCommands = 1;
constexpr std::uint16_t kPurgeAnswers = 2;
constexpr int kDefaultLatencyMs = 16;
/// The chip's buffer for commands from the host: the FT232H's 1 KB.
constexpr std::size_t kBufferBytes = 1024;
/// The emulated bus moves data once a tick of a few milliseconds, not once a
/// 125 us microframe: while the chip is held by no clock command it drains
/// its buffer many times within a tick, so the model then takes up to this
/// much at once, lest the emulated bus rather than the chip bound a pass.
constexpr std::size_t kTickBytes = 65536;
constexpr std::uint8_t kBitModeMpsse = 0x02;
// The two modem-status bytes of every IN packet.
constexpr std::uint8_t kStatus0 = 0x32;
constexpr std::uint8_t kStatus1 = 0x60;
constexpr std::size_t kHighSpeedPacket = 512;
constexpr std::uint64_t kBaseHzDiv5Off = 60'000'000;
constexpr std::uint64_t kBaseHzDiv5On = 12'000'000;
constexpr std::uint64_t kOneMillisecondPs = 1'000'000'000;

/// FunctionFS's descriptors, version 2: full and high speed, one interface
/// with a bulk IN and a bulk OUT endpoint.
struct Descriptors {
  usb_functionfs_descs_head_v2 Header;
  __le32 FsCount;
  __le32 HsCount;
  struct Set {
    usb_interface_descriptor Interface;
    usb_endpoint_descriptor_no_audio In;
    usb_endpoint_descriptor_no_audio Out;
  } __attribute__((packed)) Fs, Hs;
} __attribute__((packed));

/// FunctionFS's strings: one language, one string.
struct Strings {
  usb_functionfs_strings_head Header;
  struct {
    __le16 Code;
    char Text[sizeof "FT232H model"];
  } __attribute__((packed)) Lang;
} __attribute__((packed));

Descriptors::Set MakeSet(std::uint16_t packet) {
  Descriptors::Set set{};
  set.Interface = {sizeof(usb_interface_descriptor), USB_DT_INTERFACE, 0, 0, 2, 0xFF, 0xFF, 0xFF, 1};
  set.In = {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, 1 | USB_DIR_IN, USB_ENDPOINT_XFER_BULK, packet, 0};
  set.Out = {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, 2 | USB_DIR_OUT, USB_ENDPOINT_XFER_BULK, packet, 0};
  return set;
}

std::atomic<bool> stopping{false};
void OnStop(int /*signal*/) { stopping = true; }

std::uint64_t WallPs() {
  return static_cast<std::uint64_t>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                 .count()) *
         1000;
}

void SleepUntilPs(std::uint64_t ps) {
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ps / 1000)));
}

/// The chip: MPSSE commands in through its buffer, carried out in the
/// chip's own time on a thread of their own, answers out, pins to the board
/// model. The host's writes wait while the buffer is full, as the chip's
/// flow control makes them; answers leave when a send-immediate asks for
/// them, when a packet's worth is waiting or when the latency timer runs out
/// (then, with nothing to say, the two status bytes alone).
class Model {
 public:
  explicit Model(std::string dir) : dir_(std::move(dir)) {}

  /// One control request from the host, before its data stage.
  void Control(const usb_ctrlrequest& setup) {
    const std::lock_guard lock(mutex_);
    if (setup.bRequest == kReset && setup.wValue == kResetSio && (session_ == 0 || session_has_data_)) {
      // libftdi resets the chip when it opens it: a new session, unless
      // nothing but control requests has come since the last one.
      NewSessionLocked();
    }
    HostRequestLocked(setup.bRequest);
    ++control_;
    dirty_ = true;
    if (setup.bRequest == kReset) {
      if (setup.wValue == kResetSio || setup.wValue == kPurgeCommands) {
        buffer_.clear();
      }
      if (setup.wValue == kResetSio || setup.wValue == kPurgeAnswers) {
        answers_.clear();
        flush_ = false;
      }
    }
    if (setup.bRequest == kSetLatencyTimer) {
      latency_ms_ = std::max(1, setup.wValue & 0xFF);
    }
    if (setup.bRequest == kSetBitMode && (setup.wValue >> 8) == kBitModeMpsse) {
      answers_.clear();
    }
  }

  /// The control request's status stage is done.
  void ControlDone() {
    const std::lock_guard lock(mutex_);
    last_output_ps_ = WallPs();
  }

  /// The endpoints are enabled: gives their generation. The threads of an
  /// earlier one take nothing more.
  int Enable() {
    const std::lock_guard lock(mutex_);
    ++generation_;
    room_cv_.notify_all();
    in_cv_.notify_all();
    return generation_;
  }

  /// Waits until the chip's buffer has room for a packet or more; gives
  /// the room in whole packets (a tick's worth while the chip is held by no
  /// clock command), 0 once stopping or no longer enabled.
  std::size_t WaitForRoom(int generation) {
    std::unique_lock lock(mutex_);
    const auto over = [&] { return stopping_ || generation != generation_; };
    room_cv_.wait(lock, [&] { return over() || buffer_.size() + kHighSpeedPacket <= kBufferBytes; });
    if (over()) {
      return 0;
    }
    if (chip_ps_ <= WallPs() && std::none_of(buffer_.begin(), buffer_.end(), [](std::uint8_t b) {
          return b == 0x8E || b == 0x8F;  // a byte that may be a clock command
        })) {
      return kTickBytes;
    }
    return (kBufferBytes - buffer_.size()) / kHighSpeedPacket * kHighSpeedPacket;
  }

  /// OUT packets from the host, `size` bytes where `asked` had room; a
  /// short packet ends its transfer.
  void Received(const std::uint8_t* data, std::size_t size, std::size_t asked) {
    const std::lock_guard lock(mutex_);
    HostRequestLocked(-1);
    if (!in_transfer_) {
      ++transfers_;
    }
    in_transfer_ = size == asked;
    bytes_ += size;
    session_has_data_ = true;
    buffer_.insert(buffer_.end(), data, data + size);
    last_output_ps_ = WallPs();
    chip_cv_.notify_all();
  }

  /// The next IN packet, once the chip would send one: the two status bytes
  /// and up to a packet's worth of answers. Empty once stopping.
  std::vector<std::uint8_t> NextPacket(int generation) {
    std::unique_lock lock(mutex_);
    const auto over = [&] { return stopping_ || generation != generation_; };
    const auto due = last_packet_ + std::chrono::milliseconds(latency_ms_);
    in_cv_.wait_until(lock, due, [&] {
      return over() || (!answers_.empty() && (flush_ || answers_.size() >= kHighSpeedPacket - 2));
    });
    if (over()) {
      return {};
    }
    std::vector<std::uint8_t> packet = {kStatus0, kStatus1};
    while (!answers_.empty() && packet.size() < kHighSpeedPacket) {
      packet.push_back(answers_.front());
      answers_.pop_front();
    }
    if (answers_.empty()) {
      flush_ = false;
    }
    return packet;
  }

  /// The host has taken the packet.
  void PacketSent(bool had_answers) {
    const std::lock_guard lock(mutex_);
    last_packet_ = std::chrono::steady_clock::now();
    ++bulk_in_;
    if (had_answers) {
      last_output_ps_ = WallPs();
    }
  }

  /// The chip's command processor, until `Stop`.
  void RunChip() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (!CommandReadyLocked()) {
        idle_ = true;
        // Idle long enough: the figures and the memory as they stand.
        if (!chip_cv_.wait_for(lock, std::chrono::milliseconds(20),
                               [&] { return stopping_ || CommandReadyLocked(); })) {
          if (dirty_) {
            if (log_ != nullptr) {
              std::fflush(log_);
            }
            WriteReport();
            dirty_ = false;
          }
        }
        continue;
      }
      if (idle_) {
        // The chip waited for the host: its time goes on with the wall's.
        chip_ps_ = std::max(chip_ps_, WallPs());
        idle_ = false;
      }
      const std::size_t used = Execute(0);
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(used));
      dirty_ = true;
      room_cv_.notify_all();
      if (!answers_.empty()) {
        in_cv_.notify_all();
      }
      if (chip_ps_ > WallPs()) {
        const std::uint64_t until = chip_ps_;
        lock.unlock();
        SleepUntilPs(until);
        lock.lock();
      }
    }
  }

  void Stop() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    chip_cv_.notify_all();
    room_cv_.notify_all();
    in_cv_.notify_all();
  }

  /// The endpoints are gone (unplugged): what was on its way is lost.
  void EndSession() {
    const std::lock_guard lock(mutex_);
    ++generation_;
    room_cv_.notify_all();
    in_cv_.notify_all();
    EndSessionLocked();
    buffer_.clear();
    answers_.clear();
    in_transfer_ = false;
  }

 private:
  void NewSessionLocked() {
    EndSessionLocked();
    ++session_;
    log_ = std::fopen((dir_ + "/session-" + std::to_string(session_) + ".log").c_str(), "w");
    board_ = emuload::board::SimBoard();
    session_start_ps_ = WallPs();
    chip_ps_ = session_start_ps_;
    last_output_ps_ = session_start_ps_;
    transfers_ = 0;
    bytes_ = 0;
    control_ = 0;
    bulk_in_ = 0;
    waits_.clear();
    session_has_data_ = false;
    in_transfer_ = false;
    buffer_.clear();
    answers_.clear();
    flush_ = false;
    for (auto& low : low_since_) {
      low = 0;
    }
    shortest_hold_ps_ = UINT64_MAX;
    pulses_ = 0;
    short_pulses_ = 0;
    first_write_ps_ = UINT64_MAX;
    last_write_ps_ = 0;
    writes_ = 0;
    control_lines_ = emuload::link::control::kReadRest;
    dirty_ = true;
  }

  /// A request from the host while the chip has nothing left to do is a wait
  /// of the host for the chip: its gap since the chip last gave the host
  /// something is kept.
  void HostRequestLocked(int request) {
    const std::uint64_t now = WallPs();
    if (session_ != 0 && !CommandReadyLocked() && chip_ps_ <= now && answers_.empty()) {
      waits_.push_back({(now - session_start_ps_) / 1'000'000, (now - last_output_ps_) / 1'000'000, request});
    }
  }

  bool CommandReadyLocked() const {
    if (buffer_.empty()) {
      return false;
    }
    return buffer_.size() >= CommandLength(buffer_[0]);
  }

  static std::size_t CommandLength(std::uint8_t command) {
    switch (command) {
      case 0x80:
      case 0x82:
      case 0x86:
      case 0x8F:
        return 3;
      case 0x8E:
        return 2;
      default:
        return 1;
    }
  }

  std::uint64_t ClockHz() const { return (divide_by_5_ ? kBaseHzDiv5On : kBaseHzDiv5Off) / ((1ULL + divisor_) * 2); }

  void Advance(std::uint64_t clocks) { chip_ps_ += clocks * 1'000'000'000'000ULL / ClockHz(); }

  std::uint64_t SessionPs() const { return chip_ps_ - session_start_ps_; }

  void PortWrite(emuload::link::PortRegister reg, std::uint8_t value) {
    if (log_ != nullptr) {
      std::fprintf(log_, "%llu parallel_ioport_write addr 0x%x val 0x%02x\n",
                   static_cast<unsigned long long>(SessionPs() / 1000),
                   reg == emuload::link::PortRegister::Data ? 0 : 2, value);
    }
    board_.Write(reg, value);
    ++writes_;
    first_write_ps_ = std::min(first_write_ps_, SessionPs());
    last_write_ps_ = SessionPs();
  }

  void SetLow(std::uint8_t pins) {
    // ADBUS4-7 carry nSTROBE, nAUTOFD, nINIT, nSELECTIN: the register bits
    // that a PC port would have written for these levels.
    const auto levels = static_cast<std::uint8_t>(pins >> 4);
    const auto control = static_cast<std::uint8_t>(levels ^ emuload::link::control::kInvertedBits);
    // The strobes' low levels, for the shortest hold.
    const emuload::link::ControlLines before = emuload::link::ConnectorLevels(control_lines_);
    const emuload::link::ControlLines after = emuload::link::ConnectorLevels(control);
    const bool was[3] = {before.nAutoFd, before.nInit, before.nSelectIn};
    const bool now[3] = {after.nAutoFd, after.nInit, after.nSelectIn};
    for (int i = 0; i < 3; ++i) {
      if (was[i] && !now[i]) {
        low_since_[i] = SessionPs();
      }
      if (!was[i] && now[i]) {
        const std::uint64_t hold = SessionPs() - low_since_[i];
        ++pulses_;
        if (hold < kOneMillisecondPs) {
          ++short_pulses_;
        } else {
          shortest_hold_ps_ = std::min(shortest_hold_ps_, hold);
        }
      }
    }
    control_lines_ = control;
    PortWrite(emuload::link::PortRegister::Control, control);
  }

  /// Carries out the whole command at `at`; gives its length.
  std::size_t Execute(std::size_t at) {
    const std::uint8_t command = buffer_[at];
    switch (command) {
      case 0x80:
        low_pins_ = buffer_[at + 1];
        SetLow(low_pins_);
        return 3;
      case 0x82:
        high_pins_ = buffer_[at + 1];
        PortWrite(emuload::link::PortRegister::Data, high_pins_);
        return 3;
      case 0x81:
        answers_.push_back(low_pins_);
        return 1;
      case 0x83:
        answers_.push_back(high_pins_);
        return 1;
      case 0x87:
        flush_ = true;
        return 1;
      case 0x84:
      case 0x85:
      case 0x8C:
      case 0x8D:
      case 0x96:
      case 0x97:
        return 1;
      case 0x8A:
        divide_by_5_ = false;
        return 1;
      case 0x8B:
        divide_by_5_ = true;
        return 1;
      case 0x86:
        divisor_ = static_cast<unsigned>(buffer_[at + 1] | (buffer_[at + 2] << 8));
        return 3;
      case 0x8E:
        Advance(buffer_[at + 1] + 1ULL);
        return 2;
      case 0x8F:
        Advance((static_cast<std::uint64_t>(buffer_[at + 1] | (buffer_[at + 2] << 8)) + 1) * 8);
        return 3;
      default:
        // Anything else is a bad command: the chip says so at once and goes on.
        answers_.push_back(0xFA);
        answers_.push_back(command);
        flush_ = true;
        return 1;
    }
  }

  void EndSessionLocked() {
    if (log_ == nullptr) {
      return;
    }
    std::fclose(log_);
    log_ = nullptr;
    WriteReport();
  }

  /// The session's figures, waits and board memory as they stand.
  void WriteReport() {
    const std::string base = dir_ + "/session-" + std::to_string(session_);
    FILE* report = std::fopen((base + ".txt").c_str(), "w");
    if (report == nullptr) {
      return;
    }
    const auto& v = board_.violations();
    std::fprintf(report,
                 "transfers=%llu bytes=%llu control=%llu bulk_in=%llu writes=%llu strobe_pulses=%llu "
                 "pulses_under_1ms=%llu span_ns=%llu shortest_hold_ns=%llu violations=%u\n",
                 static_cast<unsigned long long>(transfers_), static_cast<unsigned long long>(bytes_),
                 static_cast<unsigned long long>(control_), static_cast<unsigned long long>(bulk_in_),
                 static_cast<unsigned long long>(writes_), static_cast<unsigned long long>(pulses_),
                 static_cast<unsigned long long>(short_pulses_),
                 static_cast<unsigned long long>(writes_ == 0 ? 0 : (last_write_ps_ - first_write_ps_) / 1000),
                 static_cast<unsigned long long>(shortest_hold_ps_ == UINT64_MAX ? 0 : shortest_hold_ps_ / 1000),
                 v.Total());
    std::fclose(report);
    FILE* waits = std::fopen((base + ".waits").c_str(), "w");
    if (waits != nullptr) {
      for (const Wait& wait : waits_) {
        std::fprintf(waits, "%llu %llu %s%d\n", static_cast<unsigned long long>(wait.AtUs),
                     static_cast<unsigned long long>(wait.GapUs), wait.Request < 0 ? "bulk" : "control-",
                     wait.Request < 0 ? 0 : wait.Request);
      }
      std::fclose(waits);
    }
    FILE* memory = std::fopen((base + ".mem").c_str(), "w");
    if (memory != nullptr) {
      std::fwrite(board_.memory().data(), 1, board_.memory().size(), memory);
      std::fclose(memory);
    }
  }

  std::string dir_;
  std::mutex mutex_;
  std::condition_variable chip_cv_;
  std::condition_variable room_cv_;
  std::condition_variable in_cv_;
  bool stopping_ = false;
  int generation_ = 0;
  int session_ = 0;
  bool session_has_data_ = false;
  FILE* log_ = nullptr;
  bool dirty_ = false;
  emuload::board::SimBoard board_;
  /// The chip's buffer of commands from the host.
  std::deque<std::uint8_t> buffer_;
  std::deque<std::uint8_t> answers_;
  bool flush_ = false;
  bool in_transfer_ = false;
  int latency_ms_ = kDefaultLatencyMs;
  std::chrono::steady_clock::time_point last_packet_ = std::chrono::steady_clock::now();
  std::uint8_t low_pins_ = 0;
  std::uint8_t high_pins_ = 0;
  std::uint8_t control_lines_ = emuload::link::control::kReadRest;
  bool divide_by_5_ = true;
  unsigned divisor_ = 0;
  /// Wall time in picoseconds: the session's start, the time up to which
  /// the chip is busy, the last time it gave the host something.
  std::uint64_t session_start_ps_ = 0;
  std::uint64_t chip_ps_ = 0;
  std::uint64_t last_output_ps_ = 0;
  bool idle_ = true;
  std::uint64_t transfers_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint64_t control_ = 0;
  std::uint64_t bulk_in_ = 0;
  /// Each wait of the host for the chip: when the request came, after how
  /// long, and which (a control request's number, or -1 for bulk data).
  struct Wait {
    std::uint64_t AtUs;
    std::uint64_t GapUs;
    int Request;
  };
  std::vector<Wait> waits_;
  std::uint64_t writes_ = 0;
  std::uint64_t low_since_[3] = {0, 0, 0};
  std::uint64_t shortest_hold_ps_ = UINT64_MAX;
  std::uint64_t pulses_ = 0;
  std::uint64_t short_pulses_ = 0;
  std::uint64_t first_write_ps_ = UINT64_MAX;
  std::uint64_t last_write_ps_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ft232h_model FUNCTIONFS-MOUNT DIR\n");
    return 2;
  }
  const std::string mount = argv[1];
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigaction(SIGTERM, &stop, nullptr);
  const int ep0 = open((mount + "/ep0").c_str(), O_RDWR);
  if (ep0 < 0) {
    std::perror("ep0");
    return 1;
  }
  Descriptors descriptors{};
  descriptors.Header.magic = FUNCTIONFS_DESCRIPTORS_MAGIC_V2;
  descriptors.Header.length = sizeof descriptors;
  descriptors.Header.flags = FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC | FUNCTIONFS_ALL_CTRL_RECIP;
  descriptors.FsCount = 3;
  descriptors.HsCount = 3;
  descriptors.Fs = MakeSet(64);
  descriptors.Hs = MakeSet(kHighSpeedPacket);
  Strings strings{};
  strings.Header = {FUNCTIONFS_STRINGS_MAGIC, sizeof strings, 1, 1};
  strings.Lang.Code = 0x0409;
  std::memcpy(strings.Lang.Text, "FT232H model", sizeof strings.Lang.Text);
  if (write(ep0, &descriptors, sizeof descriptors) < 0 || write(ep0, &strings, sizeof strings) < 0) {
    std::perror("descriptors");
    return 1;
  }
  Model model(argv[2]);
  std::printf("FT232H model ready\n");
  std::fflush(stdout);

  std::thread chip([&] { model.RunChip(); });
  std::thread in_thread;
  std::thread out_thread;
  // Each enabling of the endpoints has its own threads; those of an earlier
  // one end at their next packet.
  const auto start_endpoints = [&] {
    const int mine = model.Enable();
    in_thread = std::thread([&, mine] {
      const int ep = open((mount + "/ep1").c_str(), O_RDWR);
      while (!stopping && ep >= 0) {
        const std::vector<std::uint8_t> packet = model.NextPacket(mine);
        if (packet.empty() || write(ep, packet.data(), packet.size()) < 0) {
          break;
        }
        model.PacketSent(packet.size() > 2);
      }
      if (ep >= 0) {
        close(ep);
      }
    });
    out_thread = std::thread([&, mine] {
      const int ep = open((mount + "/ep2").c_str(), O_RDWR);
      std::vector<std::uint8_t> packets(kTickBytes);
      while (!stopping && ep >= 0) {
        const std::size_t room = model.WaitForRoom(mine);
        if (room == 0) {
          break;
        }
        const ssize_t got = read(ep, packets.data(), room);
        if (got < 0) {
          break;
        }
        model.Received(packets.data(), static_cast<std::size_t>(got), room);
      }
      if (ep >= 0) {
        close(ep);
      }
    });
  };
  const auto stop_endpoints = [&] {
    if (in_thread.joinable()) {
      in_thread.detach();
    }
    if (out_thread.joinable()) {
      out_thread.detach();
    }
  };

  while (!stopping) {
    usb_functionfs_event event{};
    const ssize_t got = read(ep0, &event, sizeof event);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    switch (event.type) {
      case FUNCTIONFS_ENABLE:
        start_endpoints();
        break;
      case FUNCTIONFS_DISABLE:
      case FUNCTIONFS_UNBIND:
        model.EndSession();
        stop_endpoints();
        std::printf("FT232H model: unplugged\n");
        std::fflush(stdout);
        break;
      case FUNCTIONFS_SETUP: {
        const usb_ctrlrequest& setup = event.u.setup;
        model.Control(setup);
        if ((setup.bRequestType & USB_DIR_IN) != 0) {
          std::vector<std::uint8_t> answer(setup.wLength, 0);
          if (setup.bRequest == kPollModemStatus && answer.size() >= 2) {
            answer[0] = kStatus0;
            answer[1] = kStatus1;
          } else if (setup.bRequest == kGetLatencyTimer || setup.bRequest == kReadPins ||
                     setup.bRequest == kReadEeprom) {
            // Zeros: no EEPROM contents, pins low.
          }
          if (write(ep0, answer.data(), answer.size()) < 0) {
            std::perror("ep0 answer");
          }
        } else {
          std::vector<std::uint8_t> data(setup.wLength);
          if (read(ep0, data.data(), data.size()) < 0) {
            std::perror("ep0 status");
          }
        }
        model.ControlDone();
        break;
      }
      default:
        break;
    }
  }
  model.Stop();
  chip.join();
  model.EndSession();
  return 0;
}
