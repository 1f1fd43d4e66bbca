// The slim timeline the window shows over the bottom of the picture while the mouse moves or a
// key is pressed: a track over the whole run with a tick at each scene start, the part played
// in amber and a white block where the run is, and above it one line of text in the console
// font: the scene, the time played and the whole length, the music position, "paused".
// Drawn into RGBA pixels here, so the window only has to blend them over the picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/seek_point.h"
#include "platform/machine.h"

namespace platform::host {

struct TimelineMark {
  Time time = 0;
  std::string label;
};

// The run's scene starts and its length, from a run made before.
struct Timeline {
  std::vector<TimelineMark> marks;
  Time length = 0;

  // The label of the scene playing at `t` ("start" before the first).
  std::string scene_at(Time t) const;
  // The scene start after `t`, and the one to go back to from `t`: the start of the scene
  // playing, or of the one before when that began less than `grace` ago.
  const TimelineMark* next_after(Time t) const;
  const TimelineMark* previous_before(Time t, Time grace) const;
};

struct TimelineState {
  Time now = 0;
  MusicPosition position;
  bool paused = false;
};

// Bar height for a picture of `picture_height` pixels: one text line and the track, in whole
// multiples of the font's pixels.
int timeline_bar_height(int picture_height);

// The bar, `width` x `height` pixels, 4 bytes each (red, green, blue, alpha).
void draw_timeline_bar(const Timeline& timeline, const TimelineState& state, int width, int height,
                       std::vector<uint8_t>& rgba);

// Where a click `x` pixels into the bar seeks: a scene start when the click is on its tick
// (within a few pixels), else the time under it.
SeekPoint timeline_point_at(const Timeline& timeline, int x, int width, int height);

// The host's seek keys: Right goes to the next scene start (none after the last), Left to the
// start of the scene playing, or of the one before within its first two seconds (the start of
// the run before the first scene), Home to the start.
enum class SeekKey { Next, Previous, Home };
constexpr Time PREVIOUS_SCENE_GRACE = 2 * PS_PER_SECOND;

// A point a key or a click goes to, with its machine time as the timeline has it: keys pressed
// before the point is shown count from there.
struct TimelineTarget {
  SeekPoint point;
  Time time = 0;
};

std::optional<TimelineTarget> key_target(const Timeline& timeline, SeekKey key, Time from);
TimelineTarget click_target(const Timeline& timeline, int x, int width, int height);

// Machine time as the bar shows it: minutes, seconds and tenths ("2:47.0").
std::string timeline_clock(Time t);

}  // namespace platform::host
