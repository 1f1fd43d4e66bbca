// The intro's load image: where its segments lie in the virtual PC's memory once DOS has loaded
// it. Everything that a DOS or BIOS service reads through a far pointer (the music file name, the
// palettes that int 10h loads, the end screen) and everything the hardware sees (the FrameBuffer
// copied to the screen, the sound system's buffers) lives here, in emulated memory.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace intro {

// Sizes in paragraphs of the image's parts, in the order they follow each other after the PSP.
constexpr uint16_t CODE_PARAGRAPHS = 0x2000;      // code and read-only stored data
constexpr uint16_t DATA_PARAGRAPHS = 0x300;       // the intro's own data segment
constexpr uint16_t SOUND_PARAGRAPHS = 0x60;       // the sound system's segment
constexpr uint16_t FRAME_PARAGRAPHS = 0xFB5;      // FrameBuffer: 64000 bytes and its zero tail
constexpr uint16_t TEXTURE_PARAGRAPHS = 0x1000;   // the 256x256 Texture of the rotozoomers
constexpr uint16_t ADVERT_PARAGRAPHS = 0x1100;    // the closing scene's texture and data
constexpr uint16_t STACK_PARAGRAPHS = 0x20;       // 500-byte stack, its top the image's last byte
constexpr uint16_t STACK_SIZE = 500;              // 1F4h

constexpr uint32_t FRAME_BYTES = 64000;
constexpr uint32_t FRAME_TAIL_BYTES = FRAME_PARAGRAPHS * 16u - FRAME_BYTES;  // 336 >= 321

// Offsets inside the data segment.
constexpr uint16_t MUSIC_FILE_NAME_OFFSET = 0x0000;
constexpr uint16_t PALETTE_OBJECTS_OFFSET = 0x0100;
constexpr uint16_t PALETTE_TITLES_OFFSET = PALETTE_OBJECTS_OFFSET + 768;
constexpr uint16_t PALETTE_CUBE_OFFSET = PALETTE_TITLES_OFFSET + 768;
constexpr uint16_t PALETTE_FIRE_OFFSET = PALETTE_CUBE_OFFSET + 768;
constexpr uint16_t PALETTE_PORTRAIT_OFFSET = PALETTE_FIRE_OFFSET + 768;
constexpr uint16_t ADVERT_PALETTE_OFFSET = PALETTE_PORTRAIT_OFFSET + 768;
constexpr uint16_t END_SCREEN_OFFSET = ADVERT_PALETTE_OFFSET + 768;  // 4000 bytes

struct Image {
  uint16_t psp = 0;
  uint16_t code_segment = 0;
  uint16_t data_segment = 0;
  uint16_t sound_segment = 0;
  uint16_t frame_segment = 0;
  uint16_t texture_segment = 0;
  uint16_t advert_segment = 0;
  uint16_t stack_segment = 0;

  platform::FarPtr data(uint16_t offset) const { return {offset, data_segment}; }
  platform::FarPtr palette_objects() const { return data(PALETTE_OBJECTS_OFFSET); }
  platform::FarPtr palette_titles() const { return data(PALETTE_TITLES_OFFSET); }
  platform::FarPtr palette_cube() const { return data(PALETTE_CUBE_OFFSET); }
  platform::FarPtr palette_fire() const { return data(PALETTE_FIRE_OFFSET); }
  platform::FarPtr palette_portrait() const { return data(PALETTE_PORTRAIT_OFFSET); }
  platform::FarPtr advert_palette() const { return data(ADVERT_PALETTE_OFFSET); }
};

// Segments of an image loaded with its first paragraph (after the PSP) at `image_segment`.
Image layout(uint16_t psp);
constexpr uint32_t image_paragraphs() {
  return CODE_PARAGRAPHS + DATA_PARAGRAPHS + SOUND_PARAGRAPHS + FRAME_PARAGRAPHS +
         TEXTURE_PARAGRAPHS + ADVERT_PARAGRAPHS + STACK_PARAGRAPHS;
}

// The image as the DOS loader takes it: sizes, and the copy of the stored data into place.
platform::ProgramImage program_image();

// The image of the running intro (valid from the start of intro_main).
const Image& image();

// Run the intro on a machine as DOS would: returns the exit code.
int run(platform::Machine& machine);

}  // namespace intro

static_assert(intro::END_SCREEN_OFFSET + 4000 <= intro::DATA_PARAGRAPHS * 16, "the data segment holds the end screen");
