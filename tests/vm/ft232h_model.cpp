// A model of an FTDI FT232H in MPSSE mode, served as a USB device through
// Linux's FunctionFS, written from FTDI's public documents (the FT232H
// datasheet and application note AN_108, "Command Processor for MPSSE").
// It answers the vendor requests that libftdi makes, carries out the MPSSE
// commands it receives, puts the two modem-status bytes at the start of
// every IN packet, and keeps model time: clock commands advance it by their
// clocks at the set rate. The pin levels feed the simulated board. Each
// session (from one open of the device to the next) gets its own files:
//   DIR/session-N.log   the port writes as register values, in the form
//                       "parallel_ioport_write addr 0x0 val 0x3c", with the
//                       model time of each
//   DIR/session-N.txt   the figures: transfers and bytes from the host, the
//                       strobe pulses and those held under 1 ms, the
//                       model-time span, the shortest hold of 1 ms or more,
//                       the board model's violations
//   DIR/session-N.mem   the board model's memory
//
// usage: ft232h_model FUNCTIONFS-MOUNT DIR
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
constexpr std::uint16_t kResetSio = 0;
constexpr std::uint16_t kPurgeRx = 1;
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

/// The chip: MPSSE commands in, answers out, pins to the board model.
class Model {
 public:
  explicit Model(std::string dir) : dir_(std::move(dir)) {}

  /// A new session: the host opened the device (libftdi resets it first).
  void NewSession() {
    const std::lock_guard lock(mutex_);
    EndSessionLocked();
    ++session_;
    log_ = std::fopen((dir_ + "/session-" + std::to_string(session_) + ".log").c_str(), "w");
    board_ = emuload::board::SimBoard();
    time_ps_ = 0;
    transfers_ = 0;
    bytes_ = 0;
    pending_.clear();
    answers_.clear();
    for (auto& low : low_since_) {
      low = 0;
    }
    shortest_hold_ps_ = UINT64_MAX;
    pulses_ = 0;
    short_pulses_ = 0;
    first_write_ps_ = UINT64_MAX;
    last_write_ps_ = 0;
    writes_ = 0;
    control_ = emuload::link::control::kReadRest;
  }

  void EndSession() {
    const std::lock_guard lock(mutex_);
    EndSessionLocked();
  }

  void PurgeAnswers() {
    const std::lock_guard lock(mutex_);
    answers_.clear();
  }

