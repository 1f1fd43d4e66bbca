// The sound system's data: one plain struct whose member initialisers are the values in force
// when the program starts. The foreground entries and the two interrupt handlers share it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace sound {

// Where the two interrupt handlers sit in the sound system's segment (after the entry table).
constexpr uint16_t TIMER_HANDLER_OFFSET = 0x160;
constexpr uint16_t CARD_HANDLER_OFFSET = 0x164;

enum PlayState : uint8_t { IDLE = 0, PRIMED = 1, PLAYING = 2, SONG_ENDED = 3, PAUSED = 4 };

constexpr uint8_t MODE_EFFECTS_OFF = 1;
constexpr uint8_t MODE_MUSIC_OFF = 2;

constexpr int MAX_CHANNELS = 8;
constexpr int SAMPLE_SLOTS = 31;
constexpr int ORDER_SLOTS = 128;
constexpr int EFFECT_SLOTS = 48;
constexpr int EMS_PAGES = 34;
constexpr uint32_t AMIGA_CLOCK_X256 = 916362240;  // 256 x 3579540
constexpr uint16_t RING_REGION_BYTES = 8192;
constexpr uint16_t OUTPUT_BUFFER_PARAGRAPHS = 1536;
constexpr uint8_t CHAIN_PERIOD = 56;

// One sample slot of the loaded module.
struct SampleInfo {
  uint32_t data = 0;        // linear address of the sample's first byte (paragraph aligned)
  uint16_t length = 0;      // bytes
  uint8_t volume = 0;       // 0-64 as stored
  uint8_t finetune = 0;     // row of PERIOD_TABLE, 0-15
  uint16_t loop_start = 0;  // bytes
  uint16_t loop_length = 0; // bytes
};

struct Module {
  bool loaded = false;                       // a load succeeded since the last release
  std::array<SampleInfo, SAMPLE_SLOTS> samples{};
  uint16_t sample_segment = 0;               // DOS block holding all sample data (0: none)
  uint16_t column_segment = 0;               // DOS block of the column store (0: none)
  uint16_t work_segment = 0;                 // DOS block of the one-pattern work area while loading
  uint16_t column_count = 0;                 // columns stored, 256 bytes each
  std::array<std::array<uint8_t, ORDER_SLOTS>, MAX_CHANNELS> column_maps{};
};

// Per-channel record: the sequencer's and the commands' fields, then the voice the mixer plays.
struct ChannelState {
  uint16_t note = 0;
  uint8_t command = 0;
  uint8_t parameter = 0;
  uint32_t sample_data = 0;   // linear address; 0 = no sample selected
  uint16_t sample_length = 0;
  uint8_t sample_number = 0;  // the last sample slot a cell selected (1-31); 0 = none yet
  uint16_t period = 0;
  uint8_t finetune = 0;
  uint8_t volume = 0;
  uint8_t porta_direction = 0;
  uint8_t porta_speed = 0;
  uint16_t porta_target = 0;
  uint8_t vibrato_command = 0;
  uint8_t vibrato_position = 0;
  uint8_t tremolo_command = 0;
  uint8_t tremolo_position = 0;
  uint8_t wave_control = 0;
  uint8_t glissando = 0;
  uint8_t offset_memory = 0;
  uint8_t loop_row = 0;
  uint8_t loop_count = 0;
  // mixer
  uint16_t step = 0;          // 8.8 sample bytes per output sample
  uint8_t fraction = 0;
  uint8_t output_volume = 0;
  uint32_t voice_data = 0;    // linear address; 0 = voice silent
  uint16_t position = 0;
  uint16_t loop_start = 0;
  uint16_t loop_end = 0;
  uint16_t end = 0;
};

struct EffectVoice {
  uint16_t frame = 0;         // ems_frame while playing; 0 = idle
  uint32_t position = 0;      // byte position in the effect store
  uint16_t step = 0;
  uint8_t fraction = 0;
  uint16_t remaining = 0;
};

// Card settings: the configuration file may change them; the rest of the system reads them.
struct SoundSettings {
  uint8_t music_system = 2;          // 1: stereo card with mixer; else mono
  uint8_t system_compatibility = 0;  // 0: RTC drives playback; 1: PIT channel 0
  uint16_t mixer_index_port = 0x224;
  uint16_t mixer_data_port = 0x225;
  uint16_t dsp_reset_port = 0x226;
  uint16_t dsp_read_port = 0x22A;
  uint16_t dsp_write_port = 0x22C;
  uint16_t dsp_status_port = 0x22E;
  uint8_t irq_number = 5;
  uint8_t dma_channel = 1;
};

struct SoundState {
  // --- global settings and the host-visible state
  uint8_t play_state = IDLE;
  uint8_t music_mode = 0;
  uint8_t stereo_output = 0;
  uint16_t mix_rate = 22222;
  uint8_t master_volume = 255;
  uint8_t music_volume = 255;
  uint8_t effect_volume = 255;
  uint8_t music_gain = 255;
  uint8_t effect_gain = 255;
  uint16_t channel_count = 4;
  uint8_t song_length = 0;
  uint8_t restart_order = 0;

