#include "tools/objects/words.h"

namespace objects {
namespace {

std::vector<Letter> spell(const std::string& word) {
  std::vector<Letter> letters;
  for (char ch : word) {
    Letter letter;
    letter.ch = ch;
    letters.push_back(letter);
  }
  return letters;
}

}  // namespace

// The letters come out taller than the faces draw them (the objects' ranges fix the proportions),
// so the horizontal strokes are thinned before the stretch to keep the strokes even.
std::vector<WordDesign> word_designs(const std::string& font_dir) {
  std::vector<WordDesign> words(4);

  WordDesign& the = words[0];
  the.name = "WORD_OBJECT_1";
  the.font_path = font_dir + "/DejaVuSans-Bold.ttf";
  the.letters = spell("tHe");
  the.widen_x = 0.015;
  the.gap = 0.05;
  the.sampling.length_weight = 0.04;  // few points: the curves get most of them
  the.widen_z = -0.06;
  the.x_min = -139, the.x_max = 118, the.z_min = -118, the.z_max = 81;
  the.vertices = 99, the.faces = 95;

  WordDesign& night = words[1];
  night.name = "WORD_OBJECT_2";
  night.font_path = font_dir + "/DejaVuSans-Bold.ttf";
  night.letters = spell("nIgHt");
  // A capital I with bars, so that it cannot be read as a small l.
  night.letters[1].font_path = font_dir + "/DejaVuSansMono-Bold.ttf";
  night.widen_z = -0.04;
  night.x_min = -161, night.x_max = 169, night.z_min = -78, night.z_max = 95;
  night.vertices = 340, night.faces = 336;

  WordDesign& drifts = words[2];
  drifts.name = "WORD_OBJECT_3";
  drifts.font_path = font_dir + "/DejaVuSerifCondensed-Bold.ttf";
  drifts.widen_z = -0.025;
  drifts.letters = spell("drifts");
  drifts.x_min = -133, drifts.x_max = 191, drifts.z_min = -125, drifts.z_max = 56;
  drifts.vertices = 638, drifts.faces = 632;

  WordDesign& silently = words[3];
  silently.name = "WORD_OBJECT_4";
  silently.font_path = font_dir + "/DejaVuSansCondensed-Bold.ttf";
  silently.letters = spell("silently");
  silently.widen_z = -0.06;
  silently.x_min = -206, silently.x_max = 216, silently.z_min = -133, silently.z_max = 90;
  silently.vertices = 265, silently.faces = 249;

  return words;
}

}  // namespace objects
