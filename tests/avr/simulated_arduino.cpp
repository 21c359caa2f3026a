/*
 * Runs firmware in simavr on a worker thread, carrying bytes between a pseudo-terminal and the
 * simulated UART and logging port stores. Run alternates batches of instructions with Pump, which
 * queues the host's bytes for Deliver, a simavr cycle timer that feeds the UART, and sends out
 * what OnOutput gathered. The callbacks fire on the worker thread inside simavr and lock mutex_,
 * which is not recursive, so it must not be held while the MCU steps. Test threads read the log
 * and counters through that mutex or atomics, and WritesOf turns the raw log into register writes.
 */
#include "avr/simulated_arduino.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <simavr/avr_ioport.h>
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
}

#include "emuload_wire.h"

namespace emuload::testing {
namespace {

constexpr unsigned kBitsPerByte = 10;
/// The instructions run between two looks at the pseudo-terminal.
constexpr int kStepsPerPump = 2000;
constexpr std::uint8_t kUsartBuffer = 2;
/// The data memory addresses of the registers the harness reads.
constexpr unsigned kUbrr0L = 0xC4;
constexpr unsigned kUcsr0A = 0xC0;
constexpr std::uint8_t kU2x0 = 0x02;

// The cast holds because avr_uart_t begins with its avr_io_t. The first match is enough: an
// ATmega328P has one UART.
avr_uart_t* FindUart(avr_t* avr) {
  for (avr_io_t* io = avr->io_port; io != nullptr; io = io->next) {
    if (std::strcmp(io->kind, "uart") == 0) {
      return reinterpret_cast<avr_uart_t*>(io);
    }
  }
  return nullptr;
}

/// The data memory address of the firmware's variable `name`, from the
/// ELF file's symbols; 0 where it has none.
unsigned DataAddress(const std::string& elf, const std::string& name) {
  // AVR ELF files place data memory at this offset, so a symbol at 0x800123 gives 0x123. Address 0
  // is register r0, never a variable, which leaves 0 free to mean "not found".
  constexpr unsigned kDataSpace = 0x800000;
  // libelf requires this call before elf_begin.
  elf_version(EV_CURRENT);
  const int fd = ::open(elf.c_str(), O_RDONLY);
  if (fd < 0) {
    return 0;
  }
  unsigned found = 0;
  Elf* file = elf_begin(fd, ELF_C_READ, nullptr);
  for (Elf_Scn* section = elf_nextscn(file, nullptr); section != nullptr && found == 0;
       section = elf_nextscn(file, section)) {
    GElf_Shdr header{};
    gelf_getshdr(section, &header);
    if (header.sh_type != SHT_SYMTAB) {
      continue;
    }
    Elf_Data* data = elf_getdata(section, nullptr);
    const std::size_t count = header.sh_size / header.sh_entsize;
    for (std::size_t i = 0; i < count; ++i) {
      GElf_Sym symbol{};
      gelf_getsym(data, static_cast<int>(i), &symbol);
      // A symbol table's sh_link is the index of the string section that holds its names.
      const char* symbol_name = elf_strptr(file, header.sh_link, symbol.st_name);
      if (symbol_name != nullptr && name == symbol_name) {
        found = static_cast<unsigned>(symbol.st_value - kDataSpace);
        break;
      }
    }
  }
  elf_end(file);
  ::close(fd);
  return found;
}

}  // namespace

std::string FirmwareElf() { return EMULOAD_FIRMWARE_ELF; }

SimulatedArduino::SimulatedArduino(const std::string& elf, unsigned long baud) : host_baud_(baud) {
  elf_firmware_t firmware{};
  if (elf_read_firmware(elf.c_str(), &firmware) != 0) {
    throw std::runtime_error("cannot read " + elf);
  }
  avr_ = avr_make_mcu_by_name("atmega328p");
  if (avr_ == nullptr) {
    throw std::runtime_error("simavr has no atmega328p");
  }
  avr_init(avr_);
  avr_->log = LOG_NONE;
  avr_load_firmware(avr_, &firmware);
  // Set after the load, which may itself set the frequency from the ELF file.
  avr_->frequency = EW_CPU_HZ;
  std::uint32_t flags = 0;
  avr_ioctl(avr_, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
  // STDIO would echo the UART's output to the console, and POLL_SLEEP would put the thread to
  // sleep when the firmware polls the status register.
  flags &= ~static_cast<std::uint32_t>(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
  avr_ioctl(avr_, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
  uart_ = FindUart(avr_);
  uart_input_ = avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
  avr_irq_register_notify(avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT), OnOutput, this);
  const char ports[] = {'B', 'C', 'D'};
  for (std::size_t i = 0; i < std::size(ports); ++i) {
    // simavr keeps pointers to these hooks and to this object, so neither may move. Even slots are
    // port stores, odd ones directions: 'C' fills slot 2 and 'c' slot 3.
    hooks_[2 * i] = {this, ports[i]};
    hooks_[2 * i + 1] = {this, static_cast<char>(ports[i] - 'A' + 'a')};
    avr_irq_t* store = avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ(ports[i]), IOPORT_IRQ_REG_PORT);
    // A filtered IRQ stays silent when the value is unchanged. WritesOf needs the PORTB store of
    // every data write, even one that repeats the last value.
    store->flags &= ~static_cast<std::uint8_t>(IRQ_FLAG_FILTERED);
    avr_irq_register_notify(store, OnPort, &hooks_[2 * i]);
    avr_irq_t* direction = avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ(ports[i]), IOPORT_IRQ_DIRECTION_ALL);
    avr_irq_register_notify(direction, OnPort, &hooks_[2 * i + 1]);
  }
  rx_head_at_ = DataAddress(elf, "rx_head");
  rx_tail_at_ = DataAddress(elf, "rx_tail");
  // Non-blocking, because Pump reads until nothing is left and must not stall the MCU's thread.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  slave_path_ = ptsname(master_);
}

SimulatedArduino::~SimulatedArduino() {
  // The worker uses master_ and the hooks, so it has to end before they go.
  Stop();
  if (master_ >= 0) {
    close(master_);
  }
  // simavr keeps the MCU's memory until the process ends; nothing to free here
  // that it would not free itself.
}

// Must not be called while the worker runs: assigning over a joinable std::thread ends the
// process.
void SimulatedArduino::Start() {
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

void SimulatedArduino::Stop() {
  stop_ = true;
  if (thread_.joinable()) {
    thread_.join();
  }
}

// Only sets a flag; Run does the reset between batches, on the thread that steps the MCU. The
// store log and the counters carry on across it.
void SimulatedArduino::Reset() { reset_ = true; }

void SimulatedArduino::SetHostBaud(unsigned long baud) { host_baud_ = baud; }

void SimulatedArduino::Hangup() {
  std::lock_guard lock(mutex_);
  if (master_ >= 0) {
    close(master_);
    // Pump does nothing from here on, and the destructor will not close the descriptor again.
    // Bytes already queued still reach the MCU.
    master_ = -1;
  }
}

std::vector<PortStore> SimulatedArduino::Stores() const {
  std::lock_guard lock(mutex_);
  return stores_;
}

// Published once a batch, so it can lag the running MCU by up to kStepsPerPump steps.
std::uint64_t SimulatedArduino::Cycle() const { return cycle_; }

std::uint64_t SimulatedArduino::BytesIn() const {
  std::lock_guard lock(mutex_);
  return bytes_in_;
}

std::uint64_t SimulatedArduino::Overruns() const {
  std::lock_guard lock(mutex_);
  return overruns_;
}

std::vector<PinWrite> SimulatedArduino::Writes(std::size_t from) const { return WritesOf(Stores(), from); }

// At 16 MHz and 1000000 baud this is 16000000 * 10 / 1000000 = 160 cycles. The baud must not be 0.
std::uint64_t SimulatedArduino::CyclesPerByte() const { return EW_CPU_HZ * kBitsPerByte / host_baud_; }

bool SimulatedArduino::RatesMatch() const {
  const unsigned ubrr = avr_->data[kUbrr0L];
  const bool u2x = (avr_->data[kUcsr0A] & kU2x0) != 0;
  // With U2X set and UBRR 1 this is 16000000 / (8 * 2) = 1000000. The match is exact: UBRR 16
  // gives 117647, which does not count as 115200.
  const unsigned long mcu_baud = EW_CPU_HZ / (static_cast<unsigned long>(u2x ? 8 : 16) * (ubrr + 1));
  return mcu_baud == host_baud_;
}

bool SimulatedArduino::Starving() const {
  // Without both symbols the buffer counts as never empty, so Run never slows down.
  if (rx_head_at_ == 0 || rx_tail_at_ == 0) {
    return false;
  }
  const auto word = [this](unsigned at) { return avr_->data[at] | avr_->data[at + 1] << 8; };
  return word(rx_head_at_) == word(rx_tail_at_);
}

void SimulatedArduino::Run() {
  // While the firmware waits for bytes that are not on the wire, the MCU's
  // time runs no faster than the host's, as a real MCU's would.
  auto wall = std::chrono::steady_clock::now();
  std::uint64_t cycles_then = avr_->cycle;
  while (!stop_) {
    if (reset_.exchange(false)) {
      // Done before the lock is taken, since a port hook called during the reset would lock the
      // same mutex.
      avr_reset(avr_);
      std::lock_guard lock(mutex_);
      to_mcu_.clear();
      delivering_ = false;
    }
    for (int i = 0; i < kStepsPerPump; ++i) {
      const int state = avr_run(avr_);
      if (state == cpu_Done || state == cpu_Crashed) {
        return;
      }
    }
    cycle_ = avr_->cycle;
    Pump();
    bool idle = false;
    {
      std::lock_guard lock(mutex_);
      idle = to_mcu_.empty() && Starving();
    }
    const auto now = std::chrono::steady_clock::now();
    if (idle) {
      // Cycles to nanoseconds: at 16 MHz, 16000 cycles * 1000 / 16 = 1000000 ns, or 1 ms.
      const auto mcu_ns = static_cast<std::int64_t>((avr_->cycle - cycles_then) * 1000 / (EW_CPU_HZ / 1000000));
      const auto wall_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - wall).count();
      if (mcu_ns > wall_ns) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(mcu_ns - wall_ns));
      }
    }
    // Both baselines restart each turn, so a slow batch is not made up for later by running ahead.
    wall = std::chrono::steady_clock::now();
    cycles_then = avr_->cycle;
  }
}

