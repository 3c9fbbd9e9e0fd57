// The entry routines of the KXCI programs, one per program id, each taking no
// arguments and ending through pgm_end or pgm_chain (lib/pgm.h). The overlay
// tables (overlays/) name each routine in its own executable's table.
#pragma once

void KXCI00();  // the module menu (ci/ci_menu.cpp, oe/oe_menu.h)
void KXCI01();  // Information Master (ci/information_master.cpp)
void KXCI02();  // Print Information (ci/print_information.cpp)
void KXCI03();  // Quick Edit (ci/quick_edit.cpp)
void KXCI04();  // Change Field Values (ci/change_field_values.cpp)
void KXCI05();  // Transfer AR Info. To CI (ci/transfer_ar_info.cpp)
void KXCI06();  // Purge Information (ci/purge_information.cpp)
void KXCI07();  // Change Process Sequence (ci/change_process_sequence.cpp)
void KXCI08();  // Description Master (ci/description_master.cpp)
