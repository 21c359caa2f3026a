/*
 * Turns the steps of the port's stream into bytes, and back again in `DecodeWire`. Steps queue in
 * `pending_` until `Encode` can play the current template, define a new one from a repeat it
 * finds, or send the first step as it is. `template_` holds both the shape to match and the last
 * data values sent, which the receiving side must hold alike, since a play leaves out values that
 * have not changed. Bytes gather in `out_` until they are taken.
 */
#include "port/wire_encoder.h"

#include <algorithm>
#include <utility>

#include "emuload_wire.h"

namespace emuload::port {
namespace {

constexpr std::size_t kTemplateMax = EW_TEMPLATE_MAX;
constexpr unsigned kByteBits = 8;
constexpr std::uint8_t kByteMask = 0xFF;

/// Whether two steps are alike but for a data write's value.
bool SameShape(const WireStep& a, const WireStep& b) {
  return a.What == b.What && (a.What == WireStep::Kind::Data || a.Value == b.Value);
}

}  // namespace

// Every byte of the stream passes through here, so a bare `EW_SYNC` never stands in it: a byte
// equal to the sync or the escape goes out as the escape, then the byte with `EW_ESCAPE_FLIP`
// applied.
void WireEncoder::Put(std::uint8_t byte) {
  if (byte == EW_SYNC || byte == EW_ESCAPE) {
    out_.push_back(EW_ESCAPE);
    byte ^= EW_ESCAPE_FLIP;
  }
  out_.push_back(byte);
}

void WireEncoder::Add(WireStep step) {
  if (step.What == WireStep::Kind::Hold && step.Value == 0) {
    return;
  }
  // A mark must follow all that came before it, so the queue is emptied first; it never enters
  // `pending_`, and so never a template.
  if (step.What == WireStep::Kind::Mark) {
    Encode(true);
    Literal(step);
    return;
  }
  pending_.push_back(step);
  Encode(false);
}

void WireEncoder::Flush() { Encode(true); }

std::vector<std::uint8_t> WireEncoder::Take() { return std::exchange(out_, {}); }

// Steps still waiting are dropped, not encoded, so `Flush` comes first where they matter. Bytes
// already made stay in `out_`.
void WireEncoder::Restart() {
  pending_.clear();
  template_.clear();
  values_known_ = false;
}

std::size_t WireEncoder::Matching() const {
  std::size_t n = 0;
  while (n < pending_.size() && n < template_.size() && SameShape(pending_[n], template_[n])) {
    ++n;
  }
  return n;
}

// Tries each length as a period and counts how far the steps keep repeating at it. For the shapes
// A B A B A C, length 1 stops at once, and length 2 runs over 5 steps, at least two whole plays,
// so 2 is returned. Length 4 on A B A B A B A B runs no further than 2 does, so the shorter stays.
std::size_t WireEncoder::FindRepeat() const {
  std::size_t best = 0;
  std::size_t best_run = 0;
  for (std::size_t length = 1; length <= kTemplateMax && 2 * length <= pending_.size(); ++length) {
    std::size_t run = length;
    while (run < pending_.size() && SameShape(pending_[run], pending_[run - length])) {
      ++run;
    }
    // At least two plays, and the longest run; the shorter length on a tie.
    if (run >= 2 * length && run > best_run) {
      best = length;
      best_run = run;
    }
  }
  return best;
}

void WireEncoder::Encode(bool all) {
  while (!pending_.empty()) {
    if (!template_.empty()) {
      const std::size_t matching = Matching();
      if (matching == template_.size()) {
        Play();
        continue;
      }
      // What waits is the start of a play; it is held for the steps that complete it, unless
      // everything must go out now.
      if (matching == pending_.size() && !all) {
        return;  // a play under way
      }
    }
    if (pending_.size() < kLookahead && !all) {
      return;
    }
    // `Define` takes nothing from the queue: the steps it copied match the new template on the
    // next turn and leave through `Play`.
    if (const std::size_t length = FindRepeat(); length != 0) {
      Define(length);
      continue;
    }
    Literal(pending_.front());
    pending_.erase(pending_.begin());
  }
}

void WireEncoder::Define(std::size_t length) {
  template_.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
  // The new template's values have not been sent, so its first play must carry them all.
  values_known_ = false;
  Put(EW_DEFINE);
  Put(static_cast<std::uint8_t>(length));
  for (const WireStep& step : template_) {
    switch (step.What) {
      case WireStep::Kind::Control:
      case WireStep::Kind::Hold:
        Literal(step);  // as outside a template
        break;
      case WireStep::Kind::Data:
        Put(EW_DATA);  // its value comes with each play
        break;
      case WireStep::Kind::Mark:
        break;  // never in a template: a mark encodes all before it
    }
  }
}

// Sends one mask bit for each changed data slot, then those values in order. If the last play left
// 0x10 and 0x20 in two masked slots and now 0x10 and 0x21 wait, the mask is 2 and only 0x21
// follows. Slots past `EW_PLAY_MASKED_SLOTS` have no bit, so their values go with every play.
void WireEncoder::Play() {
  std::uint8_t mask = 0;
  std::vector<std::uint8_t> values;
  unsigned slot = 0;
  for (std::size_t i = 0; i < template_.size(); ++i) {
    if (template_[i].What != WireStep::Kind::Data) {
      continue;
    }
    const bool masked = slot < EW_PLAY_MASKED_SLOTS;
    if (!masked || !values_known_ || pending_[i].Value != template_[i].Value) {
      if (masked) {
        mask |= static_cast<std::uint8_t>(1U << slot);
      }
      values.push_back(static_cast<std::uint8_t>(pending_[i].Value));
      template_[i].Value = pending_[i].Value;
    }
    ++slot;
  }
  values_known_ = true;
  Put(static_cast<std::uint8_t>(EW_PLAY | mask));
  for (std::uint8_t value : values) {
    Put(value);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(template_.size()));
}

void WireEncoder::Literal(const WireStep& step) {
  switch (step.What) {
    case WireStep::Kind::Control:
      Put(static_cast<std::uint8_t>(step.Value & EW_CONTROL_MASK));
      break;
    case WireStep::Kind::Data:
      Put(EW_DATA);
      Put(static_cast<std::uint8_t>(step.Value));
      break;
    case WireStep::Kind::Hold:
      // The low byte goes first: a hold of 300 (0x012C) is sent as 0x2C, then 0x01.
      Put(EW_HOLD);
      Put(static_cast<std::uint8_t>(step.Value & kByteMask));
      Put(static_cast<std::uint8_t>(step.Value >> kByteBits));
      break;
    case WireStep::Kind::Mark:
      Put(EW_MARK);
      Put(static_cast<std::uint8_t>(step.Value));
      break;
  }
}

// Stops at the first unknown command or one cut short, and returns the steps of the whole commands
// before it; `made` keeps a command's steps apart until all its bytes are read.
std::vector<WireStep> DecodeWire(const std::vector<std::uint8_t>& bytes) {
  std::vector<WireStep> steps;
  std::size_t at = 0;
  bool broken = false;
  const auto next = [&]() -> std::uint8_t {
    if (at >= bytes.size() || (bytes[at] == EW_ESCAPE && at + 1 >= bytes.size())) {
      broken = true;
      return 0;
    }
    std::uint8_t byte = bytes[at++];
    if (byte == EW_ESCAPE) {
      byte = bytes[at++] ^ EW_ESCAPE_FLIP;
    }
    return byte;
  };
  // The template and its last values outlive each command, so that a play can fill in the slots it
  // does not carry.
  std::vector<WireStep> shape;
  std::vector<std::uint8_t> slots;
  while (at < bytes.size()) {
    const std::uint8_t command = next();
    std::vector<WireStep> made;
    if (broken) {
      break;
    }
    // Tested before the other commands because a play's low bits hold its mask, so its byte has no
    // single value.
    if ((command & EW_PLAY) != 0) {
      unsigned slot = 0;
      for (WireStep step : shape) {
        if (step.What == WireStep::Kind::Data) {
          if (slot >= EW_PLAY_MASKED_SLOTS || (command & (1U << slot)) != 0) {
            slots[slot] = next();
          }
          step.Value = slots[slot];
          ++slot;
        }
        made.push_back(step);
      }
    } else if (command <= EW_CONTROL_MASK) {
      made.push_back({WireStep::Kind::Control, command});
    } else if (command == EW_DATA) {
      made.push_back({WireStep::Kind::Data, next()});
    } else if (command == EW_HOLD) {
      const std::uint8_t low = next();
      made.push_back({WireStep::Kind::Hold, static_cast<std::uint16_t>(low | next() << kByteBits)});
    } else if (command == EW_MARK) {
      made.push_back({WireStep::Kind::Mark, next()});
    } else if (command == EW_DEFINE) {
      const std::uint8_t length = next();
      shape.clear();
      slots.clear();
      for (unsigned i = 0; i < length && !broken; ++i) {
        const std::uint8_t op = next();
        if (op == EW_DATA) {
          shape.push_back({WireStep::Kind::Data, 0});
          slots.push_back(0);
        } else if (op == EW_HOLD) {
          const std::uint8_t low = next();
          shape.push_back({WireStep::Kind::Hold, static_cast<std::uint16_t>(low | next() << kByteBits)});
        } else {
          shape.push_back({WireStep::Kind::Control, op});
        }
      }
    } else {
      break;
    }
    if (broken) {
      break;
    }
    steps.insert(steps.end(), made.begin(), made.end());
  }
  return steps;
}

}  // namespace emuload::port
