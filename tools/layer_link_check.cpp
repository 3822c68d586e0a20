// Linked with one layer's whole library and nothing above it: the link fails when that layer
// uses anything of the layers above.
int main() {
  return 0;
}
