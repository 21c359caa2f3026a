#include "image/refusal.h"

#include "image/format.h"
#include "image/hex_text.h"

namespace emuload::image {

std::string ExplainedReason(const Refusal& refusal) {
  std::string reason = refusal.What.empty() ? refusal.Reason : refusal.What + ", " + refusal.Reason;
  if (refusal.SuggestedBase) {
    reason += "; -base=" + AddressText(*refusal.SuggestedBase) + " loads it";
  }
  if (!refusal.Hint.empty()) {
    reason += "; " + refusal.Hint;
  }
  return reason;
}

std::string RefusalText(const Refusal& refusal) {
  if (refusal.Line == 0) {
    return ExplainedReason(refusal);
  }
  return "line " + std::to_string(refusal.Line) + ": " + ExplainedReason(refusal);
}

std::string ConsoleRefusal(const Refusal& refusal) {
  Refusal unnamed = refusal;
  unnamed.What.clear();
  return std::string("bad ") + FormatName(refusal.Kind) + " file, " + RefusalText(unnamed);
}

}  // namespace emuload::image
