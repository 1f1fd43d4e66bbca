// Writes the objects as C++ tables for the assets library.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace objects {

struct StoredObject {
  std::string name;                              // e.g. WORD_OBJECT_1
  std::vector<std::array<int16_t, 3>> vertices;  // x, y, z
  std::vector<std::array<uint16_t, 3>> faces;    // vertex_a, vertex_b, vertex_c
};

void write_source(std::ostream& out, const std::vector<StoredObject>& objects, const std::string& origin);

}  // namespace objects
