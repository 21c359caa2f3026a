#include "port/ppdev_device.h"

#include <algorithm>

#include "port/parport_names.h"
#include "port/port_fixes.h"
#include "port/ppdev_port.h"

namespace emuload::port {
namespace {

/// "parport0" for the node "/dev/parport0".
std::string NodeName(const std::string& node) { return node.substr(node.rfind('/') + 1); }

class PpdevDevice final : public PortDevice {
 public:
  explicit PpdevDevice(PortProbe& probe) : probe_(probe) {}

  std::string_view Name() const override { return "ppdev"; }
  bool Takes(std::string_view text) const override { return text.starts_with('/'); }
  Result<std::any> Parse(std::string_view text) const override { return std::any(PpdevSettings{std::string(text)}); }
  std::vector<std::string> Forms() const override { return {"a device path"}; }
  std::string_view Noun() const override { return "parallel port"; }
  std::optional<std::string> WhenNoneFound() const override {
    return "sudo modprobe parport_pc ppdev loads the parallel port drivers";
  }

  Result<std::unique_ptr<OpenDevice>> Open(const std::string& /*value*/, const std::any& settings,
                                           const OpenContext& context) const override {
    Result<std::unique_ptr<PpdevPort>> port =
        PpdevPort::Open(SettingsOf<PpdevSettings>(settings).Node, context.Console);
    if (!port) {
      return RealPortFailure(Noun(), port.Error());
    }
    return std::unique_ptr<OpenDevice>(std::make_unique<PlainDevice>(std::move(*port)));
  }

  std::vector<PortEntry> List() const override {
    std::vector<PortEntry> entries;
    const std::vector<KernelParport> ports = probe_.KernelParports();
    const std::vector<std::string> nodes = probe_.PpdevNodes();
    for (const std::string& node : nodes) {
      const std::string name = NodeName(node);
      const int error = probe_.NodeAccess(node);
      entries.push_back({node, std::string(Name()),
                         ParportDescription(FindParport(ports, name), name) + " through ppdev", error == 0,
                         error == 0 ? std::string() : PpdevFix(error)});
    }
    // A port that the kernel knows, but whose node is missing: ppdev is not loaded.
    for (const KernelParport& port : ports) {
      const bool has_node = std::any_of(nodes.begin(), nodes.end(),
                                        [&port](const std::string& node) { return NodeName(node) == port.Name; });
      if (!has_node) {
        entries.push_back({"/dev/" + port.Name, std::string(Name()),
                           ParportDescription(&port, port.Name) + " through ppdev, which has no node for it", false,
                           kPpdevDriverFix});
      }
    }
    return entries;
  }

  DeviceUsage Usage() const override {
    return {"/dev/parportN", {"a parallel port through ppdev (the default: " + std::string(kDefaultDevice) + ")"}};
  }
  DeviceCompletion Completion() const override { return {{}, {"/"}, "/dev/parport[0-9]*"}; }

 private:
  PortProbe& probe_;
};

}  // namespace

std::unique_ptr<PortDevice> MakePpdevDevice(const Machine& machine) {
  return std::make_unique<PpdevDevice>(machine.Ports);
}

}  // namespace emuload::port
