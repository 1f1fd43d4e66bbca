/*
 * Builds the intro's program image in the virtual machine's memory and starts it. Loading works
 * out the segment layout from the load address, zeroes the image, resets the subsystems, then
 * copies the stored assets to their places and binds the advert and sound code to their segments.
 * The layout stays in one shared Image that the rest of the intro reads through image().
 */
#include "intro/image.h"

#include <algorithm>
#include <cstring>

#include "advert/advert_scene.h"
#include "advert/advert_state.h"
#include "assets/advert.h"
#include "assets/end_screen.h"
#include "assets/images.h"
#include "assets/objects.h"
#include "assets/palettes.h"
#include "effects/state.h"
#include "intro/intro_main.h"
#include "intro/timeline.h"
#include "sound/state.h"

namespace intro {

namespace {

Image the_image;

constexpr char MUSIC_FILE_NAME[] = "KALVOR.MOD";

// The copy does not wrap at 64 KiB, so offset plus count must stay inside the segment's own
// paragraphs.
void put(uint8_t* segment_base, uint16_t offset, const uint8_t* bytes, size_t count) {
  std::memcpy(segment_base + offset, bytes, count);
}

}  // namespace

// Segments follow each other without gaps, each starting where the one before ends. The PSP takes
// 256 bytes, 0x10 paragraphs, so a PSP at 0x1000 puts the code at 0x1010.
Image layout(uint16_t psp) {
  Image m;
  m.psp = psp;
  m.code_segment = static_cast<uint16_t>(psp + 0x10);
  m.data_segment = static_cast<uint16_t>(m.code_segment + CODE_PARAGRAPHS);
  m.sound_segment = static_cast<uint16_t>(m.data_segment + DATA_PARAGRAPHS);
  m.frame_segment = static_cast<uint16_t>(m.sound_segment + SOUND_PARAGRAPHS);
  m.texture_segment = static_cast<uint16_t>(m.frame_segment + FRAME_PARAGRAPHS);
  m.advert_segment = static_cast<uint16_t>(m.texture_segment + TEXTURE_PARAGRAPHS);
  m.stack_segment = static_cast<uint16_t>(m.advert_segment + ADVERT_PARAGRAPHS);
  return m;
}

// Holds default values until the load callback has run, and is replaced at every load.
const Image& image() { return the_image; }

platform::ProgramImage program_image() {
  platform::ProgramImage program;
  program.paragraphs = image_paragraphs();
  program.load = [](uint8_t* image_base, uint16_t image_segment) {
    // A fresh program: every subsystem's variables take their start values again.
    the_image = layout(static_cast<uint16_t>(image_segment - 0x10));
    // Clearing has to come before the copies below, which it would otherwise wipe out; what no
    // copy covers stays zero.
    std::memset(image_base, 0, image_paragraphs() * 16u);
    reset_state();
    advert::reset_state();
    sound::reset_state();
    effects::reset_state();
    reset_timeline_state();
    assets::reset_object_faces();

    // Segments count 16-byte paragraphs, so the distance from the image's start is shifted left by
    // 4: 0x20 paragraphs further is 0x200 bytes.
    auto segment_base = [&](uint16_t segment) {
      return image_base + (static_cast<uint32_t>(segment - image_segment) << 4);
    };
    uint8_t* data = segment_base(the_image.data_segment);
    // sizeof counts the closing zero, so the name is stored zero-terminated.
    put(data, MUSIC_FILE_NAME_OFFSET, reinterpret_cast<const uint8_t*>(MUSIC_FILE_NAME),
        sizeof MUSIC_FILE_NAME);
    put(data, PALETTE_OBJECTS_OFFSET, assets::PALETTE_OBJECTS.data(), 768);
    put(data, PALETTE_TITLES_OFFSET, assets::PALETTE_TITLES.data(), 768);
    put(data, PALETTE_CUBE_OFFSET, assets::PALETTE_CUBE.data(), 768);
    put(data, PALETTE_FIRE_OFFSET, assets::PALETTE_FIRE.data(), 768);
    put(data, PALETTE_PORTRAIT_OFFSET, assets::PALETTE_PORTRAIT.data(), 768);
    put(data, ADVERT_PALETTE_OFFSET, assets::ADVERT_PALETTE.data(), 768);
    put(data, END_SCREEN_OFFSET, assets::END_SCREEN.data(), assets::END_SCREEN.size());
    // The Texture starts as the stored logo; the FrameBuffer and its tail start at zero.
    std::memcpy(segment_base(the_image.texture_segment), assets::TEXTURE_LOGO.data(),
                assets::TEXTURE_LOGO.size());
    advert::bind(the_image.advert_segment, the_image.advert_palette());
    sound::install(the_image.sound_segment);
  };
  return program;
}

int run(platform::Machine& machine) {
  return machine.exec(program_image(), [](platform::Regs& regs) { intro_main(regs); });
}

}  // namespace intro
