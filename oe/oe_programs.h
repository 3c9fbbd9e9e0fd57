// The entry routines of the KXOE programs, one per program id, each taking no
// arguments and ending through pgm_end or pgm_chain (lib/pgm.h). The overlay
// tables (overlays/) name each routine in its own executable's table.
#pragma once

void KXOE00();  // the module menu (oe/oe_menu.h)
void KXOE01();  // Prepare Orders (oe/prepare_orders.cpp)
void KXOE02();  // Print Orders (oe/print_orders.cpp)
void KXOE03();  // Print Picking List (oe/print_picking_list.cpp)
void KXOE04();  // Post Picked Items (oe/post_picked_items.cpp)
void KXOE05();  // Update Inventory (oe/update_inventory.cpp)
void KXOE06();  // View Orders (oe/view_orders.cpp)
void KXOE07();  // Outstanding Orders (oe/outstanding_orders.cpp)
void KXOE08();  // Backorder Notices (oe/backorder_notices.cpp)
void KXOE50();  // System Defaults (oe/system_defaults.cpp)
void KXOE51();  // Delete Orders (oe/delete_orders.cpp)
void KXOE52();  // Drop Ship P.O.'s (oe/drop_ship_pos.cpp)
void KXOE53();  // Purge Expired/Completed (oe/purge_orders.cpp)
