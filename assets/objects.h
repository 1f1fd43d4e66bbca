// The stored vector objects: a vertex table of (x, y, z) signed words and a face table of five
// words per face (vertex_a, vertex_b, vertex_c, depth, spare). The face tables are depth-sorted in
// place every frame, so they are the one stored data that is not read-only.
#pragma once

#include <cstdint>

namespace assets {

struct VectorObject {
  uint16_t vertex_count;
  uint16_t face_count;
  const int16_t* vertices;  // 3 x vertex_count
  uint16_t* faces;          // 5 x face_count
};

extern VectorObject WORD_OBJECT_1;  //  99 vertices,  95 faces
extern VectorObject WORD_OBJECT_2;  // 340 vertices, 336 faces
extern VectorObject WORD_OBJECT_3;  // 638 vertices, 632 faces
extern VectorObject WORD_OBJECT_4;  // 265 vertices, 249 faces
extern VectorObject SOLID_OBJECT;   //  26 vertices,  48 faces

// Put every face table back to its stored order and zero depths (a fresh program start; tests).
void reset_object_faces();

}  // namespace assets
