// KORAXC.EXE, the launcher (tools/launcher/launcher.h).
#include "tools/launcher/launcher.h"

int main(int argc, char** argv) { launcher_main(argc, argv); }
