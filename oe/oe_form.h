// The two form routines of order entry: entering one page (a screen group at
// its first repeat position) with the program's shared status word, and
// showing a range of pages.
//
// Order: form_load_screens and the program's bindings (lib/form.h), then
// oe_enter_page and oe_show_pages as the program goes. oe_page_status is the
// status word form_enter reads and leaves (lib/form_entry.h): 0 starts at the
// group's first enterable field; the program sets it before a page as it
// needs.
#pragma once

// The program's shared status word of form entry.
extern int oe_page_status;

// form_enter over the group at its first repeat position with
// oe_page_status; a negative group is shown first (form_show_group) and then
// entered. 45 when the user backed out (escape or back from the first
// field), 0 otherwise (a failed store has been reported by form entry).
[[nodiscard]] int oe_enter_page(int group);

// form_show_group for each group from first to last (first position).
void oe_show_pages(int first, int last);
