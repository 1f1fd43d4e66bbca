// What the generator writes: the C++ tables of the stored pictures and images, and PNG previews.
#pragma once

#include <string>
#include <vector>

#include "assets/palettes.h"
#include "tools/art/raster.h"

namespace art {

struct NamedPicture {
  std::string name;
  Indexed picture;
};

struct Tables {
  std::vector<std::vector<NamedPicture>> picture_groups;  // stored back to back, with headers
  std::vector<NamedPicture> images;                       // headerless, as std::array tables
};

void write_tables(const Tables& tables, const std::string& path);

// The picture in its palette, each pixel 3 wide and 3.6 high: the 4:3 screen's proportions.
void write_preview(const Indexed& picture, const assets::Palette& palette, const std::string& path);

}  // namespace art
