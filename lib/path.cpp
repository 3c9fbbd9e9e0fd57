// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/path.h"

int path_get(int, char*) { return -1; }
