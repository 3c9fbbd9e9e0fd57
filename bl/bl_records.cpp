// The billing files' slot table (bl/bl_records.h).
#include "bl/bl_records.h"

int bl_slot[BL_SLOT_TABLE] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

void bl_clear_slots() {
  for (int& s : bl_slot) s = -1;
}
