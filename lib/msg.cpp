// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/msg.h"

int msg_shown = 0;

int msg_report(int, int number, const char*) { return number; }
