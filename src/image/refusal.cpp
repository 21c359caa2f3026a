#include "image/refusal.h"

#include "image/hex_text.h"

namespace emuload::image {

std::string ExplainedReason(const Refusal& refusal) {
  if (!refusal.SuggestedBase) {
    return refusal.Reason;
  }
  return refusal.Reason + "; -base=" + AddressText(*refusal.SuggestedBase) + " loads it";
}

std::string RefusalText(const Refusal& refusal) {
  if (refusal.Line == 0) {
    return ExplainedReason(refusal);
  }
  return "line " + std::to_string(refusal.Line) + ": " + ExplainedReason(refusal);
}

}  // namespace emuload::image
