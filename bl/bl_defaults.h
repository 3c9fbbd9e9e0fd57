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
