// The program tables of the ten overlay executables.
//
// Each table lists every program of its module in program-number order, with
// the overlay that holds it, and ends with an entry without a program id; an
// overlay that holds SORT00 lists it last with its own overlay number. Only the
// programs of the table's own executable have an entry routine; a program not
// built yet has none, and dispatching it is a request that cannot be run.
// Adding a program is one line: its entry routine (declared in its module's
// header, oe/oe_programs.h, bl/bl_programs.h, ci/ci_programs.h, or
// sort/sort.h) in its own overlay's table.
//
//   executable     programs
//   KXOE0002.EXE   KXOE00 KXOE01 KXOE02
//   KXOE0102.EXE   KXOE04 KXOE05 KXOE06
//   KXOE0202.EXE   KXOE07 KXOE08 KXOE50 KXOE51 KXOE53
//   KXOE0302.EXE   KXOE03 KXOE52 SORT00
//   KXBL0002.EXE   KXBL00 KXBL01 KXBL03 KXBL52
//   KXBL0102.EXE   KXBL04
//   KXBL0202.EXE   KXBL08 KXBL51 SORT00
//   KXBL0302.EXE   KXBL06 KXBL07 KXBL11 SORT00
//   KXBL0402.EXE   KXBL02 KXBL05 KXBL09 KXBL10 KXBL50
//   KXCI0002.EXE   KXCI00 ... KXCI08
#pragma once

#include "lib/pgm.h"

extern const DispatchEntry kxoe0002_table[];
extern const DispatchEntry kxoe0102_table[];
extern const DispatchEntry kxoe0202_table[];
extern const DispatchEntry kxoe0302_table[];
extern const DispatchEntry kxbl0002_table[];
extern const DispatchEntry kxbl0102_table[];
extern const DispatchEntry kxbl0202_table[];
extern const DispatchEntry kxbl0302_table[];
extern const DispatchEntry kxbl0402_table[];
extern const DispatchEntry kxci0002_table[];

// Every executable: its built-in name and its table.
struct OverlayTable {
  const char* name;  // "KXOE0002.OVR"
  const DispatchEntry* table;
};
inline constexpr int OVERLAY_COUNT = 10;
extern const OverlayTable overlay_tables[OVERLAY_COUNT];
