// The bounded walk of a kit's components (oe/oe_kit.h).
#include "oe/oe_kit.h"

#include <cstring>

#include "lib/dd.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "oe/oe_linked.h"

namespace {

constexpr int kItemNumberSize = 32;

// One kit on the path: its item, the component of it to visit next, the
// quantity its components are multiplied by.
struct Level {
  std::int32_t item;
  std::int32_t next;
  double quantity;
};

struct Walk {
  const OeKitFiles& files;
  OeKitVisit visit;
  void* ctx;
  Level path[OE_KIT_MAX_LEVEL + 1];
  int depth;  // path[depth] is the kit whose components are walked
};

struct Item {
  bool is_kit;
  std::int32_t first_component;
  char number[kItemNumberSize];
};

int get(FieldRef f, void* dest, int slot) { return dd_get_field(f.group, f.number, dest, slot); }

// Reads item record n into the items slot's buffer and takes what the walk needs.
int read_item(const OeKitFiles& files, std::int32_t n, Item* out) {
  int rc = rec_op(REC_GROUP_DATA, &n, files.items, 'G');
  char kit[kItemNumberSize] = {};
  if (rc == RC_OK) rc = get(IN_ITEM_IS_KIT, kit, files.items);
  if (rc == RC_OK) rc = get(IN_ITEM_FIRST_COMPONENT, &out->first_component, files.items);
  if (rc == RC_OK) rc = get(IN_ITEM_NUMBER, out->number, files.items);
  out->is_kit = kit[0] == 'Y';
  for (std::size_t len = std::strlen(out->number); len > 0 && out->number[len - 1] == ' '; --len)
    out->number[len - 1] = 0;
  return rc;
}

bool on_path(const Walk& w, std::int32_t item) {
  for (int d = 0; d <= w.depth; ++d) {
    if (w.path[d].item == item) return true;
  }
  return false;
}

// Visits the next component of the kit at the path's end and, when the
// visitor lets it, makes the component the path's end. 0 or a code.
int step(Walk& w) {
  Level& kit = w.path[w.depth];
  std::int32_t rec = kit.next;
  const int slot = w.files.components;
  OeKitComponent c{};
  int rc = rec_op(REC_GROUP_DATA, &rec, slot, 'G');
  if (rc == RC_OK) rc = get(IN_COMP_NEXT, &kit.next, slot);
  if (rc == RC_OK) rc = get(IN_COMP_ITEM, &c.item, slot);
  if (rc == RC_OK) rc = get(IN_COMP_QTY, &c.per_kit, slot);
  Item item{};
  if (rc == RC_OK) rc = read_item(w.files, c.item, &item);
  if (rc != RC_OK) return rc;
  c.component = rec;
  c.parent = kit.item;
  c.level = w.depth + 1;
  if (c.level > OE_KIT_MAX_LEVEL || on_path(w, c.item)) {
    (void)msg_report(w.files.section, OE_MSG_KIT_NESTED, item.number);
    if (w.files.refused != nullptr) ++*w.files.refused;
    return RC_OK;
  }
  c.quantity = c.per_kit * kit.quantity;
  c.is_kit = item.is_kit;
  c.first_component = item.first_component;
  c.descend = item.first_component != 0;
  rc = w.visit(w.ctx, c);
  if (rc != RC_OK) return rc;
  if (c.descend && item.first_component != 0) {
    w.path[++w.depth] = Level{c.item, item.first_component, c.quantity};
  }
  return RC_OK;
}

}  // namespace

int oe_kit_walk(const OeKitFiles& files, std::int32_t kit, double quantity, OeKitVisit visit,
                void* ctx) {
  Item root{};
  int rc = read_item(files, kit, &root);
  if (rc != RC_OK) return rc;
  Walk w{files, visit, ctx, {}, 0};
  w.path[0] = Level{kit, root.first_component, quantity};
  while (w.depth >= 0) {
    if (w.path[w.depth].next == 0) {
      --w.depth;
      continue;
    }
    rc = step(w);
    if (rc != RC_OK) return rc;
  }
  return RC_OK;
}
