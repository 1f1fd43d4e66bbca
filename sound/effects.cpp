/*
 * Loads effect samples from files into expanded memory and starts them on one of two voices. A
 * load opens the file, sets up the store if there is none yet, converts the bytes on their way
 * through a four-page window and returns an id that is twice the effect's table index. Playing
 * looks the id up in the start and length tables and fills a voice. A voice whose frame is 0 is
 * idle, and an ems_frame of 0 means there is no store.
 */
#include "sound/effects.h"

#include <cstring>

#include "platform/arith.h"
#include "sound/file_reader.h"
#include "sound/state.h"

namespace sound {

namespace {
constexpr uint8_t EMS_VECTOR = 0x67;
constexpr uint16_t EMS_NAME_OFFSET = 0x0A;
constexpr char EMS_NAME[] = "EMMXXXX0";
constexpr uint8_t UNSIGNED_SAMPLES = 0x80;
constexpr uint8_t STEREO_TOGGLE = 0x01;

platform::Regs ems_call(platform::Regs regs) {
  platform::int86(EMS_VECTOR, regs);
  return regs;
}

platform::Regs ems_call(uint8_t function) {
  platform::Regs regs;
  regs.set_ah(function);
  return ems_call(regs);
}

// A DOS seek of the open file; the new position's low word.
uint16_t seek(uint8_t origin) {
  platform::Regs regs;
  regs.ax = static_cast<uint16_t>(0x4200 | origin);
  regs.bx = state().file_handle;
  platform::int86(0x21, regs);
  return regs.ax;
}

bool manager_present() {
  const platform::FarPtr vector = platform::machine().vector(EMS_VECTOR);
  // The manager is a device driver whose header starts its segment, with the device name at 0Ah,
  // so only the segment of the vector matters here.
  return std::memcmp(platform::mem(vector.segment, EMS_NAME_OFFSET), EMS_NAME, 8) == 0;
}

// The store's pages under one handle. True (carry) when there is no manager or too little
// expanded memory; the store then stays absent.
bool set_up_store() {
  SoundState& s = state();
  if (!manager_present()) return true;
  const platform::Regs counts = ems_call(0x42);
  if (counts.ah() != 0 || counts.bx < EMS_PAGES) return true;
  const platform::Regs frame = ems_call(0x41);
  platform::Regs allocate;
  allocate.set_ah(0x43);
  allocate.bx = EMS_PAGES;
  allocate = ems_call(allocate);
  if (allocate.ah() != 0) return true;  // the count allowed it, the manager did not
  // Recorded only after every check has passed: a refused set-up leaves ems_frame at 0, and the
  // next load tries again.
  s.ems_frame = frame.bx;
  s.ems_handle = allocate.dx;
  s.ems_fill = 0;
  s.effect_count = 0;
  return false;
}

// The file's byte as the store keeps it: signed, halved, scaled by the effect gain.
uint8_t stored_sample(uint8_t file_byte, uint8_t flags, uint8_t effect_gain) {
  if (flags & UNSIGNED_SAMPLES) file_byte ^= 0x80;
  const int half = platform::as_signed(file_byte) >> 1;  // arithmetic
  // half lies in -64 to 63, so the product fits 16 bits. With gain 127 a signed byte of 100
  // becomes 50, then 50 * 128 = 6400, whose high byte is 25.
  const auto product = static_cast<int16_t>(half * (effect_gain + 1));
  return static_cast<uint8_t>(static_cast<uint16_t>(product) >> 8);
}

void copy_into_store(uint16_t start_paragraph, uint16_t length) {
  SoundState& s = state();
  uint32_t position = uint32_t{start_paragraph} * 16;
  EmsWindow window{};
  for (uint16_t w = 0; w < length / 2; ++w) {
    // The offset wraps to 0 at the end of the 64 KB frame, and position is then on a page
    // boundary. Starting at 16000, 49536 bytes fit before the pages from position 65536 are
    // mapped.
    if (w == 0 || window.offset == 0) window = ems_map_window(position);
    uint16_t word = 0;
    if (read_word(word)) break;
    uint8_t* at = platform::mem(window.segment, window.offset);
    at[0] = stored_sample(static_cast<uint8_t>(word), s.effect_flags, s.effect_gain);
    at[1] = stored_sample(static_cast<uint8_t>(word >> 8), s.effect_flags, s.effect_gain);
    window.offset = static_cast<uint16_t>(window.offset + 2);
    position += 2;
  }
}
}  // namespace

EmsWindow ems_map_window(uint32_t position) {
  const SoundState& s = state();
  // Pages are 16 KB: position 40000 lies in page 2 at offset 7232, and the windows show pages 2 to
  // 5.
  const auto first_page = static_cast<uint16_t>(position >> 14);
  for (uint8_t physical = 0; physical < 4; ++physical) {
    platform::Regs regs;
    regs.set_ah(0x44);
    regs.set_al(physical);
    regs.bx = static_cast<uint16_t>(first_page + physical);
    regs.dx = s.ems_handle;
    ems_call(regs);
  }
  return {s.ems_frame, static_cast<uint16_t>(position & 0x3FFF)};
}

void ems_save_map() {
  platform::Regs regs;
  regs.set_ah(0x47);
  regs.dx = state().ems_handle;
  ems_call(regs);
}

void ems_restore_map() {
  platform::Regs regs;
  regs.set_ah(0x48);
  regs.dx = state().ems_handle;
  ems_call(regs);
}

void snd_load_effect(platform::Regs& regs) {
  SoundState& s = state();
  uint16_t dos_error = 0;
  if (open_for_reading(regs.ds, regs.dx, 0x00, dos_error)) {
    regs.ax = dos_error;
    regs.carry = true;
    return;
  }
  // The copy works in words, so an odd last byte is dropped.
  const auto length = static_cast<uint16_t>(seek(2) & 0xFFFE);
  seek(0);
  // This also clears the stereo toggle, so the next stereo effect prefers voice A.
  s.effect_flags = static_cast<uint8_t>(regs.cl() & UNSIGNED_SAMPLES);
  reset_reader();
  const auto paragraphs = static_cast<uint16_t>((length >> 4) + 1);
  // Comes before the limits are tested, because a new store resets ems_fill and effect_count.
  const bool no_store = s.ems_frame == 0 && set_up_store();
  // The tables hold EFFECT_SLOTS effects and the store EMS_PAGES pages: a load past either fails.
  if (no_store || s.effect_count / 2 >= EFFECT_SLOTS ||
      uint32_t{s.ems_fill} + paragraphs > EFFECT_STORE_PARAGRAPHS) {
    close_file();
    regs.carry = true;
    return;
  }
  const uint16_t n = s.effect_count / 2;
  s.effect_start[n] = s.ems_fill;
  s.effect_length[n] = length;
  s.effect_count = static_cast<uint16_t>(s.effect_count + 2);
  s.ems_fill = static_cast<uint16_t>(s.ems_fill + paragraphs);
  copy_into_store(s.effect_start[n], length);
  close_file();
  regs.ax = static_cast<uint16_t>(2 * n);
  regs.carry = false;
}

void snd_play_effect(platform::Regs& regs) {
  SoundState& s = state();
  if (s.music_mode & MODE_EFFECTS_OFF) return;
  if (s.ems_frame == 0) return;
  // The ratio of the rates in 256ths: 11000 at a mix rate of 22000 gives 128. A rate too low for a
  // step of 1 starts nothing.
  const auto step = static_cast<uint16_t>((uint32_t{regs.cx} * 256) / s.mix_rate);
  if (step == 0) return;
  // An id that names no loaded effect would read past the tables: such a request is dropped.
  const uint16_t slot = static_cast<uint16_t>(regs.bx / 2);
  if (slot >= s.effect_count / 2) return;
  EffectVoice* voice = &s.voice_a;
  if (s.stereo_output == 1) {
    // Successive stereo effects alternate their preferred voice; the other serves only when the
    // preferred one is busy and it is idle. With both busy, the preferred voice's effect is cut
    // off.
    s.effect_flags ^= STEREO_TOGGLE;
    EffectVoice& preferred = (s.effect_flags & STEREO_TOGGLE) ? s.voice_a : s.voice_b;
    EffectVoice& other = (s.effect_flags & STEREO_TOGGLE) ? s.voice_b : s.voice_a;
    if (preferred.frame == 0) {
      voice = &preferred;
    } else if (other.frame == 0) {
      voice = &other;
    } else {
      voice = &preferred;
    }
  }
  // The mixer runs from the timer interrupt and must not meet a new frame with an old position.
  platform::cli();
  voice->step = step;
  voice->frame = s.ems_frame;
  voice->position = uint32_t{s.effect_start[slot]} * 16;
  voice->remaining = s.effect_length[slot];
  voice->fraction = 0;
  platform::sti();
}

void snd_free_effects(platform::Regs& regs) {
  (void)regs;
  SoundState& s = state();
  // The voices are stopped before their pages go back to the manager.
  s.voice_a.frame = 0;
  s.voice_b.frame = 0;
  if (s.ems_frame != 0) {
    platform::Regs release;
    release.set_ah(0x45);
    release.dx = s.ems_handle;
    ems_call(release);
    s.ems_frame = 0;
  }
}

}  // namespace sound
