/*
 * Paints a timeline bar into an RGBA buffer and turns clicks and seek keys into places to go to.
 * Drawing and click handling share one mapping between time and pixels, so a click lands on what
 * was painted only if both get the same width and height. All sizes are multiples of a unit
 * derived from the bar's height. The searches through the marks stop at the first one that is too
 * late, so the marks must be sorted by time.
 */
#include "platform/host/timeline_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/host/console_font.h"

namespace platform::host {

namespace {

struct Rgba {
  uint8_t r, g, b, a;
};
constexpr Rgba BACKGROUND{0, 0, 0, 168};
constexpr Rgba TRACK{96, 96, 96, 255};
constexpr Rgba PLAYED{232, 160, 32, 255};
constexpr Rgba TICK{200, 200, 200, 255};
constexpr Rgba HERE{255, 255, 255, 255};
constexpr Rgba TEXT{224, 224, 224, 255};
constexpr int BAR_UNITS = 36;        // the bar's height in font pixels: text line, track, padding
constexpr int PICTURE_PER_UNIT = 400;
constexpr int TICK_REACH_UNITS = 3;  // a click this close to a tick takes its scene start

// Undoes timeline_bar_height: a picture 1080 pixels high gives 36 * 2 = 72, and 72 / 36 is 2
// again. The minimum of 1 keeps shapes visible in a bar lower than 36 pixels.
int unit_for(int height) { return std::max(1, height / BAR_UNITS); }

class Canvas {
 public:
  Canvas(int w, int h, std::vector<uint8_t>& rgba) : w_(w), h_(h), rgba_(rgba) {
    // Resizes and clears the caller's buffer, so it can be reused from one drawing to the next.
    rgba_.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  }
  // Clips to the canvas, so callers may pass shapes that hang over an edge. Pixels are replaced,
  // alpha included, not blended: whatever is filled later covers what came before.
  void fill(int x, int y, int w, int h, Rgba c) {
    for (int yy = std::max(0, y); yy < std::min(h_, y + h); ++yy) {
      for (int xx = std::max(0, x); xx < std::min(w_, x + w); ++xx) {
        uint8_t* p = &rgba_[(static_cast<size_t>(yy) * w_ + xx) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
      }
    }
  }
  void text(int x, int y, int unit, const std::string& s, Rgba c) {
    for (unsigned char ch : s) {
      const Glyph& glyph = CONSOLE_FONT[ch];
      for (int row = 0; row < GLYPH_HEIGHT; ++row) {
        for (int col = 0; col < GLYPH_WIDTH; ++col) {
          // The top bit of a glyph row is its leftmost pixel.
          if (glyph[row] & (0x80 >> col)) fill(x + col * unit, y + row * unit, unit, unit, c);
        }
      }
      x += GLYPH_WIDTH * unit;
    }
  }

 private:
  int w_, h_;
  std::vector<uint8_t>& rgba_;
};

struct Track {
  int left, right;
  int x_of(Time t, Time length) const {
    if (length == 0) return left;
    const Time clamped = std::min(t, length);
    // In a bar 800 wide and 72 high the track runs from 16 to 784, so half the length falls at 16
    // + 384 = 400.
    return left + static_cast<int>(static_cast<double>(clamped) / static_cast<double>(length) * (right - left));
  }
};

Track track_for(int width, int height) {
  const int margin = 8 * unit_for(height);
  // A bar too narrow for both margins gets an empty track, not one with its right end before its
  // left.
  return {margin, std::max(margin, width - margin)};
}

std::string status_line(const Timeline& timeline, const TimelineState& state) {
  std::string line = timeline.scene_at(state.now) + "   " + timeline_clock(state.now) + " / " +
                     timeline_clock(timeline.length);
  // A negative order leaves the music position out of the line.
  if (state.position.order >= 0) {
    line += "   order " + std::to_string(state.position.order) + "  row " + std::to_string(state.position.row);
  }
  if (state.paused) line += "   paused";
  return line;
}

}  // namespace

std::string Timeline::scene_at(Time t) const {
  std::string label = "start";
  for (const TimelineMark& m : marks) {
    if (m.time > t) break;
    label = m.label;
  }
  return label;
}

const TimelineMark* Timeline::next_after(Time t) const {
  for (const TimelineMark& m : marks) {
    if (m.time > t) return &m;
  }
  return nullptr;
}

const TimelineMark* Timeline::previous_before(Time t, Time grace) const {
  const TimelineMark* found = nullptr;
  for (const TimelineMark& m : marks) {
    // With marks at 10 s and 30 s and a grace of 2 s, 31 s goes back to 10 s, while 32 s goes back
    // to 30 s.
    if (m.time + grace > t) break;
    found = &m;
  }
  return found;
}

int timeline_bar_height(int picture_height) {
  return BAR_UNITS * std::max(1, picture_height / PICTURE_PER_UNIT);
}

void draw_timeline_bar(const Timeline& timeline, const TimelineState& state, int width, int height,
                       std::vector<uint8_t>& rgba) {
  Canvas canvas(width, height, rgba);
  const int u = unit_for(height);
  const Track track = track_for(width, height);
  canvas.fill(0, 0, width, height, BACKGROUND);
  canvas.text(track.left, 3 * u, u, status_line(timeline, state), TEXT);
  const int track_y = 26 * u;
  const int here = track.x_of(state.now, timeline.length);
  canvas.fill(track.left, track_y, track.right - track.left, 2 * u, TRACK);
  canvas.fill(track.left, track_y, here - track.left, 2 * u, PLAYED);
  for (const TimelineMark& m : timeline.marks) canvas.fill(track.x_of(m.time, timeline.length), track_y - 3 * u, u, 8 * u, TICK);
  // Three units wide from one unit left of the position, and drawn last so that no tick hides it.
  canvas.fill(here - u, track_y - 5 * u, 3 * u, 12 * u, HERE);
}

SeekPoint timeline_point_at(const Timeline& timeline, int x, int width, int height) {
  const Track track = track_for(width, height);
  // At unit 2 the reach is 6 pixels: a tick at 400 takes clicks from 394 to 406.
  const int reach = TICK_REACH_UNITS * unit_for(height);
  for (const TimelineMark& m : timeline.marks) {
    if (std::abs(track.x_of(m.time, timeline.length) - x) <= reach) return SeekPoint::at_marker(m.label);
  }
  // Also keeps an empty track from reaching the division below.
  if (x <= track.left || track.right <= track.left) return SeekPoint{};
  // Clicks in the right margin count as the end of the run.
  const double fraction = std::min(1.0, static_cast<double>(x - track.left) / (track.right - track.left));
  return SeekPoint::at_time(static_cast<Time>(fraction * static_cast<double>(timeline.length)));
}

std::optional<TimelineTarget> key_target(const Timeline& timeline, SeekKey key, Time from) {
  const TimelineMark* mark = nullptr;
  switch (key) {
    case SeekKey::Home: break;
    case SeekKey::Next:
      mark = timeline.next_after(from);
      if (!mark) return std::nullopt;
      break;
    case SeekKey::Previous: mark = timeline.previous_before(from, PREVIOUS_SCENE_GRACE); break;
  }
  // No mark here means the start of the run: Home never looks for one, and Previous may find none
  // early on. Only Next can end without a target.
  if (!mark) return TimelineTarget{};
  return TimelineTarget{SeekPoint::at_marker(mark->label), mark->time};
}

TimelineTarget click_target(const Timeline& timeline, int x, int width, int height) {
  TimelineTarget target{timeline_point_at(timeline, x, width, height), 0};
  if (target.point.kind == SeekPoint::Kind::Time) target.time = target.point.time;
  // The point was made from a label alone, so the time is looked up in the marks.
  for (const TimelineMark& m : timeline.marks) {
    if (target.point.kind == SeekPoint::Kind::Marker && m.label == target.point.label) target.time = m.time;
  }
  return target;
}

std::string timeline_clock(Time t) {
  // Cuts off instead of rounding: 167.09 s is 1670 tenths, shown as 2:47.0. Minutes don't roll
  // over into hours.
  const uint64_t tenths = t / (PS_PER_SECOND / 10);
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u.%u", static_cast<unsigned>(tenths / 600),
                static_cast<unsigned>(tenths / 10 % 60), static_cast<unsigned>(tenths % 10));
  return text;
}

}  // namespace platform::host
