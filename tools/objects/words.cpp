#include "tools/objects/words.h"

namespace objects {

std::vector<WordSpec> word_designs(const std::string& font_dir) {
  std::vector<WordSpec> words(4);

  WordSpec& the = words[0];
  the.name = "WORD_OBJECT_1";
  the.font_path = font_dir + "/DejaVuSans-Bold.ttf";
  the.letters = {{'t'}, {'H'}, {'e'}};
  the.x_min = -139, the.x_max = 118, the.z_min = -118, the.z_max = 81;
  the.vertices = 99, the.faces = 95;

  WordSpec& night = words[1];
  night.name = "WORD_OBJECT_2";
  night.font_path = font_dir + "/DejaVuSans-Bold.ttf";
  night.letters = {{'n'}, {'I'}, {'g'}, {'H'}, {'t'}};
  night.x_min = -161, night.x_max = 169, night.z_min = -78, night.z_max = 95;
  night.vertices = 340, night.faces = 336;

  WordSpec& drifts = words[2];
  drifts.name = "WORD_OBJECT_3";
  drifts.font_path = font_dir + "/DejaVuSerif.ttf";
  drifts.letters = {{'d'}, {'r'}, {'i'}, {'f'}, {'t'}, {'s'}};
  drifts.x_min = -133, drifts.x_max = 191, drifts.z_min = -125, drifts.z_max = 56;
  drifts.vertices = 638, drifts.faces = 632;

  WordSpec& silently = words[3];
  silently.name = "WORD_OBJECT_4";
  silently.font_path = font_dir + "/DejaVuSansCondensed-Bold.ttf";
  silently.letters = {{'s'}, {'i'}, {'l'}, {'e'}, {'n'}, {'t'}, {'l'}, {'y'}};
  silently.x_min = -206, silently.x_max = 216, silently.z_min = -133, silently.z_max = 90;
  silently.vertices = 265, silently.faces = 249;

  return words;
}

}  // namespace objects
