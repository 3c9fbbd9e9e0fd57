// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/mem.h"

#include <cstdlib>

void* mem_alloc(unsigned size) { return std::calloc(1, size ? size : 1); }
void mem_free(void* p) { std::free(p); }
unsigned mem_block_size(const void*) { return 0; }
void mem_reset() {}
void mem_coalesce() {}
void mem_out_of_memory(int, unsigned) { std::exit(1); }
