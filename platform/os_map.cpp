// Shared mappings of open files, one per descriptor (see os_map.h).
#include "platform/os_map.h"

#include <cstddef>
#include <vector>

#include "platform/os_calls.h"

namespace {

struct Mapping {
  std::uint8_t* base = nullptr;  // null: no mapping
  std::int64_t len = 0;
  bool writable = false;
  bool attached = false;  // opened by os_file_open: mapped again when it grows
};

// Indexed by descriptor; grows to the highest descriptor mapped.
std::vector<Mapping> g_maps;

Mapping* entry(int fd) {
  if (fd < 0 || static_cast<std::size_t>(fd) >= g_maps.size()) return nullptr;
  return &g_maps[static_cast<std::size_t>(fd)];
}

const Mapping* find(int fd) {
  const Mapping* m = entry(fd);
  return m != nullptr && m->base != nullptr ? m : nullptr;
}

bool covers(const Mapping& m, std::int64_t off, std::int64_t n) {
  return off >= 0 && n >= 0 && off <= m.len && n <= m.len - off;
}

// Maps the file of an attached descriptor afresh when it has grown past its
// mapping; the old mapping stays when the new one cannot be had.
void remap(int fd, Mapping* m) {
  long len = 0;
  bool writable = false;
  void* base = os_calls.map_shared(fd, &len, &writable);
  if (base == nullptr) return;
  if (len <= m->len) {
    (void)os_calls.unmap(base, len);
    return;
  }
  if (m->base != nullptr) (void)os_calls.unmap(m->base, static_cast<long>(m->len));
  *m = Mapping{static_cast<std::uint8_t*>(base), len, writable, true};
}

}  // namespace

void os_map_attach(int fd) {
  if (fd < 0) return;
  os_map_detach(fd);
  if (static_cast<std::size_t>(fd) >= g_maps.size())
    g_maps.resize(static_cast<std::size_t>(fd) + 1);
  Mapping& m = g_maps[static_cast<std::size_t>(fd)];
  m.attached = true;
  remap(fd, &m);
}

void os_map_detach(int fd) {
  Mapping* m = entry(fd);
  if (m == nullptr) return;
  if (m->base != nullptr) (void)os_calls.unmap(m->base, static_cast<long>(m->len));
  *m = Mapping{};
}

const std::uint8_t* os_map_load(int fd, std::int64_t off, std::int64_t n) {
  Mapping* m = entry(fd);
  if (m == nullptr || off < 0 || n < 0) return nullptr;
  if (m->base != nullptr && covers(*m, off, n)) return m->base + off;
  // Past the end of the mapping: the file may have grown since (this
  // station's own writes or another's); a read past its real end stays a
  // system call that answers short.
  if (!m->attached || off + n <= m->len) return nullptr;
  remap(fd, m);
  return m->base != nullptr && covers(*m, off, n) ? m->base + off : nullptr;
}

std::uint8_t* os_map_store(int fd, std::int64_t off, std::int64_t n) {
  const Mapping* m = find(fd);
  if (m == nullptr || !m->writable || !covers(*m, off, n)) return nullptr;
  return m->base + off;
}

void os_map_prefetch(int fd, std::int64_t off, std::int64_t n) {
  const Mapping* m = find(fd);
  if (m == nullptr || !covers(*m, off, n)) return;
  for (std::int64_t b = 0; b < n; b += 64) __builtin_prefetch(m->base + off + b);
  __builtin_prefetch(m->base + off + n - 1);
}

std::int64_t os_map_size(int fd) {
  const Mapping* m = find(fd);
  return m != nullptr ? m->len : 0;
}

bool os_map_writable(int fd) {
  const Mapping* m = find(fd);
  return m != nullptr && m->writable;
}
