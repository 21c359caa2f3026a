#include "assembly/real_run.h"

#include <variant>

#include "app/end_codes.h"
#include "app/questions.h"
#include "app/watch.h"
#include "assembly/system_devices.h"
#include "assembly/usage_text.h"
#include "platform/file_id.h"
#include "platform/services.h"
#include "port/device_ports.h"
#include "port/device_table.h"
#include "port/port_list.h"

namespace emuload::assembly {
namespace {

/// Standard input's descriptor.
constexpr int kStandardInputFd = 0;

const char* ValueOf(const std::optional<std::string>& name) { return name ? name->c_str() : nullptr; }

}  // namespace

int RunWithRealDevices(const FrontEnd& front_end, const app::CommandLine& command_line, const PortNames& names) {
  const std::unique_ptr<RunDevices> devices = MakeRunDevices(front_end.Break);
  platform::Clock& clock = devices->Time();
  platform::Services services(
      platform::Devices{front_end.Output, clock, devices->Sound(), front_end.Keys, devices->Files(), front_end.Break});
  if (const std::optional<int> answered = app::AnswerQuestion(services, command_line, PortUsage())) {
    return *answered;
  }
  if (std::holds_alternative<app::PortsRun>(command_line.Asked)) {
    if (!app::TellWords(services, command_line)) {
      return app::exit_codes::kPortUnavailable;
    }
    // Looks at what the machine offers, claims nothing.
    try {
      port::PrintPortList(services, port::TheDevices(), port::ListPorts());
    } catch (const platform::ProgramEnd& end) {
      return end.Code;
    }
    return 0;
  }
  const auto* program = std::get_if<app::ProgramRun>(&command_line.Asked);
  const std::optional<std::string> image = program != nullptr ? std::optional(program->Image.File) : std::nullopt;
  // "-port=" wins over EMULOAD_PORT.
  const std::optional<std::string> given = app::PortOf(command_line.Asked);
  const std::optional<std::string>& port = given ? given : names.Port;
  // An image read from standard input ("-") is known by its descriptor,
  // which the run reads.
  std::optional<platform::FileId> image_id;
  if (image && *image == app::kStandardInputName) {
    if (const Result<platform::FileId> id = platform::FileIdOf(kStandardInputFd)) {
      image_id = *id;
    }
  }
  port::DevicePorts ports({ValueOf(port), ValueOf(names.Trace), image, given ? std::nullopt : names.Chosen, image_id},
                          clock, front_end.Output);
  // Whatever way a run ended, the speaker is silent, the terminal is as it
  // was, the image file is closed (a watch holds nothing between runs), and
  // the board's memory and the trace are saved.
  const app::ReleaseDevices release = [&](int code) {
    devices->Sound().ToneOff();
    devices->CloseFiles();
    front_end.Keys.Restore();
    return ports.Finish(code);
  };
  return app::RunAndWatch(services, command_line, ports, devices->Watch(), release, front_end.Events);
}

}  // namespace emuload::assembly
