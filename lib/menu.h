// The menu line (row 22) and the break menu (Ctrl-Z).
//
// A menu is shown as "Select- Quit," followed by its items, and answered by
// typing the beginning of an item, Q for Quit, a number (when the last item is
// "#"), or a program request: P with a program number of this module ("P5"),
// or P with a module code and a number ("PKXBL03"). Answers are upper-cased as
// they are typed.
//
// Order of calls: once the screen is set up (lib/scr.h).
#pragma once

// Shows the menu of items[1..count] (items[0] is not used) and returns the
// choice: 1..count for an item, count + n for a number n (0-99, when the last
// item begins with '#'), 0 for Quit in modes 1 and 3. Quit in mode 0 chains to
// the module menu, in mode 2 to the product menu; a program request chains to
// the program (refused with message 413 in mode 3); those do not return.
int menu_select(const char* const* items, int count, int mode);

// The break menu: Abort exit (returns), Quit (clears the screen, ends the run),
// Product menu, Module menu (chain). full_screen: on line 23; otherwise as a
// console line.
void menu_break(int full_screen);

// Parses a program request: "P" then one or two digits (a program of
// `module`), or "P", a module code of four characters (letters, the second
// may be a digit) and up to two digits. On success writes "Pmmmmnn" (8 bytes
// with the NUL) into out and returns true.
bool menu_program_request(const char* answer, const char* module, char* out);
