// The turning word of shaded balls and the dots that drift through the texture.
#pragma once

namespace advert {

void rotate_dot_word();
void project_dot_word();
void draw_balls();
void erase_balls();
void morph_dot_word();
void move_drift_dots();

}  // namespace advert
