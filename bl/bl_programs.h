// The entry routines of the KXBL programs, one per program id, each taking no
// arguments and ending through pgm_end or pgm_chain (lib/pgm.h). The overlay
// tables (overlays/) name each routine in its own executable's table.
#pragma once

void KXBL00();  // the module menu (bl/bl_menu.cpp, oe/oe_menu.h)
void KXBL01();  // Carrier Table Master (bl/carrier_table_master.cpp)
void KXBL02();  // Carrier Table (bl/carrier_table.cpp)
void KXBL03();  // Transfer Orders From OE (bl/transfer_orders.cpp)
void KXBL04();  // Prepare Invoices (bl/prepare_invoices.cpp)
void KXBL05();  // Print Detail (bl/print_detail.cpp)
void KXBL06();  // Department Summary (bl/department_summary.cpp)
void KXBL07();  // Carrier Recap (bl/carrier_recap.cpp)
void KXBL08();  // Update A/R And IN (bl/update_ar_and_in.cpp)
void KXBL09();  // View Invoices (bl/view_invoices.cpp)
void KXBL10();  // Print Invoices (bl/print_invoices.cpp)
void KXBL11();  // Packing List (bl/packing_list.cpp)
void KXBL50();  // System Defaults (bl/system_defaults.cpp)
void KXBL51();  // Delete Invoices (bl/delete_invoices.cpp)
void KXBL52();  // Change Process Sequence (bl/change_process_sequence.cpp)
