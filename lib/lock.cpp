// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/lock.h"

int lock_acquire_record(std::int32_t, int) { return 0; }
int lock_release_record(std::int32_t, int) { return 0; }
int lock_acquire_span(std::int32_t, int, int) { return 0; }
int lock_release_span(std::int32_t, int, int) { return 0; }
int lock_acquire_region(int, std::int32_t, int) { return 0; }
int lock_release_region(int, std::int32_t, int) { return 0; }
void lock_release_all() {}
