/*
 * Fills the three marks of the completion template from what each device offers, gathering the
 * pieces in table order before replacing anything.
 */
#include "port/port_completion.h"

#include <vector>

#include "text/joined_list.h"

namespace emuload::port {
namespace {

void Replace(std::string& text, std::string_view mark, const std::string& by) {
  // The search goes on behind the inserted text, so a replacement that contains the mark cannot
  // loop forever.
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
    text.replace(at, mark.size(), by);
  }
}

}  // namespace

std::string CompletionScript(std::string_view script_template, const DeviceTable& devices) {
  std::vector<std::string> words;
  std::vector<std::string> file_values;
  std::vector<std::string> nodes;
  for (const std::unique_ptr<PortDevice>& device : devices.Devices) {
    const DeviceCompletion completion = device->Completion();
    words.insert(words.end(), completion.Words.begin(), completion.Words.end());
    for (const std::string& start : completion.FileAfter) {
      // "sim:" becomes the case pattern -port=sim:*.
      file_values.push_back("-port=" + start + "*");
    }
    if (!completion.NodePattern.empty()) {
      // The quotes leave the pattern for compgen to expand when completing, so it must not contain
      // a single quote itself.
      nodes.push_back("  compgen -G '" + completion.NodePattern + "'");
    }
  }
  // The shell's no-op keeps a command in place, as bash rejects an empty function body.
  if (nodes.empty()) {
    nodes.emplace_back("  :");
  }
  std::string script(script_template);
  Replace(script, "@PORT_WORDS@", text::JoinedList(words, " ", " "));
  // A pattern that never matches keeps the case syntax whole without one.
  Replace(script, "@PORT_FILE_VALUES@",
          file_values.empty() ? std::string("-port=\"\"") : text::JoinedList(file_values, " | ", " | "));
  Replace(script, "@PORT_NODES@", text::JoinedList(nodes, "\n", "\n"));
  return script;
}

}  // namespace emuload::port
