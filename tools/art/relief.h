// Lighting of raised shapes: a coverage mask, blurred, is read as a height field whose slopes
// catch a light from the upper left, the bevelled look of painted lettering and metal.
#pragma once

#include "tools/art/raster.h"

namespace art {

struct Light {
  float x = -0.55f, y = -0.65f, z = 0.52f;  // towards the light: up and to the left, in front
};

struct Lighting {
  float value = 0;     // diffuse term, 0 to 1
  float specular = 0;  // highlight term, 0 to 1
};

// Slope-lit relief at a point of the height field; `steepness` scales the slopes.
Lighting light_relief(const Plane& height, int x, int y, float steepness, Light light = {},
                      float shininess = 24.0f);

}  // namespace art
