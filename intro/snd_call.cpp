/*
 * Swaps DS and ES for the length of a far call and restores them afterwards, so callers see
 * changes only in the other registers, where results come back.
 */
#include "intro/snd_call.h"

#include "intro/image.h"
#include "sound/state.h"

namespace intro {

void snd_call(uint8_t entry, platform::Regs& regs) {
  const uint16_t caller_ds = regs.ds;
  const uint16_t caller_es = regs.es;
  regs.ds = image().data_segment;   // a DS:DX argument points into the intro's data
  regs.es = image().sound_segment;
  // Slots are 4 bytes each: entry 13 lies 52 bytes into the table.
  const platform::FarPtr slot{static_cast<uint16_t>(sound::ENTRY_TABLE_OFFSET + 4 * entry),
                              image().sound_segment};
  platform::call_far(slot, regs);
  regs.ds = caller_ds;
  regs.es = caller_es;
}

MusicPosition snd_get_position() {
  platform::Regs regs;
  snd_call(sound::SND_GET_POSITION, regs);
  return {regs.al(), regs.bx};
}

}  // namespace intro
