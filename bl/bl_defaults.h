// The two routines of the modules' System Defaults that order entry and
// billing share: the test of a number text that holds nothing but blanks and
// zeros, and the copy of the decimals settings into the module's print
// layouts.
//
// Print-layout file (lib/rpt.h): "%s%sPL.DAT" (module code, company) in
// QUSER, else the module's default "%s00PL.DAT" in QFILES. Of each stored
// 36-byte definition the copy reads:
//   OFFSET SIZE MEANING
//   4      1    kind (3 a field)
//   20     1    decimals, set from the field's setting
//   26     1    decimals-settings number, 1-4 (RPT_SETTING); 0 none
// The file is held open exclusively while the copy runs.
//
// Order: bl_layout_decimals needs the station's screen (its question on row
// 22) and ses_module_code, ses_company and ses_program_number set.
#pragma once

#include <cstdint>

#include "oe/oe_records.h"

inline constexpr int BL_DECIMALS_SETTINGS = 4;

// -1 when every character of the text is a blank or '0' (also for ""), else 0.
int bl_is_blank_or_zero(const char* text);

// Copies settings[0..3] (decimals of settings 1-4) into the decimals byte of
// every field of the company's print layouts whose settings number is 1-4.
// Without the company's file the question "%12s Not Found. Affect
// %4s00PL.DAT   (Y/N)" on row 22 decides: Y copies into the module's default
// file, N and Escape copy nothing (0), F1 shows the library help 'G', any
// other answer is message 62 and the question again. 0, or the code of the
// first failing open, read or write, after reporting it (section 0) with the
// file's name.
[[nodiscard]] int bl_layout_decimals(const std::uint8_t* settings);

// ---- the linked companies of the control records ----

// One linked company of a System Defaults screen: its module, its field of
// the control record, its screen groups (variable 1 of each: the code and the
// name) and the code and name they show.
struct BlLink {
  const char* module;
  FieldRef field;
  int code_group, name_group;
  char code[4];
  char name[32];
};

// Record 0 of the linked company's company file "%s%4s%2sDS.DAT" (QUSER):
// its name into l.name. 0, or the open or read code (nothing reported).
[[nodiscard]] int bl_link_company_name(BlLink& l);

// The three checks of a linked company: its company file opens (code 1 is
// reported as 66), its dictionary opens, its record 0 reads (a code 1 is
// reported as `unreadable`); each failure is reported in section 0 naming
// ds_name or fr_name ("%4s%2sDS.DAT" and "%4s%2sFR.DAT" when null). 0 with
// l.name set, or the reported code. Both files are closed on every path.
[[nodiscard]] int bl_check_linked_company(BlLink& l, int unreadable, const char* ds_name = nullptr,
                                          const char* fr_name = nullptr);

// Whether the inventory company keeps warehouses (its control field 85),
// read through inventory files 1 and 3 opened for look-up and closed again:
// 0 with *flag, or the open or read code (*flag false).
[[nodiscard]] int bl_warehouse_flag(const char* company, bool* flag);

// A flag field of the slot whose first character is not one of `allowed`
// becomes "N"; a number field below 1 becomes 1 (in the record buffer).
void bl_normalise_flag(FieldRef f, const char* allowed, int slot);
void bl_at_least_one(FieldRef f, int slot);
