// Vector objects: the sine table, loading an object into the work arrays, the turn steps
// (each also mirrors: its matrix has determinant -1) and the projection to screen points.
#pragma once

#include <array>
#include <cstdint>

namespace assets {
struct VectorObject;
}

namespace effects {

// Entry i = trunc(32768 sin(2 pi i / 512)), limited to +-32767; 641 entries so that a cosine is
// entry a + 128 for any a of 0 to 511.
extern const std::array<int16_t, 641> SINE_TABLE;

// Where project_vertices puts a vertex it cannot project (a divisor of 0 or less, or a quotient
// outside 16 bits): far above and left of the screen, yet close enough that an edge walk to any
// on-screen point stays short and its arithmetic exact.
constexpr int16_t UNPROJECTABLE = -4096;

// ObjectParams from a stored object and the scene's placement.
void set_object(const assets::VectorObject& object, int16_t scale, int16_t centre_x,
                int16_t centre_y, int16_t distance);

void load_object();
void load_rotation_angle(int16_t angle);
void rotate_z(int16_t angle);  // turns (x, y)
void rotate_x(int16_t angle);  // turns (y, z)
void rotate_y(int16_t angle);  // turns (x, z)
void project_vertices();

}  // namespace effects
