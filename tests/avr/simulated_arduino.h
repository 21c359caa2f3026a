#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct avr_t;
struct avr_uart_t;
struct avr_irq_t;

namespace emuload::testing {

/// One store to an I/O port of the simulated MCU, with its cycle.
struct PortStore {
  std::uint64_t Cycle = 0;
  char Port = 0;  ///< 'B', 'C', 'D'; lower case for the direction register
  std::uint8_t Value = 0;
};

/// One write to the board's lines as the pins show it: the register that
/// the link wrote and its value, undone from the pin map, with the cycles of
/// its first and last store.
struct PinWrite {
  std::uint64_t First = 0;
  std::uint64_t Last = 0;
  bool IsData = false;
  std::uint8_t Value = 0;
};

/// The firmware's ELF file run by simavr as an ATmega328P at 16 MHz, its
/// UART joined to a pseudo-terminal whose slave a host opens. Bytes from the
/// host reach the UART one a byte-time apart in the MCU's time (10 bits a
/// byte at the baud rate), and a byte that comes while the UART's two-byte
/// buffer is full is lost and counted, as the hardware loses it. A byte sent
/// either way at a rate other than the one the firmware has set is lost on
/// the wire.
/// Every store to PORTB, PORTC and PORTD is recorded with its cycle.
class SimulatedArduino {
 public:
  explicit SimulatedArduino(const std::string& elf, unsigned long baud = 1000000);
  SimulatedArduino(const SimulatedArduino&) = delete;
  SimulatedArduino& operator=(const SimulatedArduino&) = delete;
  ~SimulatedArduino();

  /// The pseudo-terminal's slave, for the host.
  [[nodiscard]] const std::string& Path() const { return slave_path_; }
  /// Runs the MCU in a thread of its own until `Stop`.
  void Start();
  void Stop();
  /// Resets the MCU, as DTR does on an Uno.
  void Reset();
  /// The host's baud rate from now on.
  void SetHostBaud(unsigned long baud);
  /// Drops the pseudo-terminal's master: the host's line is gone.
  void Hangup();

  [[nodiscard]] std::vector<PortStore> Stores() const;
  [[nodiscard]] std::uint64_t Cycle() const;
  [[nodiscard]] std::uint64_t BytesIn() const;
  [[nodiscard]] std::uint64_t Overruns() const;
  /// The writes that the stores since store `from` make, in order.
  [[nodiscard]] std::vector<PinWrite> Writes(std::size_t from = 0) const;

 private:
  void Run();
  void Pump();
  static std::uint64_t Deliver(avr_t* avr, std::uint64_t when, void* param);
  static void OnOutput(avr_irq_t* irq, std::uint32_t value, void* param);
  static void OnPort(avr_irq_t* irq, std::uint32_t value, void* param);
  [[nodiscard]] std::uint64_t CyclesPerByte() const;
  [[nodiscard]] bool RatesMatch() const;
  /// Whether the firmware's receive buffer is empty.
  [[nodiscard]] bool Starving() const;

  /// What a port's store or direction hook is told.
  struct Hook {
    SimulatedArduino* Self = nullptr;
    char Port = 0;
  };

  avr_t* avr_ = nullptr;
  Hook hooks_[6];
  avr_uart_t* uart_ = nullptr;
  avr_irq_t* uart_input_ = nullptr;
  unsigned rx_head_at_ = 0;
  unsigned rx_tail_at_ = 0;
  int master_ = -1;
  std::string slave_path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> reset_{false};
  std::atomic<unsigned long> host_baud_;
  mutable std::mutex mutex_;
  std::vector<PortStore> stores_;
  std::deque<std::uint8_t> to_mcu_;
  std::vector<std::uint8_t> to_host_;
  bool delivering_ = false;
  std::uint64_t bytes_in_ = 0;
  std::uint64_t overruns_ = 0;
  std::atomic<std::uint64_t> cycle_{0};
};

/// The writes that a list of stores makes: a data write is a store to PORTD
/// followed at once by one to PORTB; a control write is a store to PORTC.
/// Stores to the direction registers are passed over.
std::vector<PinWrite> WritesOf(const std::vector<PortStore>& stores, std::size_t from = 0);

/// The firmware's ELF file, which the build made.
std::string FirmwareElf();

}  // namespace emuload::testing
