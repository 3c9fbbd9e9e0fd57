// Small routines of the billing module that other programs of the suite
// share: a screen page shown whole, the time of day on invoices, a name
// turned from "last,first" into "first last", a range check set at run time,
// and the free records of a file.
//
// bl_show_page and bl_set_field_range work on the program's loaded screens
// (lib/form.h); bl_free_record_count on an open slot; the other two on the
// caller's text alone.
#pragma once

#include <cstdint>

// Message section of bl_set_field_range's report.
inline constexpr int BL_SECTION_FIELD_RANGE = 94;
inline constexpr int BL_NAME_WIDTH_MIN = 3;
inline constexpr int BL_NAME_WIDTH_MAX = 80;
inline constexpr int BL_TIME_12H_SIZE = 9;  // "07:05 PM" and its NUL

// Shows every display field of the screen group at repeat 0
// (form_show_group): 0, or its 42 for a group without fields.
int bl_show_page(int group);

// Replaces text (BL_TIME_12H_SIZE bytes) with the time of day in twelve-hour
// form: "HH:MM AM" before noon (hour 0 shows as 12), "HH:MM PM" from noon
// (hours above 12 less 12), the hour two digits with a leading zero.
void bl_time_12h(char* text);

// Turns a name held as "LAST,FIRST" into "FIRST LAST" in place, padded with
// blanks to `width` (text holds width + 1 bytes). The part after the first
// comma, up to the last non-blank character and as it stands (a blank after
// the comma stays), comes first, then one blank, then the part before the
// comma. Nothing changes when the width is below 3 or above 80, when the
// text (its first `width` characters) holds no comma, when the comma is the
// first character or when a blank stands just before it. Returns 0.
int bl_name_first_last(char* text, int width);

// Copies the two texts into the range texts (low up to 11 characters, high up
// to 13) of the range-check entry of field `field` in screen group `group`:
// the validation element at the field's row and column whose check kind is
// 'F' or '4'. 0; 42 after message 42 in section 94 when the group, the field
// or such an entry is missing (nothing changed).
int bl_set_field_range(int group, int field, const char* low, const char* high);

// *count := capacity - records in use of the slot's file header. 0, or the
// header read's code (count left as it was).
[[nodiscard]] int bl_free_record_count(std::int32_t* count, int slot);
