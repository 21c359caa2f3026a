#pragma once

#include <string>
#include <string_view>

#include "port/device_table.h"

namespace emuload::port {

/// The bash completion script: `script_template` (completions/emuload.in)
/// with the devices' parts put in: @PORT_WORDS@ (the words offered after
/// -port=), @PORT_FILE_VALUES@ (the case patterns of values that go on
/// with a file name) and @PORT_NODES@ (the commands that list the
/// machine's device nodes). completions/make_completion writes it.
[[nodiscard]] std::string CompletionScript(std::string_view script_template, const DeviceTable& devices = TheDevices());

}  // namespace emuload::port
