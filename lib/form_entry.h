// Form entry and validation: the input driver of every fill-in screen.
//
// form_enter walks the enterable fields of one group of the loaded screen
// formats (lib/form.h) at one repeat position, edits each through the field
// editor (lib/edit.h), checks the typed text by the field's type and its
// validation entry, converts it and stores it into the bound record field
// (dd_put_field) or the bound program variable. The user moves back a field
// (up arrow), jumps forward by a count (";n" or "@n"), to the end (";0"), asks
// for help (F1) or a look-up list (F6).
//
// Field bytes that matter here: input class 23 ('I' input, 'M' input that a
// jump may not pass and that may not be left unchanged and empty, 'V' input,
// anything else display only); input case and highlight 22; justification 25;
// validate flag 26; width 18; type 19; decimals 20; rounding 21; variable or
// data field 17; number 8-9; module and file 10-15; record group 16.
//
// The entry position (form_entry_position) is the current element of the
// screen table; it is valid between calls only for the group just entered.
//
// Status word of form_enter, on entry: 0 the group's first enterable field,
// n > 0 n enterable fields further on, -2 the group's last enterable field;
// after a return of 45 it is -2 (the user backed out of the first field).
//
// Every refusal of typed input is message 62 in section 76, and the same field
// is edited again.
//
// Order of calls: form_load_screens and form_bind_var (lib/form.h), the
// group's files open (dd_open_files); then form_enter as the program goes. The
// check routines work on the current field (the entry position).
#pragma once

#include <cstdint>

struct FormElement;

inline constexpr int FORM_SECTION_ENTRY = 76;

// The current element of form entry (null before the first form_enter).
extern FormElement* form_entry_position;

// Runs entry over the group's fields at the repeat position. 0 when the user
// went past the last field (or the group has no enterable field or was not
// found); 45 when the user backed out of the first field (status -2); the
// code of a failed store, already reported in section 76. A negative group
// makes Enter cut the text at the cursor in every field.
[[nodiscard]] int form_enter(int group, int repeat, int* status);

// Checks, converts and stores the text for the current field. `text` holds
// at least 256 bytes (a date is rewritten, a text justified in place). 0
// stored; -1 invalid (the caller shows message 62); 12 when the field's data
// file is not open; or the code of dd_put_field, form_variable_ptr or
// form_check_entry.
[[nodiscard]] int form_validate_input(int group, char* text);

// The current field's validation: 0 valid, -1 invalid (always 0 unless the
// field is enterable and its byte 26 is 'Y'). `text` holds 256 bytes: a key
// look-up rewrites it.
[[nodiscard]] int form_check_entry(int group, char* text);

// 0 when the text is one of the validation's items, -1 otherwise.
[[nodiscard]] int form_check_value_list(const FormElement* valid, const char* text);

// A look-up validation against an open file: 0 valid, -1 invalid. A key
// look-up ('1', 'V') replaces the text by the key found, cut to the current
// field's width. No such file open: valid.
[[nodiscard]] int form_check_lookup_file(const FormElement* valid, char* text);

// 0 when low <= value <= high as numbers, 1 outside or when a text does not
// parse as a number.
[[nodiscard]] int form_check_range(const char* low, const char* value, const char* high);

// The range test of a 'D' field's text against its pattern: 0 inside, 1 not.
[[nodiscard]] int form_check_number_text(const char* text);

// Moves the entry position to the group's last enterable field.
void form_back_to_last_field(int group);

// Moves on by *count enterable fields (see form_entry.cpp): 0 on an enterable
// field, -1 when the group was left, -2 when a field passed fails its check
// (it stays current).
int form_advance_fields(int group, int* count);

// 1 when the current field's class is not 'I', 'M' or 'V'.
int form_field_is_display_only();
