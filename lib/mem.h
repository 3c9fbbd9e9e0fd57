// The memory pool: one fixed arena for everything a program allocates.
//
// Blocks are laid out in address order, each behind a PoolBlock header; a
// block's usable size is the distance from the end of its header to the next
// header. The last header is the end marker (in-use -1, next null), placed
// right after MEM_ARENA_SIZE bytes of blocks. Allocation is first fit over the
// one list: sizes are rounded up to a multiple of the header size, and a free
// block is taken only when it exceeds the rounded size by more than one header
// (the rest becomes a new free block); a walk that finds nothing coalesces and
// walks once more. Freeing coalesces. mem_reset (at every program end) empties
// the arena, so nothing outlives the program that allocated it.
//
// Sizes for a 64-bit build: the header is alignof(std::max_align_t) bytes
// (16), so every block is aligned for any object; the arena holds 4 MiB of
// blocks, some sixty times what the largest program needed on a 16-bit build
// (64,506 bytes with 6-byte headers), where pointers and tables were half the
// size. The largest block a fresh arena gives is MEM_LARGEST_BLOCK.
//
// Order of calls: mem_alloc / mem_free / mem_block_size at any time during a
// program; mem_reset at its end (pgm_end), after which no pointer obtained
// before may be used. A null from mem_alloc is reported by the caller with
// mem_out_of_memory, which ends the run.
#pragma once

#include <cstddef>
#include <cstdint>

// The header in front of every block.
struct alignas(std::max_align_t) PoolBlock {
  PoolBlock* next;      // the next block's header; null for the end marker
  std::int16_t in_use;  // 0 free, 1 in use, -1 the end marker
};

inline constexpr std::size_t MEM_HEADER_SIZE = sizeof(PoolBlock);
inline constexpr std::size_t MEM_ARENA_SIZE = std::size_t{4} << 20;  // bytes of blocks
// The usable bytes of the first free block of a fresh arena.
inline constexpr std::size_t MEM_FRESH_USABLE = MEM_ARENA_SIZE - MEM_HEADER_SIZE;
// The largest single block a fresh arena gives: more than one header must be
// left for the new free block, and sizes are multiples of the header.
inline constexpr std::size_t MEM_LARGEST_BLOCK = MEM_FRESH_USABLE - 2 * MEM_HEADER_SIZE;

static_assert(MEM_HEADER_SIZE == alignof(std::max_align_t));

// A pointer to the usable area of a new block of at least `size` bytes
// (aligned for any object), or null when nothing fits after one coalescing
// pass.
void* mem_alloc(unsigned size);

// Frees a block from mem_alloc and coalesces the pool. A pointer that is not
// an in-use block of the pool (a double free, a stray pointer, a pointer from
// before mem_reset) shows "Allocation Error" and ends the run (status 1). A
// null pointer is passed over.
void mem_free(void* p);

// The usable size of an in-use block; 0 for a free block, the end marker or
// a pointer that is not a block of the pool.
unsigned mem_block_size(const void* p);

// Empties the pool and forgets every pop-up window.
void mem_reset();

// Merges adjacent free blocks (the end marker is never absorbed).
void mem_coalesce();

// The out-of-memory text "\a%4s%02d:%5s:%d/26R Out Of Memory. Size Needed - %d"
// (module, program number, version, section, size) into out.
void mem_oom_text(char* out, std::size_t cap, int section, unsigned size);

// Reports "Out Of Memory" with the size needed (on row 23 when the screen is
// active, else as a console line) and ends the run (status 1).
[[noreturn]] void mem_out_of_memory(int section, unsigned size);
