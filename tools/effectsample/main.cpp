// effectsample OUT.SAM: writes the stand-alone player's effect sample.
#include <fstream>
#include <iostream>

#include "tools/effectsample/chime.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: effectsample OUT.SAM\n";
    return 2;
  }
  const std::vector<int8_t> bytes = effectsample::make_chime();
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer first, so the test below also catches bytes that fail only at that
  // point, as well as a file that never opened.
  out.close();
  if (!out) {
    std::cerr << "effectsample: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
