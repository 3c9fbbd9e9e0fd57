// Screen output: the one character sink, cursor, attributes, windows' cells.
//
// Interface fixed for every component; the component's own file comment comes
// with its implementation.
#pragma once

#include "lib/pf.h"

int scr_put_char(int ch);
void scr_flush();
int scr_set_cursor(int row, int col);
int scr_set_attr(int flags);
int scr_change_attr(int flags);
int scr_clear_line(int row);
void scr_shutdown();

// scr_print_at(row, col, attr, format, ...): cursor, attribute, formatted text
// through scr_put_char, then a flush.
int scr_vprint_at(int row, int col, int attr, const char* fmt, const PfArg* args, int nargs);

template <typename... A>
int scr_print_at(int row, int col, int attr, const char* fmt, const A&... a) {
  const PfArg args[] = {PfArg(a)..., PfArg(0)};
  return scr_vprint_at(row, col, attr, fmt, args, static_cast<int>(sizeof...(A)));
}
