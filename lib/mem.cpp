// The memory pool (see mem.h).
#include "lib/mem.h"

#include <cstring>
#include <new>

#include "lib/pf.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"

namespace {

alignas(std::max_align_t) unsigned char g_arena[MEM_ARENA_SIZE + MEM_HEADER_SIZE];
PoolBlock* pool_head = nullptr;

unsigned char* data_of(PoolBlock* b) {
  return reinterpret_cast<unsigned char*>(b) + MEM_HEADER_SIZE;
}

std::size_t usable(PoolBlock* b) {
  return static_cast<std::size_t>(reinterpret_cast<unsigned char*>(b->next) - data_of(b));
}

void lay_out() {
  PoolBlock* end = new (g_arena + MEM_ARENA_SIZE) PoolBlock{nullptr, -1};
  pool_head = new (g_arena) PoolBlock{end, 0};
}

// The first free block with more than one header to spare over `need`, split;
// null when none.
void* first_fit(std::size_t need) {
  for (PoolBlock* b = pool_head; b->in_use != -1; b = b->next) {
    if (b->in_use != 0 || usable(b) <= need + MEM_HEADER_SIZE) continue;
    PoolBlock* rest = new (data_of(b) + need) PoolBlock{b->next, 0};
    b->next = rest;
    b->in_use = 1;
    return data_of(b);
  }
  return nullptr;
}

// The header of the block whose usable area starts at p; null when p is no
// block of the laid-out pool.
PoolBlock* block_of(const void* p) {
  if (pool_head == nullptr || p == nullptr) return nullptr;
  for (PoolBlock* b = pool_head; b != nullptr; b = b->next) {
    if (data_of(b) == p) return b;
  }
  return nullptr;
}

}  // namespace

void* mem_alloc(unsigned size) {
  if (pool_head == nullptr) lay_out();
  if (size > MEM_ARENA_SIZE) return nullptr;
  const std::size_t need = (size + MEM_HEADER_SIZE - 1) / MEM_HEADER_SIZE * MEM_HEADER_SIZE;
  if (void* p = first_fit(need)) return p;
  mem_coalesce();
  if (void* p = first_fit(need)) return p;
  mem_coalesce();
  return nullptr;
}

void mem_free(void* p) {
  if (p == nullptr) return;
  PoolBlock* b = block_of(p);
  if (b == nullptr || b->in_use != 1) {
    const auto low = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFu);
    pf_printf("\nAllocation Error. %04x\n", low);
    sys_fatal_exit();
  }
  b->in_use = 0;
  mem_coalesce();
}

unsigned mem_block_size(const void* p) {
  PoolBlock* b = block_of(p);
  if (b == nullptr || b->in_use <= 0) return 0;
  return static_cast<unsigned>(usable(b));
}

void mem_reset() {
  pool_head = nullptr;
  scr_forget_popups();  // their save buffers lived in the pool
}

void mem_coalesce() {
  if (pool_head == nullptr) return;
  PoolBlock* b = pool_head;
  while (b->in_use != -1) {
    if (b->in_use == 0 && b->next->in_use == 0) {
      b->next = b->next->next;
    } else {
      b = b->next;
    }
  }
}

void mem_oom_text(char* out, std::size_t cap, int section, unsigned size) {
  pf_snprintf(out, cap, "\a%4s%02d:%5s:%d/26R Out Of Memory. Size Needed - %ld", ses_module_code,
              ses_program_number, ses_version, section, static_cast<long>(size));
}

void mem_out_of_memory(int section, unsigned size) {
  char text[128];
  mem_oom_text(text, sizeof text, section, size);
  if (ses_screen_active) {
    scr_clear_line(23);
    scr_print_at(23, 0, 0, "%s", text);
  } else {
    pf_printf("\n%s\n", text);
  }
  sys_fatal_exit();
}