void SimulatedArduino::Pump() {
  std::lock_guard lock(mutex_);
  if (master_ < 0) {
    return;
  }
  std::uint8_t buffer[256];
  for (;;) {
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) {
      break;  // EAGAIN, or EIO while no host holds the slave open
    }
    to_mcu_.insert(to_mcu_.end(), buffer, buffer + got);
  }
  // The flag keeps a single timer chain alive; a second would deliver bytes faster than the baud
  // rate. The first byte arrives a full byte-time from now.
  if (!to_mcu_.empty() && !delivering_) {
    delivering_ = true;
    avr_cycle_timer_register(avr_, CyclesPerByte(), Deliver, this);
  }
  if (!to_host_.empty()) {
    const ssize_t put = write(master_, to_host_.data(), to_host_.size());
    if (put > 0) {
      // A short write leaves the rest queued, in order, for the next Pump.
      to_host_.erase(to_host_.begin(), to_host_.begin() + put);
    }
  }
}

std::uint64_t SimulatedArduino::Deliver(avr_t* avr, std::uint64_t when, void* param) {
  auto* self = static_cast<SimulatedArduino*>(param);
  std::uint8_t byte = 0;
  bool more = false;
  {
    std::lock_guard lock(self->mutex_);
    if (self->to_mcu_.empty()) {
      self->delivering_ = false;
      return 0;
    }
    byte = self->to_mcu_.front();
    self->to_mcu_.pop_front();
    ++self->bytes_in_;
    more = !self->to_mcu_.empty();
    if (!more) {
      self->delivering_ = false;
    }
  }
  (void)avr;
  // At mismatched rates the byte is still taken and counted in bytes_in_, but is not an overrun.
  if (self->RatesMatch()) {
    // The stop bit is in: the byte joins the UART's buffer unless that is full.
    const uart_fifo_t& input = self->uart_->input;
    // Ring distance, for a size that is a power of two: with size 64, write 1 and read 63 give (1
    // + 64 - 63) & 63 = 2, a full buffer.
    const unsigned unread = (input.write + uart_fifo_fifo_size - input.read) & (uart_fifo_fifo_size - 1);
    if (unread >= kUsartBuffer) {
      std::lock_guard lock(self->mutex_);
      ++self->overruns_;
    } else {
      // simavr's own pacing would add a byte-time after each read.
      self->uart_->cycles_per_byte = 1;
      avr_raise_irq(self->uart_input_, byte);
    }
  }
  // Counting from the due time, not the current cycle, keeps late timers from adding drift.
  // Returning 0 ends the timer until Pump registers it again.
  return more ? when + self->CyclesPerByte() : 0;
}

