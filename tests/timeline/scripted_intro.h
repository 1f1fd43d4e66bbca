// Scenes run inside a freshly loaded intro on a virtual PC, in mode 13h with the effects bound
// as the start-up binds them, and with the music position played from a script: the script
// gives the position of each reading, and every reading is noted for the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "effects/state.h"
#include "intro/image.h"
#include "platform/machine.h"

struct Script {
  // The position of reading n (from 0).
  std::function<effects::Position(size_t n)> position;
  // Called at each reading, before it returns: what the scene has done so far.
  std::function<void(size_t n)> on_reading = [](size_t) {};
  size_t readings = 0;
};

inline Script* current_script = nullptr;

inline effects::Position scripted_position() {
  Script& s = *current_script;
  const size_t n = s.readings++;
  s.on_reading(n);
  return s.position(n);
}

// Positions from a list, one per reading; the last one repeats.
inline std::function<effects::Position(size_t)> positions(std::vector<effects::Position> list) {
  return [list](size_t n) { return list[std::min(n, list.size() - 1)]; };
}

class ScriptedIntro : public ::testing::Test {
 protected:
  // Runs `scene` as the timeline would, after the start-up's video and effects set-up.
  void run(Script& script, const std::function<void()>& scene) {
    current_script = &script;
    platform::Machine machine;
    machine.exec(intro::program_image(), [&](platform::Regs&) {
      platform::Regs mode;
      mode.ax = 0x0013;
      platform::int86(0x10, mode);
      effects::state().shade_mode = 1;
      effects::bind(platform::mem(intro::image().frame_segment, 0),
                    platform::mem(platform::VGA_SEGMENT, 0),
                    platform::mem(intro::image().texture_segment, 0));
      effects::set_position_source(scripted_position);
      scene();
      frame.assign(effects::state().frame, effects::state().frame + 64000);
      screen.assign(effects::state().screen, effects::state().screen + 64000);
    });
    current_script = nullptr;
  }
  std::vector<uint8_t> frame, screen;  // as the scene left them
};
