#include "families.h"

#include <algorithm>
#include <cmath>

namespace conformance {

namespace {

using modfile::Cell;

constexpr size_t SIGNATURE_OFFSET = 1080;

uint16_t note(int index) { return modfile::period_of(index); }

// Sample 1: a looped square wave at finetune 0; 2: the same at finetune -7; 3: at +3, not looped,
// 1 KB; 4: quiet (volume 20).
modfile::Module base(int patterns) {
  modfile::Module m;
  m.restart = 127;
  std::vector<int8_t> square(256);
  for (size_t i = 0; i < square.size(); ++i) square[i] = static_cast<int8_t>((i / 32) % 2 ? 60 : -60);
  m.samples[0] = modfile::Sample{"square", square, 0, 64, 0, 256};
  m.samples[1] = modfile::Sample{"square -7", square, 9, 64, 0, 256};
  std::vector<int8_t> long_one(1024);
  for (size_t i = 0; i < long_one.size(); ++i) long_one[i] = static_cast<int8_t>(100 * std::sin(static_cast<double>(i) * 0.2));
  m.samples[2] = modfile::Sample{"sine +3", long_one, 3, 50, 0, 0};
  m.samples[3] = modfile::Sample{"quiet", square, 0, 20, 0, 256};
  m.patterns.resize(static_cast<size_t>(patterns));
  for (int p = 0; p < patterns; ++p) m.orders.push_back(static_cast<uint8_t>(p));
  return m;
}

void put(modfile::Module& m, int pattern, int row, int channel, Cell cell) {
  m.patterns[static_cast<size_t>(pattern)].rows[static_cast<size_t>(row)][static_cast<size_t>(channel)] = cell;
}

modfile::Module arpeggio() {
  modfile::Module m = base(1);
  put(m, 0, 0, 0, {1, note(12), 0x0, 0x37});
  put(m, 0, 1, 0, {0, 0, 0x0, 0x37});
  put(m, 0, 2, 0, {0, 0, 0x0, 0xC0});
  put(m, 0, 0, 1, {2, note(20), 0x0, 0x47});
  put(m, 0, 4, 1, {0, 0, 0x0, 0xF1});
  put(m, 0, 0, 2, {3, note(30), 0x0, 0x0C});
  put(m, 0, 8, 0, {1, note(33), 0x0, 0xFF});  // shifts past the third octave
  put(m, 0, 12, 0, {0, 0, 0x0, 0x00});
  return m;
}

modfile::Module slides() {
  modfile::Module m = base(1);
  put(m, 0, 0, 0, {1, note(12), 0x1, 0x04});
  put(m, 0, 1, 0, {0, 0, 0x1, 0x10});
  put(m, 0, 2, 0, {0, 0, 0x1, 0xFF});  // into the limit
  put(m, 0, 4, 0, {1, note(12), 0x2, 0x08});
  put(m, 0, 5, 0, {0, 0, 0x2, 0xFF});
  put(m, 0, 8, 0, {1, note(12), 0xE, 0x13});
  put(m, 0, 9, 0, {0, 0, 0xE, 0x2F});
  put(m, 0, 10, 0, {0, 0, 0xE, 0x1F});
  put(m, 0, 0, 1, {2, note(24), 0x1, 0x02});
  put(m, 0, 6, 1, {2, note(2), 0x2, 0x10});
  return m;
}

modfile::Module tone_portamento() {
  modfile::Module m = base(1);
  put(m, 0, 0, 0, {1, note(12), 0x0, 0x00});
  put(m, 0, 1, 0, {0, note(19), 0x3, 0x08});
  put(m, 0, 2, 0, {0, 0, 0x3, 0x00});  // remembered speed
  put(m, 0, 4, 0, {0, note(5), 0x3, 0x20});
  put(m, 0, 6, 0, {0, 0, 0x5, 0x02});
  put(m, 0, 8, 0, {0, 0, 0xE, 0x31});
  put(m, 0, 9, 0, {0, note(17), 0x3, 0x03});
  put(m, 0, 12, 0, {0, 0, 0xE, 0x30});
  put(m, 0, 0, 1, {2, note(12), 0x0, 0x00});
  put(m, 0, 2, 1, {0, note(24), 0x3, 0x10});  // a negative finetune's target
  put(m, 0, 0, 2, {3, note(10), 0x0, 0x00});
  put(m, 0, 1, 2, {0, 334, 0x3, 0x04});         // a target between two notes
  return m;
}

modfile::Module vibrato() {
  modfile::Module m = base(1);
  put(m, 0, 0, 0, {1, note(12), 0x4, 0x44});
  put(m, 0, 1, 0, {0, 0, 0x4, 0x00});
  put(m, 0, 2, 0, {0, 0, 0x4, 0x8F});
  put(m, 0, 3, 0, {0, 0, 0x6, 0x02});
  put(m, 0, 4, 0, {0, 0, 0xE, 0x41});
  put(m, 0, 5, 0, {0, 0, 0x4, 0x38});
  put(m, 0, 6, 0, {0, 0, 0xE, 0x42});
  put(m, 0, 7, 0, {0, 0, 0x4, 0x2C});
  put(m, 0, 8, 0, {0, 0, 0xE, 0x44});
  put(m, 0, 9, 0, {1, note(14), 0x4, 0x00});
  put(m, 0, 10, 0, {1, note(14), 0x4, 0x00});
  put(m, 0, 12, 0, {0, 0, 0x0, 0x00});  // the pitch a vibrato left stays until set again
  return m;
}

modfile::Module tremolo() {
  modfile::Module m = base(1);
  put(m, 0, 0, 0, {1, note(12), 0x7, 0x48});
  put(m, 0, 1, 0, {0, 0, 0x7, 0x00});
  put(m, 0, 2, 0, {0, 0, 0xE, 0x71});
  put(m, 0, 3, 0, {0, 0, 0x7, 0x6F});
  put(m, 0, 4, 0, {0, 0, 0xE, 0x72});
  put(m, 0, 5, 0, {0, 0, 0x7, 0x3A});
  put(m, 0, 0, 1, {4, note(12), 0x7, 0x2F});
  return m;
}

modfile::Module volume() {
  modfile::Module m = base(1);
  put(m, 0, 0, 0, {1, note(12), 0xC, 0x20});
  put(m, 0, 1, 0, {0, 0, 0xA, 0x04});
  put(m, 0, 2, 0, {0, 0, 0xA, 0x41});
  put(m, 0, 3, 0, {0, 0, 0xA, 0xF0});
  put(m, 0, 4, 0, {0, 0, 0xC, 0x50});
  put(m, 0, 5, 0, {0, 0, 0xE, 0xB5});
  put(m, 0, 6, 0, {0, 0, 0xE, 0xA3});
  put(m, 0, 7, 0, {4, 0, 0x0, 0x00});  // a sample without a note
  put(m, 0, 8, 0, {0, 0, 0xA, 0x0F});
  put(m, 0, 9, 0, {0, note(12), 0x0, 0x00});
  put(m, 0, 10, 0, {0, 0, 0xA, 0x00});
  return m;
}

modfile::Module sample_offset() {
  modfile::Module m = base(1);
  put(m, 0, 0, 0, {3, note(12), 0x9, 0x02});
  put(m, 0, 2, 0, {3, note(12), 0x9, 0x00});
  put(m, 0, 4, 0, {3, note(12), 0x9, 0x08});  // past the end
  put(m, 0, 6, 0, {0, 0, 0x9, 0x01});
  return m;
}

modfile::Module jumps() {
  modfile::Module m = base(4);
  m.orders = {0, 1, 2, 3, 1};
  put(m, 0, 0, 0, {1, note(12), 0, 0});
  put(m, 0, 3, 1, {0, 0, 0xD, 0x15});
  put(m, 1, 15, 0, {1, note(14), 0, 0});
  put(m, 1, 16, 2, {0, 0, 0xD, 0x64});
  put(m, 2, 0, 0, {1, note(16), 0, 0});
  put(m, 2, 2, 3, {0, 0, 0xB, 0x03});
  // A jump on channel 0: the channels after it read this row of the order before its target.
  put(m, 2, 1, 0, {0, 0, 0xB, 0x04});
  put(m, 2, 1, 1, {1, note(20), 0, 0});
  put(m, 3, 1, 1, {4, note(22), 0, 0});
  put(m, 3, 1, 0, {0, 0, 0xD, 0x02});
  put(m, 1, 2, 1, {0, 0, 0xD, 0x00});
  return m;
}

modfile::Module loops_and_delays() {
  modfile::Module m = base(1);
  put(m, 0, 0, 0, {1, note(12), 0, 0});
  put(m, 0, 2, 0, {0, 0, 0xE, 0x60});
  put(m, 0, 3, 1, {1, note(14), 0xA, 0x02});
  put(m, 0, 5, 0, {0, 0, 0xE, 0x62});
  put(m, 0, 8, 2, {1, note(16), 0xE, 0xE2});
  put(m, 0, 8, 1, {0, 0, 0xA, 0x01});
  put(m, 0, 12, 3, {0, 0, 0xE, 0xE1});
  put(m, 0, 12, 2, {0, 0, 0x1, 0x02});
  put(m, 0, 16, 0, {0, 0, 0xE, 0x60});
  put(m, 0, 18, 0, {0, 0, 0xE, 0x61});
  return m;
}

modfile::Module cut_delay_retrigger() {
  modfile::Module m = base(1);
  put(m, 0, 0, 0, {1, note(12), 0xE, 0xC3});
  put(m, 0, 1, 0, {1, note(12), 0xE, 0xC0});
  put(m, 0, 2, 0, {1, note(12), 0xE, 0xC8});
  put(m, 0, 3, 0, {1, note(12), 0xE, 0xD2});
  put(m, 0, 4, 0, {2, note(17), 0xE, 0xD4});
  put(m, 0, 5, 0, {0, 0, 0xE, 0x93});
  put(m, 0, 6, 0, {1, note(19), 0xE, 0x92});
  put(m, 0, 7, 0, {0, note(12), 0xE, 0xD9});  // later than the row: never
  put(m, 0, 8, 0, {1, note(12), 0, 0});
  return m;
}

modfile::Module speed_tempo() {
  modfile::Module m = base(1);
  put(m, 0, 0, 0, {1, note(12), 0xF, 0x03});
  put(m, 0, 2, 0, {0, 0, 0xF, 0x01});
  put(m, 0, 4, 0, {0, 0, 0xF, 0x1F});
  put(m, 0, 5, 0, {0, 0, 0xF, 0x04});
  put(m, 0, 6, 0, {0, 0, 0xF, 0x20});
  put(m, 0, 8, 0, {0, 0, 0xF, 0xFF});
  put(m, 0, 10, 0, {0, 0, 0xF, 0x7D});
  put(m, 0, 11, 0, {0, 0, 0xF, 0x00});
  put(m, 0, 12, 1, {1, note(14), 0xF, 0x06});
  return m;
}

modfile::Module finetune() {
  modfile::Module m = base(1);
  put(m, 0, 0, 0, {1, note(12), 0xE, 0x5F});
  put(m, 0, 1, 0, {1, note(12), 0xE, 0x58});
  put(m, 0, 2, 0, {1, note(12), 0xE, 0x57});
  put(m, 0, 3, 0, {1, note(12), 0, 0});
  put(m, 0, 0, 1, {2, note(0), 0, 0});
  put(m, 0, 1, 1, {2, note(35), 0, 0});
  put(m, 0, 2, 1, {3, note(18), 0, 0});
  return m;
}

// Sample 5: 70,000 bytes, more than the 16-bit length keeps, played at the lowest note so that
// its kept 4,464 bytes end a second in; sample 1 on channel 1 must still play its own data.
modfile::Module long_sample() {
  modfile::Module m = base(1);
  std::vector<int8_t> ramp(70000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int8_t>((i / 8) % 200 - 100);
  m.samples[4] = modfile::Sample{"70000 bytes", ramp, 0, 64, 0, 0};
  put(m, 0, 0, 0, {5, note(0), 0, 0});
  put(m, 0, 0, 1, {1, note(12), 0, 0});
  return m;
}

// A sample number without a note while a voice plays: the voice keeps its data and takes the new
// sample's volume and loop points only.
modfile::Module sample_swap() {
  modfile::Module m = base(1);
  put(m, 0, 0, 0, {3, note(12), 0, 0});
  put(m, 0, 2, 0, {1, 0, 0, 0});
  put(m, 0, 8, 0, {4, 0, 0, 0});
  put(m, 0, 0, 1, {1, note(12), 0, 0});
  put(m, 0, 4, 1, {3, 0, 0, 0});
  return m;
}

// One pattern at 32 BPM (F20), then one at 255 BPM (FFF): the tempo formula's rounding at its ends.
modfile::Module slow_and_fast_tempo() {
  modfile::Module m = base(2);
  put(m, 0, 0, 0, {1, note(12), 0xF, 0x20});
  put(m, 1, 0, 0, {1, note(14), 0xF, 0xFF});
  return m;
}

// Eight channels of cells (channel c plays note 12 + c from row 4c on), as 8CHN stores them.
modfile::Module eight_channels(const std::string& signature) {
  modfile::Module m = base(1);
  m.signature = signature;
  for (int c = 0; c < 8; ++c) put(m, 0, 4 * c, c, {1, note(12 + c), 0, 0});
  return m;
}

// The same eight channels in Startrekker's FLT8 layout: each pattern is two 4-channel patterns
// (channels 0-3, then 4-7), and the order table counts in those halves.
std::vector<uint8_t> flt8_in_halves() {
  const modfile::Module eight = eight_channels("8CHN");
  modfile::Module halves = base(2);
  halves.signature = "M.K.";
  halves.orders = {0};
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < 4; ++c) {
      halves.patterns[0].rows[static_cast<size_t>(r)][static_cast<size_t>(c)] =
          eight.patterns[0].rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
      halves.patterns[1].rows[static_cast<size_t>(r)][static_cast<size_t>(c)] =
          eight.patterns[0].rows[static_cast<size_t>(r)][static_cast<size_t>(c + 4)];
    }
  }
  std::vector<uint8_t> bytes = modfile::write(halves);
  std::copy_n("FLT8", 4, bytes.begin() + SIGNATURE_OFFSET);
  return bytes;
}

// Thirty-three 8-channel patterns whose columns all differ: 264 columns, past the 256 that the
// column store's 64 KB of conventional memory holds (a 4-channel module needs 65 such patterns).
modfile::Module eight_channels_many_patterns() {
  modfile::Module m = base(33);
  m.signature = "8CHN";
  for (int p = 0; p < 33; ++p) {
    for (int c = 0; c < 8; ++c) put(m, p, 0, c, {1, note(12), 0xC, static_cast<uint8_t>(p)});
    put(m, p, 1 + p, 0, {1, note(12 + p % 20), 0, 0});
    for (int c = 1; c < 8; ++c) put(m, p, 1 + p, c, {0, 0, 0xC, static_cast<uint8_t>(c)});
  }
  return m;
}

// Eight channels of cells under a four-channel tag.
std::vector<uint8_t> eight_tagged_mk() {
  std::vector<uint8_t> bytes = modfile::write(eight_channels("8CHN"));
  std::copy_n("M.K.", 4, bytes.begin() + SIGNATURE_OFFSET);
  return bytes;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> families() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (auto& [name, module] : std::vector<std::pair<std::string, modfile::Module>>{
           {"arpeggio", arpeggio()},
           {"slides", slides()},
           {"tone_portamento", tone_portamento()},
           {"vibrato", vibrato()},
           {"tremolo", tremolo()},
           {"volume", volume()},
           {"sample_offset", sample_offset()},
           {"jumps", jumps()},
           {"loops_and_delays", loops_and_delays()},
           {"cut_delay_retrigger", cut_delay_retrigger()},
           {"speed_tempo", speed_tempo()},
           {"finetune", finetune()},
           {"long_sample", long_sample()},
           {"sample_swap", sample_swap()},
           {"slow_and_fast_tempo", slow_and_fast_tempo()},
           {"eight_channels", eight_channels("8CHN")},
           {"eight_channels_many_patterns", eight_channels_many_patterns()},
       }) {
    files.emplace_back(name, modfile::write(module));
  }
  files.emplace_back("eight_tagged_mk", eight_tagged_mk());
  files.emplace_back("flt8_in_halves", flt8_in_halves());
  return files;
}

}  // namespace conformance
