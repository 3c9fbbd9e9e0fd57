// KORAX.EXE, the product menu (tools/korax/korax.h).
#include "tools/korax/korax.h"

int main(int argc, char** argv) {
  pgm_install(KORAX_OWN_NAME, KORAX_TABLE);
  pgm_main(argc, argv);
}
