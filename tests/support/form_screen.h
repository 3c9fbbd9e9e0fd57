// The screen that form-entry tests run on: an ANSI station with its screen
// active, a line-message file in QFILES (so a refusal is one line on row 23,
// not a window that waits), and an empty pool. Call form_screen_up in a
// fixture's SetUp (with a FakeConsole alive) and form_screen_down in its
// TearDown.
#pragma once

#include <cstddef>
#include <string>

void form_screen_up(const std::string& files_dir);
void form_screen_down();

// The bytes that a variable of field type `type` takes in a test's generic
// cell of `cell` bytes, as form_bind_var is told them: 2 for 'I', 4 'L', 1
// 'Y', 8 'D', 'F' and 'J', the whole cell for a text.
std::size_t form_cell_size(char type, std::size_t cell);
