#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct ftdi_context;
struct libusb_transfer;

namespace emuload::port {

/// One of the chip's vendor requests to the device: its number and value.
struct FtdiRequest {
  std::uint8_t Request = 0;
  std::uint16_t Value = 0;
};

/// The bulk endpoints of an open FTDI chip through libusb's asynchronous
/// transfers: several writes on their way at once, and reads always
/// pending that collect the chip's answers, so the host waits for the chip
/// only when it needs an answer, never per write. Waits block in libusb's
/// event handling until a transfer ends or a deadline passes; nothing polls.
/// Everything runs on the caller's thread, inside its calls.
class FtdiPipe {
 public:
  explicit FtdiPipe(ftdi_context* context);
  FtdiPipe(const FtdiPipe&) = delete;
  FtdiPipe& operator=(const FtdiPipe&) = delete;
  /// Cancels whatever is still on its way and waits for it to end.
  ~FtdiPipe();

  /// Sends `bytes` in one transfer whose commands hold the lines for
  /// `hold_ns` of the chip's time. Waits first while the writes on their
  /// way hold the chip long enough, or are as many as may be. Gives the
  /// reason when a transfer failed (the adapter unplugged) or none ended in
  /// time.
  [[nodiscard]] std::string Send(std::vector<std::uint8_t> bytes, std::uint64_t hold_ns);
  /// Waits until at least `count` answer bytes have come since the start,
  /// or until `deadline_ns` on the monotonic clock; gives the reason when
  /// they did not come.
  [[nodiscard]] std::string WaitAnswers(std::size_t count, std::uint64_t deadline_ns);
  /// Takes finished transfers without waiting.
  [[nodiscard]] std::string Poll();
  /// The chip's answers so far, the status bytes of each packet left out.
  [[nodiscard]] const std::vector<std::uint8_t>& Answers() const { return answers_; }
  /// The chip's time that the writes on their way hold the lines for.
  [[nodiscard]] std::uint64_t HoldInFlightNs() const { return hold_in_flight_ns_; }
  /// Whether writes may still be on their way.
  [[nodiscard]] bool WritesInFlight() const { return !writes_.empty(); }
  /// Sends `requests` one after the other on the control pipe, all at once
  /// on the bus, and waits until the chip has taken each; gives the reason
  /// when one failed.
  [[nodiscard]] std::string Control(const std::vector<FtdiRequest>& requests);
  /// Cancels every transfer on its way, sends `requests` meanwhile, and
  /// waits, briefly, until each has ended.
  void Cancel(const std::vector<FtdiRequest>& requests = {});

 private:
  struct Write;
  struct Read;
  struct Request;
  static void WriteEnded(libusb_transfer* transfer);
  static void ReadEnded(libusb_transfer* transfer);
  static void RequestEnded(libusb_transfer* transfer);
  /// Submits `requests` in order; gives the reason when one cannot be.
  [[nodiscard]] std::string SubmitRequests(const std::vector<FtdiRequest>& requests);
  [[nodiscard]] bool AnyPending() const;
  /// Waits for transfers to end, until `deadline_ns` at the latest.
  [[nodiscard]] std::string HandleEvents(std::uint64_t deadline_ns);
  [[nodiscard]] bool WindowFull() const;

  ftdi_context* context_;
  std::deque<std::unique_ptr<Write>> writes_;
  std::vector<std::unique_ptr<Read>> reads_;
  std::vector<std::unique_ptr<Request>> requests_;
  std::vector<std::uint8_t> answers_;
  std::uint64_t hold_in_flight_ns_ = 0;
  /// The first failure of a transfer, kept until it is reported.
  std::string failure_;
  bool cancelling_ = false;
};

}  // namespace emuload::port
