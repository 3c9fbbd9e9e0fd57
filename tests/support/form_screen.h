// The screen that form-entry tests run on: an ANSI station with its screen
// active, a line-message file in QFILES (so a refusal is one line on row 23,
// not a window that waits), and an empty pool. Call form_screen_up in a
// fixture's SetUp (with a FakeConsole alive) and form_screen_down in its
// TearDown.
#pragma once

#include <string>

void form_screen_up(const std::string& files_dir);
void form_screen_down();
