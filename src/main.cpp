// The TAMO executable: runs the model in the current working directory.
#include <malloc.h>

#include "control/tamo_main.hpp"

int main() {
  // Blocks of 128 kB or more always get mappings of their own, given back
  // when freed. By default the C library raises that bound to the largest
  // such block freed so far, so the later large buffers of the set-up were
  // carved from the heap and left it a megabyte larger and resident after
  // they were freed, for the whole run.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  return tamo::run_program();
}
