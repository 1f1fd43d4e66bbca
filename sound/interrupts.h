// The two interrupt handlers of playback and the one routine that installs and removes them.
#pragma once

#include "platform/machine.h"

namespace sound {

// First call installs (timer at 1024 Hz from the RTC or the PIT, the card's line unmasked, both
// vectors on the handlers), the next removes, and so on: it only exchanges saved and live
// values. Returns with interrupts enabled.
void swap_interrupts();

// Interrupt entries: timer_handler sits on vector 70h (RTC) or 08h (PIT), card_irq_handler on
// 8 + irq_number. Their far addresses are the sound segment at TIMER_HANDLER_OFFSET and
// CARD_HANDLER_OFFSET (install() places them there).
void timer_handler(platform::Regs& regs);
void card_irq_handler(platform::Regs& regs);

}  // namespace sound
