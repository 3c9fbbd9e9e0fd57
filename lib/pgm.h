// Program dispatch, chaining and program end.
#pragma once

// Ends the current program and names its successor ("MAINMENU", "Pnn", "PMMMMnn").
[[noreturn]] void pgm_chain(const char* name);

// Ends the current program: releases locks, slots and pool, back to the dispatcher.
[[noreturn]] void pgm_end();
