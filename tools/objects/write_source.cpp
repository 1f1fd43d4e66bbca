/*
 * Prints a C++ source file that holds each object's tables. Every object gets constant vertices,
 * constant stored faces and a writable copy of those faces, all inside an unnamed namespace; the
 * VectorObject definitions and reset_object_faces follow outside it and refer to the tables by
 * name. The three loops each derive that name from the object's own, so they must keep building it
 * alike.
 */
#include "tools/objects/write_source.h"

#include <cctype>

namespace objects {
namespace {

// Every stored face: its three vertices, a depth of 0 that the sort overwrites, and the spare 8.
constexpr uint16_t STORED_DEPTH = 0;
constexpr uint16_t STORED_SPARE = 8;

// The cast to unsigned char is needed because tolower is undefined for negative char values.
// WORD_OBJECT_1 becomes word_object_1, the prefix of its table names.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void write_faces(std::ostream& out, const StoredObject& object) {
  for (size_t i = 0; i < object.faces.size(); ++i) {
    const auto& f = object.faces[i];
    out << (i % 6 == 0 ? "\n   " : "") << ' ' << f[0] << ',' << f[1] << ',' << f[2] << ',' << STORED_DEPTH << ','
        << STORED_SPARE << ',';
  }
  out << "\n";
}

}  // namespace

void write_source(std::ostream& out, const std::vector<StoredObject>& objects, const std::string& origin) {
  // origin lands inside a line comment, so it must not contain a line break.
  out << "// Made by the objects generator (tools/objects) from " << origin << ".\n"
      << "// The mutable face tables start as copies of the stored ones; reset_object_faces puts them back.\n"
      << "#include \"assets/objects.h\"\n\n#include <algorithm>\n#include <cstdint>\n#include <iterator>\n\n"
      << "namespace assets {\nnamespace {\n\n";
  for (const auto& object : objects) {
    const std::string base = lower(object.name);
    out << "const int16_t " << base << "_vertices[" << object.vertices.size() * 3 << "] = {";
    for (size_t i = 0; i < object.vertices.size(); ++i) {
      const auto& v = object.vertices[i];
      out << (i % 8 == 0 ? "\n   " : "") << ' ' << v[0] << ',' << v[1] << ',' << v[2] << ',';
    }
    out << "\n};\n\n";
    out << "const uint16_t " << base << "_stored_faces[" << object.faces.size() * 5 << "] = {";
    write_faces(out, object);
    out << "};\n\n";
    // This table must keep the size of the stored one, five values per face (48 faces make 240),
    // because the generated std::copy does not check the room at its destination.
    out << "uint16_t " << base << "_faces[" << object.faces.size() * 5 << "] = {";
    write_faces(out, object);
    out << "};\n\n";
  }
  out << "}  // namespace\n\n";
  for (const auto& object : objects) {
    const std::string base = lower(object.name);
    out << "VectorObject " << object.name << "{" << object.vertices.size() << ", " << object.faces.size() << ", "
        << base << "_vertices, " << base << "_faces};\n";
  }
  out << "\nvoid reset_object_faces() {\n";
  for (const auto& object : objects) {
    const std::string base = lower(object.name);
    out << "  std::copy(std::begin(" << base << "_stored_faces), std::end(" << base << "_stored_faces), " << base
        << "_faces);\n";
  }
  out << "}\n\n}  // namespace assets\n";
}

}  // namespace objects
