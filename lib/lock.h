// Record and region locking between stations, and the lock table.
//
// Interface fixed for every component; the component's own file comment (lock
// ranges and who holds them when) comes with its implementation.
#pragma once

#include <cstdint>

[[nodiscard]] int lock_acquire_record(std::int32_t recno, int slot);
int lock_release_record(std::int32_t recno, int slot);
[[nodiscard]] int lock_acquire_span(std::int32_t recno, int len, int slot);
int lock_release_span(std::int32_t recno, int len, int slot);
[[nodiscard]] int lock_acquire_region(int slot, std::int32_t offset, int len);
int lock_release_region(int slot, std::int32_t offset, int len);
void lock_release_all();
