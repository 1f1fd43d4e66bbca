// The objects generator: builds the four lettering objects and the spiky solid and writes them as
// the assets library's object tables.
//   objects_generator FONT_DIR OUT.cpp [--report]
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>

#include "tools/objects/lettering.h"
#include "tools/objects/solid.h"
#include "tools/objects/words.h"
#include "tools/objects/write_source.h"

namespace {

// The word lies in the plane y = 0. Coordinates are narrowed to 16 bits signed and indices to 16
// bits unsigned without a check, so a design has to stay within those ranges.
objects::StoredObject stored_word(const std::string& name, const objects::RegionMesh& mesh) {
  objects::StoredObject object{name, {}, {}};
  for (const auto& p : mesh.points)
    object.vertices.push_back({static_cast<int16_t>(p.x), 0, static_cast<int16_t>(p.z)});
  for (const auto& t : mesh.triangles)
    object.faces.push_back({static_cast<uint16_t>(t.a), static_cast<uint16_t>(t.b), static_cast<uint16_t>(t.c)});
  return object;
}

}  // namespace

// Returns 2 for wrong usage, 1 when a step throws and 0 on success.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: objects_generator FONT_DIR OUT.cpp [--report]\n");
    return 2;
  }
  const bool report = argc > 3 && std::strcmp(argv[3], "--report") == 0;
  try {
    std::vector<objects::StoredObject> stored;
    for (const auto& design : objects::word_designs(argv[1])) {
      // A new report for each design, since build_word adds to the sliver count it is given.
      objects::WordReport r;
      stored.push_back(stored_word(design.name, objects::build_word(design, r)));
      if (report)
        std::fprintf(stderr, "%s: %d outer, %d holes, %d interior points, height x%.2f, worst %.3f, %d slivers\n",
                     design.name.c_str(), r.outer_contours, r.holes, r.interior_points, r.height_stretch, r.worst_quality,
                     r.slivers);
    }
    const objects::Solid solid = objects::build_solid();
    stored.push_back({"SOLID_OBJECT", solid.vertices, solid.faces});
    // Opened only after all objects are built, so a design that throws leaves an existing output
    // file as it was.
    std::ofstream out(argv[2]);
    objects::write_source(out, stored, "the DejaVu fonts");
    // A failed open leaves the stream in a failed state, so this test catches it too.
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "objects_generator: %s\n", e.what());
    return 1;
  }
  return 0;
}
