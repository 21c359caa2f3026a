/*
 * Moves bytes to and from an open FTDI chip with libusb transfers that end in callbacks. Those
 * callbacks run while HandleEvents or Cancel is inside libusb's event handling, where they clear
 * Pending, adjust the hold in flight, collect answers and record the first failure. Send queues
 * writes up to a window, and the constructor's reads resubmit themselves until cancelled. The
 * first recorded failure is never cleared, so later sends return it at once. Cancel has to run
 * while the context is still open, because it hands libusb the transfers that are left.
 */
#include "port/ftdi_pipe.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/clock.h"
#include "port/ftdi_library.h"

namespace emuload::port {
namespace {

/// At most this many writes on their way at once.
constexpr std::size_t kMaxWritesInFlight = 16;
/// The writes on their way may hold the chip this long: enough to keep it
/// busy over a slow link's round trip, short enough that a break seen at
/// the next progress mark is taken soon.
constexpr std::uint64_t kHoldAheadNs = 250'000'000;
/// Reads always pending, so an answer finds one even while the last is on
/// its way back, each of this many packets.
constexpr int kReadsPending = 4;
// A whole number of packets, so a full packet cannot overrun the buffer. With 512-byte packets a
// read holds 4096 bytes, at most 4080 of them answers.
constexpr int kPacketsPerRead = 8;
/// The status bytes at the start of every packet from the chip.
constexpr int kStatusBytes = 2;
/// The longest single wait inside libusb's event handling.
constexpr std::uint64_t kLongestWaitNs = 1'000'000'000;
/// How long cancelled transfers may take to end.
constexpr std::uint64_t kCancelWaitNs = 1'000'000'000;
constexpr std::uint64_t kNsPerUs = 1000;
constexpr std::uint64_t kUsPerS = 1'000'000;
/// A vendor request to the device, host to device.
constexpr auto kVendorOut = static_cast<std::uint8_t>(static_cast<unsigned>(LIBUSB_REQUEST_TYPE_VENDOR) |
                                                      static_cast<unsigned>(LIBUSB_RECIPIENT_DEVICE) |
                                                      static_cast<unsigned>(LIBUSB_ENDPOINT_OUT));
/// The direction bit of an endpoint's address: set for the host's reads.
constexpr int kEndpointIn = 0x80;

/// libftdi names its endpoints from the chip's side, so its "in" endpoint
/// is the one the host writes to; the direction bit tells them apart.
unsigned char ReadEndpoint(const ftdi_context& context) {
  return static_cast<unsigned char>((context.out_ep & kEndpointIn) != 0 ? context.out_ep : context.in_ep);
}
unsigned char WriteEndpoint(const ftdi_context& context) {
  return static_cast<unsigned char>((context.out_ep & kEndpointIn) != 0 ? context.in_ep : context.out_ep);
}

// A cancelled transfer takes the default text, and so does a completed one that moved too few
// bytes.
std::string TransferFailure(int status) {
  switch (status) {
    case LIBUSB_TRANSFER_NO_DEVICE:
      return "the adapter is gone";
    case LIBUSB_TRANSFER_STALL:
      return "the adapter stalled";
    case LIBUSB_TRANSFER_OVERFLOW:
      return "the adapter sent too much";
    case LIBUSB_TRANSFER_TIMED_OUT:
      return "the transfer timed out";
    default:
      return "the transfer failed";
  }
}

}  // namespace

// One bulk write. It lives on the heap behind a unique_ptr because libusb keeps its address as
// user_data and reads from Bytes until WriteEnded has run.
struct FtdiPipe::Write {
  FtdiPipe* Pipe = nullptr;
  libusb_transfer* Transfer = nullptr;
  std::vector<std::uint8_t> Bytes;
  std::uint64_t HoldNs = 0;
  bool Pending = false;
  ~Write() {
    // libusb forbids freeing a transfer that is still in flight. Pending is set only after a
    // successful submit, so one that was never submitted is freed here.
    if (!Pending && Transfer != nullptr) {
      libusb_free_transfer(Transfer);
    }
  }
};

struct FtdiPipe::Request {
  FtdiPipe* Pipe = nullptr;
  libusb_transfer* Transfer = nullptr;
  // Holds the setup packet alone: these requests have no data stage.
  std::array<std::uint8_t, LIBUSB_CONTROL_SETUP_SIZE> Setup{};
  bool Pending = false;
  ~Request() {
    if (!Pending && Transfer != nullptr) {
      libusb_free_transfer(Transfer);
    }
  }
};

struct FtdiPipe::Read {
  FtdiPipe* Pipe = nullptr;
  libusb_transfer* Transfer = nullptr;
  std::vector<std::uint8_t> Bytes;
  bool Pending = false;
  ~Read() {
    if (!Pending && Transfer != nullptr) {
      libusb_free_transfer(Transfer);
    }
  }
};

// Starts the reads before anything is sent. A failure here does not throw; it stays in failure_
// and comes out of the next Send or HandleEvents.
FtdiPipe::FtdiPipe(ftdi_context* context) : context_(context) {
  const int packet = static_cast<int>(context_->max_packet_size);
  for (int i = 0; i < kReadsPending; ++i) {
    auto read = std::make_unique<Read>();
    read->Pipe = this;
    read->Transfer = libusb_alloc_transfer(0);
    read->Bytes.resize(static_cast<std::size_t>(packet) * kPacketsPerRead);
    if (read->Transfer == nullptr) {
      failure_ = "no room for a transfer";
      break;
    }
    // The last argument, a timeout of 0, means none: a read stays pending until the chip sends
    // something or it is cancelled.
    libusb_fill_bulk_transfer(read->Transfer, context_->usb_dev, ReadEndpoint(*context_), read->Bytes.data(),
                              static_cast<int>(read->Bytes.size()), ReadEnded, read.get(), 0);
    read->Pending = libusb_submit_transfer(read->Transfer) == 0;
    if (!read->Pending) {
      failure_ = "cannot read from the adapter";
    }
    reads_.push_back(std::move(read));
  }
}

// After an earlier Cancel the lists are empty, so this one does not touch the context, which may
// be freed by then.
FtdiPipe::~FtdiPipe() { Cancel(); }

void FtdiPipe::WriteEnded(libusb_transfer* transfer) {
  auto* write = static_cast<Write*>(transfer->user_data);
  FtdiPipe& pipe = *write->Pipe;
  write->Pending = false;
  // Taken off however the write ended, to match what Send added.
  pipe.hold_in_flight_ns_ -= write->HoldNs;
  if (transfer->status == LIBUSB_TRANSFER_CANCELLED && pipe.cancelling_) {
    return;
  }
  // A short write counts as failed even when its status is completed, since the chip would be
  // missing part of its commands.
  if ((transfer->status != LIBUSB_TRANSFER_COMPLETED || transfer->actual_length != transfer->length) &&
      pipe.failure_.empty()) {
    pipe.failure_ = "the write failed: " + TransferFailure(transfer->status);
  }
}

void FtdiPipe::ReadEnded(libusb_transfer* transfer) {
  auto* read = static_cast<Read*>(transfer->user_data);
  FtdiPipe& pipe = *read->Pipe;
  read->Pending = false;
  if (transfer->status == LIBUSB_TRANSFER_CANCELLED && pipe.cancelling_) {
    return;
  }
  if (transfer->status != LIBUSB_TRANSFER_COMPLETED) {
    if (pipe.failure_.empty()) {
      pipe.failure_ = "the read failed: " + TransferFailure(transfer->status);
    }
    return;
  }
  // Every packet starts with the chip's two status bytes.
  const int packet = static_cast<int>(pipe.context_->max_packet_size);
  // With 512-byte packets, 1000 bytes are a packet giving 510 answers and one of 488 bytes giving
  // 486. A packet of just the two status bytes adds nothing.
  for (int at = 0; at < transfer->actual_length; at += packet) {
    const int end = std::min(at + packet, transfer->actual_length);
    if (end > at + kStatusBytes) {
      pipe.answers_.insert(pipe.answers_.end(), transfer->buffer + at + kStatusBytes, transfer->buffer + end);
    }
  }
  // A read that completes during Cancel must not start again, or Cancel would wait for it until
  // its deadline.
  if (!pipe.cancelling_) {
    read->Pending = libusb_submit_transfer(transfer) == 0;
    if (!read->Pending && pipe.failure_.empty()) {
      pipe.failure_ = "the read failed: the adapter is gone";
    }
  }
}

void FtdiPipe::RequestEnded(libusb_transfer* transfer) {
  auto* request = static_cast<Request*>(transfer->user_data);
  FtdiPipe& pipe = *request->Pipe;
  request->Pending = false;
  // Failures during Cancel are dropped, as nobody is left to report them to.
  if (transfer->status != LIBUSB_TRANSFER_COMPLETED && pipe.failure_.empty() && !pipe.cancelling_) {
    pipe.failure_ = "the chip refused a setting: " + TransferFailure(transfer->status);
  }
}

// Does not wait. When one request cannot be submitted, those before it stay in requests_ and on
// their way.
std::string FtdiPipe::SubmitRequests(const std::vector<FtdiRequest>& requests) {
  for (const FtdiRequest& wanted : requests) {
    auto request = std::make_unique<Request>();
    request->Pipe = this;
    request->Transfer = libusb_alloc_transfer(0);
    if (request->Transfer == nullptr) {
      return "no room for a transfer";
    }
    libusb_fill_control_setup(request->Setup.data(), kVendorOut, wanted.Request, wanted.Value,
                              static_cast<std::uint16_t>(context_->index), 0);
    libusb_fill_control_transfer(request->Transfer, context_->usb_dev, request->Setup.data(), RequestEnded,
                                 request.get(), 0);
    if (const int submitted = libusb_submit_transfer(request->Transfer); submitted != 0) {
      return std::string("the chip refused a setting: ") + libusb_error_name(submitted);
    }
    request->Pending = true;
    requests_.push_back(std::move(request));
  }
  return {};
}

// One deadline of five seconds covers all the requests together. On failure they stay in
// requests_, where Cancel waits for them.
std::string FtdiPipe::Control(const std::vector<FtdiRequest>& requests) {
  if (std::string failed = SubmitRequests(requests); !failed.empty()) {
    return failed;
  }
  const std::uint64_t deadline = platform::MonotonicNowNs() + kLongestWaitNs * 5;
  const auto pending = [this] {
    return std::any_of(requests_.begin(), requests_.end(), [](const auto& r) { return r->Pending; });
  };
  while (pending()) {
    if (std::string failed = HandleEvents(deadline); !failed.empty()) {
      return failed;
    }
    // Looks at the requests again before the clock, so one that ended during the last wait still
    // counts.
    if (pending() && platform::MonotonicNowNs() >= deadline) {
      return "the chip does not take its settings";
    }
  }
  requests_.clear();
  return {};
}

bool FtdiPipe::AnyPending() const {
  const auto pending = [](const auto& transfer) { return transfer->Pending; };
  return std::any_of(writes_.begin(), writes_.end(), pending) || std::any_of(reads_.begin(), reads_.end(), pending) ||
         std::any_of(requests_.begin(), requests_.end(), pending);
}

std::string FtdiPipe::HandleEvents(std::uint64_t deadline_ns) {
  const std::uint64_t now = platform::MonotonicNowNs();
  // A deadline already passed gives a wait of 0, which only takes what has ended. Otherwise one
  // call blocks for at most a second, so callers loop.
  const std::uint64_t wait_ns = deadline_ns > now ? std::min(deadline_ns - now, kLongestWaitNs) : 0;
  timeval timeout{};
  // A wait of 250,500,000 ns is 250,500 us: 0 s and 250,500 us. A full second becomes 1 s and 0
  // us.
  timeout.tv_sec = static_cast<decltype(timeout.tv_sec)>(wait_ns / kNsPerUs / kUsPerS);
  timeout.tv_usec = static_cast<decltype(timeout.tv_usec)>(wait_ns / kNsPerUs % kUsPerS);
  const int handled = libusb_handle_events_timeout_completed(context_->usb_ctx, &timeout, nullptr);
  // An interrupted wait is no failure: the caller's loop checks its condition and waits again.
  if (handled != 0 && handled != LIBUSB_ERROR_INTERRUPTED && failure_.empty()) {
    failure_ = std::string("libusb: ") + libusb_error_name(handled);
  }
  // Removes from the front only, so a write that ended behind a pending one still counts toward
  // the limit of writes.
  while (!writes_.empty() && !writes_.front()->Pending) {
    writes_.pop_front();
  }
  return failure_;
}

bool FtdiPipe::WindowFull() const {
  // The next write's own hold is not counted. With writes of 100 ms each, the third goes out at
  // 200 ms in flight and the fourth waits at 300 ms. An empty queue is never full, so a single
  // write longer than the window still goes.
  return writes_.size() >= kMaxWritesInFlight || (!writes_.empty() && hold_in_flight_ns_ >= kHoldAheadNs);
}

std::string FtdiPipe::Send(std::vector<std::uint8_t> bytes, std::uint64_t hold_ns) {
  if (!failure_.empty()) {
    return failure_;
  }
  // A write waits for room no longer than the writes before it hold the
  // chip, and a while for the bus.
  const std::uint64_t deadline = platform::MonotonicNowNs() + hold_in_flight_ns_ + kLongestWaitNs * 5;
  while (WindowFull()) {
    if (std::string failed = HandleEvents(deadline); !failed.empty()) {
      return failed;
    }
    if (WindowFull() && platform::MonotonicNowNs() >= deadline) {
      return "the write failed: the adapter takes no more";
    }
  }
  auto write = std::make_unique<Write>();
  write->Pipe = this;
  write->Transfer = libusb_alloc_transfer(0);
  if (write->Transfer == nullptr) {
    return "the write failed: no room for a transfer";
  }
  // Moved in before the transfer is filled, which takes the address of the bytes in their final
  // place.
  write->Bytes = std::move(bytes);
  write->HoldNs = hold_ns;
  libusb_fill_bulk_transfer(write->Transfer, context_->usb_dev, WriteEndpoint(*context_), write->Bytes.data(),
                            static_cast<int>(write->Bytes.size()), WriteEnded, write.get(), 0);
  if (const int submitted = libusb_submit_transfer(write->Transfer); submitted != 0) {
    return std::string("the write failed: ") + libusb_error_name(submitted);
  }
  // Counted only after a successful submit. WriteEnded cannot run before these lines, since
  // callbacks run only inside event handling on this same thread.
  write->Pending = true;
  hold_in_flight_ns_ += hold_ns;
  writes_.push_back(std::move(write));
  return {};
}

// The count is a total since the start, as answers_ never shrinks: with 3 bytes already there, a
// count of 5 waits for 2 more. If enough have come, it succeeds without looking at failure_.
std::string FtdiPipe::WaitAnswers(std::size_t count, std::uint64_t deadline_ns) {
  while (answers_.size() < count) {
    if (std::string failed = HandleEvents(deadline_ns); !failed.empty()) {
      return failed;
    }
    if (answers_.size() < count && platform::MonotonicNowNs() >= deadline_ns) {
      return "no answer";
    }
  }
  return {};
}

// A deadline of 0 is long past, so the wait is zero.
std::string FtdiPipe::Poll() { return HandleEvents(0); }

void FtdiPipe::Cancel(const std::vector<FtdiRequest>& requests) {
  // Set before any event is handled, so the callbacks take cancelled transfers as expected and
  // reads stop resubmitting. It is never unset: the pipe is finished after this.
  cancelling_ = true;
  static_cast<void>(SubmitRequests(requests));
  for (const auto& write : writes_) {
    if (write->Pending) {
      // Only asks for the cancellation. The transfer remains libusb's until its callback runs in
      // the loop below.
      libusb_cancel_transfer(write->Transfer);
    }
  }
  for (const auto& read : reads_) {
    if (read->Pending) {
      libusb_cancel_transfer(read->Transfer);
    }
  }
  const std::uint64_t deadline = platform::MonotonicNowNs() + kCancelWaitNs;
  while (AnyPending() && platform::MonotonicNowNs() < deadline) {
    // Waits in slices of 100,000 us, a tenth of the whole limit, so the deadline is checked
    // between them.
    timeval timeout{0, static_cast<decltype(timeval::tv_usec)>(kCancelWaitNs / kNsPerUs / 10)};
    libusb_handle_events_timeout_completed(context_->usb_ctx, &timeout, nullptr);
  }
  // A transfer that never ended stays allocated, with its buffer: libusb
  // may still use them.
  for (auto& write : writes_) {
    if (write->Pending) {
      static_cast<void>(write.release());
    }
  }
  for (auto& read : reads_) {
    if (read->Pending) {
      static_cast<void>(read.release());
    }
  }
  for (auto& request : requests_) {
    if (request->Pending) {
      static_cast<void>(request.release());
    }
  }
  // Frees the transfers that ended. Released entries are null by now, so the lists must be emptied
  // before anything goes through them again.
  writes_.clear();
  reads_.clear();
  requests_.clear();
}

}  // namespace emuload::port
