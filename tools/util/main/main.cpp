// The process entry of UTIL0002.EXE: its built-in name and table, then the
// dispatcher.
#include "lib/pgm.h"
#include "tools/util/util.h"

int main(int argc, char** argv) {
  pgm_install("UTIL0002.OVR", util0002_table);
  pgm_main(argc, argv);
}
