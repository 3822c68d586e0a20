// Writes the program icon (drawn by the skin code) as a PNG, for installation.
#include <cstdio>

#include "resources/skin.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUT.png\n");
    return 1;
  }
  sx::resources::Skin skin;
  if (!skin.Icon().WritePng(argv[1])) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 2;
  }
  return 0;
}
