#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace emuload::link {

/// The two registers of the parallel port that the link writes, by their
/// offset from the port's base address.
enum class PortRegister : std::uint8_t {
  Data = 0,     ///< D0-D7, connector pins 2-9
  Control = 2,  ///< STROBE, AUTOFEED, INIT, SELECT IN
};

/// One write to the parallel port: at once, in program order, never merged,
/// reordered or buffered. An interface so the link never knows which device
/// sits behind it, and so tests can record the writes.
class Port {
 public:
  virtual ~Port() = default;
  /// Throws `PortWriteFailure` when the device refuses the write.
  virtual void Write(PortRegister reg, std::uint8_t value) = 0;
};

/// Gives the link its port when the link is opened, so a run that never
/// opens the link never touches the port.
class PortSource {
 public:
  virtual ~PortSource() = default;
  /// Opens and claims the port; throws `PortOpenFailure` when it cannot.
  virtual Port& OpenPort() = 0;
};

/// The port could not be opened or claimed.
class PortOpenFailure : public std::runtime_error {
 public:
  PortOpenFailure(std::string device, const std::string& reason)
      : std::runtime_error(reason), device_(std::move(device)) {}
  [[nodiscard]] const std::string& device() const { return device_; }

 private:
  std::string device_;
};

/// A write that the port refused after it was opened.
class PortWriteFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace emuload::link
