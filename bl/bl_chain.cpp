// The chains of the invoice records (bl/bl_chain.h).
#include "bl/bl_chain.h"

#include "bl/bl_records.h"
#include "lib/rc.h"

// Maps an owner's letter to its billing file, so that order entry's chain code can work on that
// file's slot in bl_slot.
int bl_owner_file(char owner_kind) {
  switch (owner_kind) {
    case BOX_OWNER_HEADER:
      return BL_FILE_INVOICE_HEADERS;
    case BOX_OWNER_LINE:
      return BL_FILE_INVOICE_LINES;
    case BOX_OWNER_SERIAL:
      return BL_FILE_LINE_SERIALS;
    default:
      return 0;
  }
}

int bl04_chain_ends(int put_flag, char owner_kind, OrderChain* chain, int first_field) {
  const int file = bl_owner_file(owner_kind);
  // File 0 means an unknown letter, which is turned down before it can index bl_slot.
  if (file == 0) return RC_INVALID;
  return oe_chain_ends_slot(put_flag, bl_slot[file], chain, first_field);
}

OrderChain bl_chain_of(int member_file) {
  return OrderChain{0, 0, 0, 0, bl_slot[member_file], BL_BOX_NEXT.number, BL_BOX_PREV.number};
}
