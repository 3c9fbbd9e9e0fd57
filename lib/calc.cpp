// Minimal stand-in so that the field editor can link; replaced whole by this
// component's own implementation.
#include "lib/calc.h"

int calc_popup(char*, int) { return 0; }
