// The one walk of a kit's components that every program exploding kits uses
// (the picking list's component listings, commitments of Update Inventory
// and Post Picked Items, the release of Delete Orders and Purge
// Expired/Completed, the inventory pass of billing).
//
// A kit is an inventory item (file 1) whose field 22 names its first
// component record (file 9); a component record names its item (47), its
// quantity per kit (148) and the next component of the same kit (34, 0
// ending the list). A component may be a kit itself, to any depth.
//
// oe_kit_walk visits the components depth first: a component, then (when
// the visitor lets it) its own components, then its next sibling. Each
// component's quantity is its quantity per kit times the quantity of the kit
// it belongs to, as the visitor left that kit's quantity (a visitor that
// covers part of a kit from the kit's own stock lowers the quantity its
// components get).
//
// Bounds: a component whose item is already on the path from the walked kit
// down to it (a kit containing itself), or that lies more than
// OE_KIT_MAX_LEVEL levels deep, is not visited: message 610 (a window
// message naming the item number) is reported once for it in the walk's
// section, and the walk goes on with the next sibling. The walk therefore
// ends on any file, whatever its links.
//
// Order: open inventory files 1 and 9 (dd_open_files); then oe_kit_walk as
// often as needed. The items slot's buffer holds the item of the component
// being visited while the visitor runs, and the last item read afterwards:
// a caller that needs its own item again reads it again.
#pragma once

#include <cstdint>

inline constexpr int OE_KIT_MAX_LEVEL = 255;
inline constexpr int OE_MSG_KIT_NESTED = 610;  // "Kit Contains Itself Or Is Nested Too Deep: %s"

// One component as the visitor sees it.
struct OeKitComponent {
  std::int32_t component;        // its record in the components file
  std::int32_t item;             // its item record (in the items slot's buffer)
  std::int32_t parent;           // the item record of the kit it belongs to
  int level;                     // 1 for a component of the walked kit itself
  double per_kit;                // quantity per kit
  double quantity;               // per_kit x the kit's quantity; may be changed
  bool is_kit;                   // the item's kit flag (12) is 'Y'
  std::int32_t first_component;  // the item's field 22; 0 when it has none
  bool descend;                  // whether its components are walked next; may be cleared
};

// Called for each component; 0 goes on, any other answer ends the walk with
// that answer. It may change `quantity` (what its components are multiplied
// by) and clear `descend` (set on entry when the component has components).
using OeKitVisit = int (*)(void* ctx, OeKitComponent& c);

struct OeKitFiles {
  int items;       // slot of inventory file 1
  int components;  // slot of inventory file 9
  int section;     // the caller's message section, for message 610
  int* refused;    // counts the components refused with message 610 (may be null)
};

// Walks the components of item record `kit` at `quantity`. 0 when every
// component was visited (or refused with message 610); the visitor's answer
// when it ended the walk; or the code of a component or item that could not
// be read (reported by the read, lib/rec_op.h), which ends the walk.
[[nodiscard]] int oe_kit_walk(const OeKitFiles& files, std::int32_t kit, double quantity,
                              OeKitVisit visit, void* ctx);
