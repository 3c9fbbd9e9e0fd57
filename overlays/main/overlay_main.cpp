// The process entry of one overlay executable: its built-in name and table
// (KX_OVERLAY_NAME, KX_OVERLAY_TABLE, set by the build), then the dispatcher.
#include "lib/pgm.h"
#include "overlays/tables.h"

int main(int argc, char** argv) {
  pgm_install(KX_OVERLAY_NAME, KX_OVERLAY_TABLE);
  pgm_main(argc, argv);
}
