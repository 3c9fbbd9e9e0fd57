// Program dispatch, chaining and program end.
#pragma once

// Ends the current program and names its successor ("MAINMENU", "Pnn", "PMMMMnn").
[[noreturn]] void pgm_chain(const char* name);

// Ends the current program: releases locks, slots and pool, back to the dispatcher.
[[noreturn]] void pgm_end();

// The request that the dispatcher runs next (at most 69 characters and a NUL).
inline constexpr int PGM_REQUEST_SIZE = 70;
extern char pgm_request_text[PGM_REQUEST_SIZE];