  /// One bulk OUT transfer of commands.
  void Commands(const std::uint8_t* data, std::size_t size) {
    const std::lock_guard lock(mutex_);
    ++transfers_;
    bytes_ += size;
    pending_.insert(pending_.end(), data, data + size);
    std::size_t at = 0;
    while (at < pending_.size()) {
      const std::size_t used = Execute(at);
      if (used == 0) {
        break;  // a command not yet complete
      }
      at += used;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    if (log_ != nullptr) {
      std::fflush(log_);
    }
    WriteReport();
  }

  /// Up to `room` bytes of answers for the next IN packet.
  std::vector<std::uint8_t> TakeAnswers(std::size_t room) {
    const std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> out;
    while (!answers_.empty() && out.size() < room) {
      out.push_back(answers_.front());
      answers_.pop_front();
    }
    return out;
  }

 private:
  std::uint64_t ClockHz() const { return (divide_by_5_ ? kBaseHzDiv5On : kBaseHzDiv5Off) / ((1ULL + divisor_) * 2); }

  void Advance(std::uint64_t clocks) { time_ps_ += clocks * 1'000'000'000'000ULL / ClockHz(); }

  void PortWrite(emuload::link::PortRegister reg, std::uint8_t value) {
    if (log_ != nullptr) {
      std::fprintf(log_, "%llu parallel_ioport_write addr 0x%x val 0x%02x\n",
                   static_cast<unsigned long long>(time_ps_ / 1000), reg == emuload::link::PortRegister::Data ? 0 : 2,
                   value);
    }
    board_.Write(reg, value);
    ++writes_;
    first_write_ps_ = std::min(first_write_ps_, time_ps_);
    last_write_ps_ = time_ps_;
  }

  void SetLow(std::uint8_t pins) {
    // ADBUS4-7 carry nSTROBE, nAUTOFD, nINIT, nSELECTIN: the register bits
    // that a PC port would have written for these levels.
    const auto levels = static_cast<std::uint8_t>(pins >> 4);
    const auto control = static_cast<std::uint8_t>(levels ^ emuload::link::control::kInvertedBits);
    // The strobes' low levels, for the shortest hold.
    const emuload::link::ControlLines before = emuload::link::ConnectorLevels(control_);
    const emuload::link::ControlLines after = emuload::link::ConnectorLevels(control);
    const bool was[3] = {before.nAutoFd, before.nInit, before.nSelectIn};
    const bool now[3] = {after.nAutoFd, after.nInit, after.nSelectIn};
    for (int i = 0; i < 3; ++i) {
      if (was[i] && !now[i]) {
        low_since_[i] = time_ps_;
      }
      if (!was[i] && now[i]) {
        const std::uint64_t hold = time_ps_ - low_since_[i];
        ++pulses_;
        if (hold < kOneMillisecondPs) {
          ++short_pulses_;
        } else {
          shortest_hold_ps_ = std::min(shortest_hold_ps_, hold);
        }
      }
    }
    control_ = control;
    PortWrite(emuload::link::PortRegister::Control, control);
  }

  /// Carries out the command at `at`; gives its length, 0 when incomplete.
  std::size_t Execute(std::size_t at) {
    const std::size_t left = pending_.size() - at;
    const std::uint8_t command = pending_[at];
    const auto need = [&](std::size_t n) { return left >= n; };
    switch (command) {
      case 0x80:
        if (!need(3)) {
          return 0;
        }
        low_pins_ = pending_[at + 1];
        SetLow(low_pins_);
        return 3;
      case 0x82:
        if (!need(3)) {
          return 0;
        }
        high_pins_ = pending_[at + 1];
        PortWrite(emuload::link::PortRegister::Data, high_pins_);
        return 3;
      case 0x81:
        answers_.push_back(low_pins_);
        return 1;
      case 0x83:
        answers_.push_back(high_pins_);
        return 1;
      case 0x84:
      case 0x85:
      case 0x87:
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
        if (!need(3)) {
          return 0;
        }
        divisor_ = static_cast<unsigned>(pending_[at + 1] | (pending_[at + 2] << 8));
        return 3;
      case 0x8E:
        if (!need(2)) {
          return 0;
        }
        Advance(pending_[at + 1] + 1ULL);
        return 2;
      case 0x8F:
        if (!need(3)) {
          return 0;
        }
        Advance((static_cast<std::uint64_t>(pending_[at + 1] | (pending_[at + 2] << 8)) + 1) * 8);
        return 3;
      default:
        // Anything else is a bad command: the chip says so and goes on.
        answers_.push_back(0xFA);
        answers_.push_back(command);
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

  /// The session's figures and board memory as they stand.
  void WriteReport() {
    FILE* report = std::fopen((dir_ + "/session-" + std::to_string(session_) + ".txt").c_str(), "w");
    if (report == nullptr) {
      return;
    }
    const auto& v = board_.violations();
    std::fprintf(report,
                 "transfers=%llu bytes=%llu writes=%llu strobe_pulses=%llu pulses_under_1ms=%llu span_ns=%llu "
                 "shortest_hold_ns=%llu violations=%u\n",
                 static_cast<unsigned long long>(transfers_), static_cast<unsigned long long>(bytes_),
                 static_cast<unsigned long long>(writes_), static_cast<unsigned long long>(pulses_),
                 static_cast<unsigned long long>(short_pulses_),
                 static_cast<unsigned long long>(writes_ == 0 ? 0 : (last_write_ps_ - first_write_ps_) / 1000),
                 static_cast<unsigned long long>(shortest_hold_ps_ == UINT64_MAX ? 0 : shortest_hold_ps_ / 1000),
                 v.Total());
    std::fclose(report);
    FILE* memory = std::fopen((dir_ + "/session-" + std::to_string(session_) + ".mem").c_str(), "w");
    if (memory != nullptr) {
      std::fwrite(board_.memory().data(), 1, board_.memory().size(), memory);
      std::fclose(memory);
    }
  }

  std::string dir_;
  std::mutex mutex_;
  int session_ = 0;
  FILE* log_ = nullptr;
  emuload::board::SimBoard board_;
  std::vector<std::uint8_t> pending_;
  std::deque<std::uint8_t> answers_;
  std::uint8_t low_pins_ = 0;
  std::uint8_t high_pins_ = 0;
  std::uint8_t control_ = emuload::link::control::kReadRest;
  bool divide_by_5_ = true;
  unsigned divisor_ = 0;
  std::uint64_t time_ps_ = 0;
  std::uint64_t transfers_ = 0;
  std::uint64_t bytes_ = 0;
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

  std::thread in_thread;
  std::thread out_thread;
  std::atomic<bool> enabled{false};
  const auto start_endpoints = [&] {
    enabled = true;
    in_thread = std::thread([&] {
      const int ep = open((mount + "/ep1").c_str(), O_RDWR);
      while (enabled && !stopping && ep >= 0) {
        std::vector<std::uint8_t> packet = {kStatus0, kStatus1};
        const std::vector<std::uint8_t> answers = model.TakeAnswers(kHighSpeedPacket - 2);
        packet.insert(packet.end(), answers.begin(), answers.end());
        if (write(ep, packet.data(), packet.size()) < 0) {
          break;
        }
        if (answers.empty()) {
          usleep(500);
        }
      }
      if (ep >= 0) {
        close(ep);
      }
    });
    out_thread = std::thread([&] {
      const int ep = open((mount + "/ep2").c_str(), O_RDWR);
      std::vector<std::uint8_t> buffer(65536);
      while (enabled && !stopping && ep >= 0) {
        const ssize_t got = read(ep, buffer.data(), buffer.size());
        if (got < 0) {
          break;
        }
        model.Commands(buffer.data(), static_cast<std::size_t>(got));
      }
      if (ep >= 0) {
        close(ep);
      }
    });
  };
  const auto stop_endpoints = [&] {
    enabled = false;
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
          if (setup.bRequest == kReset && setup.wValue == kResetSio) {
            model.NewSession();
          }
          if (setup.bRequest == kReset && setup.wValue == kPurgeRx) {
            model.PurgeAnswers();
          }
          if (setup.bRequest == kSetBitMode && (setup.wValue >> 8) == kBitModeMpsse) {
            model.PurgeAnswers();
          }
          std::vector<std::uint8_t> data(setup.wLength);
          if (read(ep0, data.data(), data.size()) < 0) {
            std::perror("ep0 status");
          }
        }
        break;
      }
      default:
        break;
    }
  }
  model.EndSession();
  return 0;
}
