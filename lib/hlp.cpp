// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/hlp.h"

void hlp_key(std::uint8_t*, int, int, char, int) {}
void hlp_file_name(char* out, int, int, int, char, int) { out[0] = 0; }
int hlp_show(int, int, char, int) { return -1; }
int hlp_show_key(int, int, char, int) { return 0; }