void SimulatedArduino::OnOutput(avr_irq_t* irq, std::uint32_t value, void* param) {
  (void)irq;
  auto* self = static_cast<SimulatedArduino*>(param);
  if (!self->RatesMatch()) {
    return;  // garbled on the wire at the host's rate
  }
  std::lock_guard lock(self->mutex_);
  self->to_host_.push_back(static_cast<std::uint8_t>(value));
}

void SimulatedArduino::OnPort(avr_irq_t* irq, std::uint32_t value, void* param) {
  (void)irq;
  auto* hook = static_cast<Hook*>(param);
  SimulatedArduino* self = hook->Self;
  std::lock_guard lock(self->mutex_);
  self->stores_.push_back({self->avr_->cycle, hook->Port, static_cast<std::uint8_t>(value)});
}

std::vector<PinWrite> WritesOf(const std::vector<PortStore>& stores, std::size_t from) {
  std::vector<PinWrite> writes;
  for (std::size_t i = from; i < stores.size(); ++i) {
    const PortStore& store = stores[i];
    if (store.Port == 'C') {
      // The XOR undoes the inverted lines, giving the register's value rather than the pin levels.
      writes.push_back({store.Cycle, store.Cycle, false,
                        static_cast<std::uint8_t>((store.Value & EW_CONTROL_PORTC_BITS) ^ EW_CONTROL_INVERTED)});
    } else if (store.Port == 'D' && i + 1 < stores.size() && stores[i + 1].Port == 'B') {
      const PortStore& second = stores[i + 1];
      writes.push_back(
          {store.Cycle, second.Cycle, true,
           static_cast<std::uint8_t>((store.Value & EW_DATA_PORTD_BITS) | (second.Value & EW_DATA_PORTB_BITS))});
      ++i;
    }
  }
  return writes;
}

}  // namespace emuload::testing
