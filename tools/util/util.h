// The station utility stand-in: program 2 of the utility module UTIL
// ("Specify Station"), in the executable UTIL0002.EXE.
//
// The real utility that sets up stations lies outside the system. A station
// whose record in UTCONFIG.DAT is missing, unreadable or not set up is sent
// here (ses_run_setup_utility); this program says so on the console, tells
// how to set the station up, and returns to the product menu on RTN, or ends
// the run on Q. It runs without the start-up prologue: the station it would
// need is the one that is not set up.
#pragma once

#include "lib/pgm.h"

// The program table of UTIL0002.EXE: UTIL02 in overlay 00.
extern const DispatchEntry util0002_table[];

// The entry of program UTIL02. Never returns.
[[noreturn]] void UTIL02();
