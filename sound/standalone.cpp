/*
 * Plays a module as a DOS program of its own: it takes the file name from the command tail,
 * shrinks its memory, sets rate and volume, loads module and effect, starts playback and answers
 * keys until Escape. Arguments and results travel in a platform::Regs, with carry marking failure.
 * A module that fails to load or start ends the program after a message, while a failed effect
 * load only prints one.
 */
#include "sound/standalone.h"

#include "sound/config.h"
#include "sound/effects.h"
#include "sound/entries.h"
#include "sound/loader.h"
#include "sound/playback.h"
#include "sound/state.h"

namespace sound {

namespace {
constexpr uint16_t COMMAND_TAIL_OFFSET = 0x82;  // after the space that follows the program's name
constexpr uint8_t KEY_ESCAPE = 0x1B;

[[noreturn]] void exit_to_dos() {
  platform::Regs regs;
  regs.ax = 0x4C00;
  platform::int86(0x21, regs);
  throw platform::ProgramExit{};  // DOS does not come back from 4Ch
}

// Function 09h prints from DS:DX up to a '$', so the stored text has to end in one.
void print(const StoredText& text) {
  platform::Regs regs;
  regs.set_ah(0x09);
  regs.ds = state().segment;
  regs.dx = text.offset;
  platform::int86(0x21, regs);
}

// The first word of the command tail, at most FILE_NAME_MAX characters, zero-terminated in the name
// buffer. Its length.
uint16_t copy_file_name(uint16_t psp) {
  const uint8_t* tail = platform::mem(psp, COMMAND_TAIL_OFFSET);
  uint8_t* name = platform::mem(state().segment, NAME_BUFFER_OFFSET);
  uint16_t length = 0;
  // DOS closes the tail with a carriage return. The limit keeps the closing zero at index 64 at
  // most, which is 340h, below the strings at 348h.
  while (length < FILE_NAME_MAX && tail[length] != 0 && tail[length] != ' ' && tail[length] != '\r') {
    name[length] = tail[length];
    ++length;
  }
  name[length] = 0;
  return length;
}

// DOS can give a starting program all free memory, so this has to come before the loaders ask for
// blocks.
void shrink_program_memory(uint16_t block_start, uint16_t block_end) {
  platform::Regs regs;
  regs.set_ah(0x4A);
  regs.es = block_start;
  regs.bx = static_cast<uint16_t>(block_end - block_start);
  platform::int86(0x21, regs);
}

uint8_t wait_for_key() {
  platform::Regs regs;
  regs.set_ah(0x00);
  platform::int86(0x16, regs);
  return regs.al();
}

void step_master_volume(int delta) {
  platform::Regs regs;
  snd_get_volume(regs);
  regs.set_al(static_cast<uint8_t>(regs.al() + delta));
  snd_set_volume(regs);
}

void key_loop() {
  for (;;) {
    platform::Regs regs;
    switch (wait_for_key()) {
      case KEY_ESCAPE: return;
      case '+': step_master_volume(+1); break;
      case '-': step_master_volume(-1); break;
      case '9':
        regs.set_al(0);
        snd_set_restart(regs);
        break;
      // Steps through the four combinations of MODE_EFFECTS_OFF (1) and MODE_MUSIC_OFF (2), then
      // from 3 back to 0.
      case '0': state().music_mode = static_cast<uint8_t>((state().music_mode + 1) & 3); break;
      case '1':
        regs.bx = 0;
        regs.cx = STANDALONE_EFFECT_RATE;
        snd_play_effect(regs);
        break;
      default: break;
    }
  }
}
}  // namespace

void snd_standalone_main(platform::Regs& entry_regs) {
  const uint16_t block_start = entry_regs.ds;  // the PSP
  // 600h >> 4 is 60h; one more paragraph makes 61h, so 1552 bytes are kept from the PSP on.
  const auto block_end = static_cast<uint16_t>(block_start + (SOUND_STACK_TOP >> 4) + 1);
  // Nothing is set up yet, so this exit needs no snd_release.
  if (copy_file_name(block_start) == 0) exit_to_dos();
  shrink_program_memory(block_start, block_end);

  platform::Regs regs;
  regs.ax = STANDALONE_RATE;
  snd_set_mix_rate(regs);
  regs.set_al(255);
  regs.bx = 0xFFFF;
  snd_set_volume(regs);
  snd_init(regs);

  const uint16_t segment = state().segment;
  regs = {};
  regs.ds = segment;
  regs.dx = NAME_BUFFER_OFFSET;
  snd_load_module(regs);
  if (regs.carry) {
    print(MOD_ERROR_TEXT);
    snd_release(regs);
    exit_to_dos();
  }
  regs = {};
  regs.ds = segment;
  regs.dx = EFFECT_FILE_NAME.offset;
  regs.cx = 0;
  snd_load_effect(regs);
  if (regs.carry) print(FX_ERROR_TEXT);
  snd_start(regs);
  if (regs.carry) {
    print(SB_ERROR_TEXT);
    snd_release(regs);
    exit_to_dos();
  }
  print(KEY_HELP_TEXT);
  key_loop();
  snd_stop(regs);
  snd_release(regs);
  exit_to_dos();
}

}  // namespace sound
