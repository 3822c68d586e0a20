#include <cstdio>

int main() {
  std::printf("sectorix %s\n", SECTORIX_VERSION);
  return 0;
}
