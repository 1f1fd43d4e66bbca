/*
 * Passes a requested order to the sound system in AL, once, and keeps it pending while a pattern
 * delay runs.
 */
#include "apps/order_jump.h"

#include "sound/program.h"
#include "sound/state.h"

namespace apps {

std::optional<int> OrderJump::apply() {
  if (!pending_ || sound::state().pattern_delay != 0) return std::nullopt;
  platform::Regs regs;
  regs.set_al(static_cast<uint8_t>(*pending_));
  sound::call_entry(sound::SND_SET_POSITION, regs);
  const int order = *pending_;
  pending_.reset();
  return order;
}

}  // namespace apps
