#include "port/machine.h"

#include <cerrno>
#include <memory>

namespace emuload::port {
namespace {

class EmptyProbe final : public PortProbe {
 public:
  std::vector<std::string> PpdevNodes() override { return {}; }
  // Whatever the name, the answer is that of a node that does not exist.
  int NodeAccess(const std::string& /*node*/) override { return ENOENT; }
  std::vector<KernelParport> KernelParports() override { return {}; }
  PortIoRight DirectIoRight() override { return PortIoRight::Missing; }
  std::vector<FtdiAdapter> FtdiAdapters() override { return {}; }
};

class EmptyGpio final : public GpioSystem {
 public:
  std::vector<std::string> ChipNodes() override { return {}; }
  Result<std::unique_ptr<GpioChip>> OpenChip(const std::string& node) override {
    return Failure{node + ": no such GPIO chip", ENOENT};
  }
};

class NoBridges final : public SerialBridges {
 public:
  std::vector<SerialBridge> Find() const override { return {}; }
};

}  // namespace

// Built at the first call and alive until exit, since machines keep a reference to it.
const SerialBridges& Machine::NoSerialBridges() {
  static NoBridges bridges;
  return bridges;
}

PortProbe& Machine::NoPortProbe() {
  static EmptyProbe probe;
  return probe;
}

GpioSystem& Machine::NoGpioChips() {
  static EmptyGpio gpio;
  return gpio;
}

}  // namespace emuload::port
