// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/pgm.h"

#include <cstdlib>

char pgm_request_text[PGM_REQUEST_SIZE];

void pgm_chain(const char*) { std::abort(); }
void pgm_end() { std::abort(); }
