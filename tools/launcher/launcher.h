// The launcher KORAXC.EXE: starts the overlay executable that its first
// argument names, with the request (its second argument) as the executable's
// only argument. It stands in for the one outside the system that the
// overlays start (lib/pgm: pgm_exec_overlay).
//
// Where it looks: a name with a directory in it (kept from the request) is
// started as it stands; a plain name in the QPROGS directory, then in the
// launcher's own directory. Never the search path, never the current
// directory (unless QPROGS names it), never a shell.
//
// When the executable cannot be started: for lack of memory it shows
// "Insufficient Memory Available." and ends (status 1), as the overlays do;
// otherwise it says so and starts the product menu KORAX.EXE in its place,
// and a product menu that cannot be started ends the run (status 1).
#pragma once

#include <cstddef>

// The path that `exe` is looked for at, try by try (0 the first), into out.
// False when there is no such try (or it does not fit).
bool launcher_candidate(const char* exe, int index, char* out, std::size_t cap);

// Starts exe with request (null: no argument) from its first candidate that
// starts. Returns only when none did, with the system error number of the
// last try; ends the run (status 1) when one failed for lack of memory.
int launcher_start(const char* exe, const char* request);

// The launcher's process entry (argv: own name, executable, request).
// Returns only through a start, or ends the run.
[[noreturn]] void launcher_main(int argc, char** argv);
