// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/scr.h"

int scr_put_char(int) { return 0; }
void scr_flush() {}
int scr_set_cursor(int, int) { return 0; }
int scr_set_attr(int) { return 0; }
int scr_change_attr(int) { return 0; }
int scr_clear_line(int row) { return row; }
void scr_shutdown() {}
int scr_vprint_at(int, int, int, const char*, const PfArg*, int) { return 0; }
