// The effects' variables: one plain struct whose member initialisers are the values at program
// start, and its one instance. Scenes set the parameters (ObjectParams, RotoState, TextCursor,
// shade_mode) before they call an effect; the effects keep their work arrays here too.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace effects {

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int FRAME_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr int MAX_VERTICES = 860;

// The music position as the sound system reports it: the row already names the next row.
struct Position {
  uint8_t order = 0;
  uint16_t row = 0;
};
using PositionSource = Position (*)();

struct RotoState {
  int16_t centre = 0;      // 8.8 texel coordinate shown at the centre point, for u and v alike
  int16_t angle = 0;       // low 8 bits used: 256 units per turn
  int16_t angle_step = 2;
  int16_t zoom = 0;        // 1/256 texel per screen column
  int16_t zoom_step = -6;
  int16_t shear = 0;       // added to the column u step after every row (full-screen walk only)
  int16_t du_dx = 0, dv_dx = 0, du_dy = 0, dv_dy = 0;
  int16_t u_row = 0, v_row = 0;
};

struct ObjectParams {
  uint16_t vertex_count = 0;
  const int16_t* vertices = nullptr;  // x, y, z per vertex
  uint16_t face_count = 0;
  uint16_t* faces = nullptr;          // vertex_a, vertex_b, vertex_c, depth, spare per face
  int16_t centre_x = 0;
  int16_t centre_y = 0;
  int16_t distance = 0;
  int16_t scale = 0;
};

struct TextCursor {
  uint8_t column = 0;
  uint8_t row = 0;
};

struct Point {
  int16_t x = 0;
  int16_t y = 0;
};

// The face sort's packed copies: depths, the record each belongs to, and the table.
struct SortWork {
  std::vector<int16_t> depths;
  std::vector<uint16_t> records;
  std::vector<uint16_t> table;
};

struct State {
  // Drawing targets, bound at start-up: each is the start of a 64 KiB segment of the machine's
  // memory, so every 16-bit offset an effect forms stays inside it.
  uint8_t* frame = nullptr;    // FrameBuffer, 64000 bytes and a zero tail
  uint8_t* screen = nullptr;   // the VGA's mode 13h memory
  uint8_t* texture = nullptr;  // 256 x 256 texels
  PositionSource position = nullptr;

  RotoState roto;
  ObjectParams object;
  TextCursor cursor;
  uint8_t shade_mode = 0;      // 0 solid spans, otherwise ramped spans
  uint16_t random_state = 0;
  uint16_t shear_acc = 0;

  int16_t cur_sin = 0;
  int16_t cur_cos = 0;
  std::array<int16_t, MAX_VERTICES> work_x{};
  std::array<int16_t, MAX_VERTICES> work_y{};
  std::array<int16_t, MAX_VERTICES> work_z{};
  std::array<Point, MAX_VERTICES> projected{};
  std::array<uint16_t, SCREEN_HEIGHT> span_left{};
  std::array<uint16_t, SCREEN_HEIGHT> span_right{};
  uint8_t face_colour = 0;
  SortWork sort_work;
};

State& state();
void reset_state();

void bind(uint8_t* frame, uint8_t* screen, uint8_t* texture);
void set_position_source(PositionSource source);
// One reading of the music position through the bound source.
Position read_position();

}  // namespace effects
