// The pop-up calculator with its paper tape (Ctrl-C in the field editor).
#pragma once

// Runs the calculator; on Select the entry, cut to width characters, is
// copied into out; otherwise out is left as it was. Returns 0, or the window's
// failure code when the window cannot be opened.
int calc_popup(char* out, int width);
