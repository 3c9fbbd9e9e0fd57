// The memory pool: one fixed arena for everything a program allocates.
//
// Blocks are laid out in address order, each behind a header; allocation is
// first fit, freeing coalesces, and mem_reset (at every program end) empties
// the arena so nothing outlives the program that allocated it.
#pragma once

#include <cstddef>

// A pointer to the usable area of a new block of at least `size` bytes, or
// null when nothing fits after one coalescing pass.
void* mem_alloc(unsigned size);

// Frees a block from mem_alloc; a block that is not in use ends the run.
void mem_free(void* p);

// The usable size of an in-use block; 0 for a free block.
unsigned mem_block_size(const void* p);

// Empties the pool and forgets every pop-up window.
void mem_reset();

// Merges adjacent free blocks.
void mem_coalesce();

// Reports "Out Of Memory" with the size needed and ends the run (status 1).
[[noreturn]] void mem_out_of_memory(int section, unsigned size);