  // --- song state (MusicPosition is order/row)
  uint8_t speed = 6;
  uint8_t tick = 0;
  uint8_t tick_divisor = 20;
  uint8_t tick_countdown = 1;
  uint8_t order = 0;
  uint8_t row = 0;
  uint8_t pattern_delay = 0;
  uint8_t pattern_delay_request = 0;
  uint8_t loop_jump = 0;
  uint8_t next_row = 0;
  uint8_t jump_pending = 0;
  std::array<ChannelState, MAX_CHANNELS> channels{};

  Module module{};
  SoundSettings settings{};

  // --- card driver
  uint8_t time_constant = 211;
  uint8_t dma_page = 0;
  uint16_t dma_address = 0;
  uint16_t dma_segment = 0;            // OutputBuffer paragraph
  uint16_t ring_offset = 0;
  uint16_t volume_table_offset = 0x2000;

  // --- mixer geometry (derived at snd_start) and positions
  uint32_t step_dividend = AMIGA_CLOCK_X256 / 22222;
  uint16_t tick_bytes = 434;
  uint16_t lead_bytes = 1736;
  uint16_t ring_bytes = 6944;
  uint16_t write_pos = 0;
  uint16_t mix_end = 0;
  uint16_t output_stride = 2;

  // --- effect store in expanded memory
  uint16_t ems_frame = 0;
  uint16_t ems_handle = 0;
  uint16_t ems_fill = 0;
  uint16_t effect_count = 0;
  std::array<uint16_t, EFFECT_SLOTS> effect_start{};
  std::array<uint16_t, EFFECT_SLOTS> effect_length{};
  uint8_t effect_flags = 0;
  EffectVoice voice_a{};
  EffectVoice voice_b{};

  // --- interrupts: each pair is exchanged with the live values by swap_interrupts
  platform::FarPtr timer_vector{TIMER_HANDLER_OFFSET, 0};  // segment written by snd_init
  platform::FarPtr card_vector{CARD_HANDLER_OFFSET, 0};    // segment written by snd_init
  std::array<uint16_t, 2> rtc_setting{0x4006, 0x0106};
  std::array<uint16_t, 2> pit_divisor{1165, 0};
  uint8_t chain_countdown = CHAIN_PERIOD;

  // --- the buffered file reader shared by the module, effect and configuration readers
  uint16_t file_handle = 0;
  uint8_t read_index = 0;
  uint16_t read_count = 0;
  bool read_ended = false;

  // The sound system's own segment (its entry table sits at offset 100h) and the places of its
  // buffers inside it, in emulated memory where DOS reads and writes them.
  uint16_t segment = 0;
};

// The one instance. Tests start from a fresh one with reset_state().
SoundState& state();
void reset_state();

// Offsets inside the sound system's segment.
constexpr uint16_t ENTRY_TABLE_OFFSET = 0x100;     // 21 slots of 4 bytes
constexpr uint16_t READ_BUFFER_OFFSET = 0x200;     // 256 bytes: the block reader's buffer
constexpr uint16_t LINE_BUFFER_OFFSET = 0x200;     // the configuration reader shares it
constexpr uint16_t NAME_BUFFER_OFFSET = 0x300;     // 64 characters and a 0 (stand-alone player)
constexpr uint16_t STRINGS_OFFSET = 0x348;         // "SS.CFG", "SAMPLE1.SAM", messages: past the
                                                   // name's closing 0 at 300h + 64
constexpr uint16_t SOUND_STACK_TOP = 0x600;        // 256-byte stack of the stand-alone player
constexpr uint16_t SOUND_SEGMENT_PARAGRAPHS = 0x60;

// Put the 21 entries at segment:100h + 4n and remember the segment. Called by the program that
// links the sound system in (the intro's loader, or the stand-alone player's) before any entry.
void install(uint16_t segment);

// The entry numbers.
enum Entry : uint8_t {
  SND_STANDALONE_MAIN = 0,
  SND_INIT = 1,
  SND_LOAD_MODULE = 2,
  SND_START = 3,
  SND_STOP = 4,
  SND_RELEASE = 5,
  SND_LOAD_EFFECT = 6,
  SND_PLAY_EFFECT = 7,
  SND_FREE_EFFECTS = 8,
  SND_SET_MIX_RATE = 9,
  SND_GET_VOLUME = 10,
  SND_SET_VOLUME = 11,
  SND_SET_RESTART = 12,
  SND_GET_POSITION = 13,
  SND_SET_POSITION = 14,
  SND_GET_MODE = 15,
  SND_SET_MODE = 16,
  SND_MUTE = 17,
  SND_RESET_CARD = 19,  // 18, 19 and 20 are one operation
};
constexpr int ENTRY_COUNT = 21;

}  // namespace sound
