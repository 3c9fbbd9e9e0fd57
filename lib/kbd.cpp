// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/kbd.h"

int kbd_get_key(int) { return 13; }
