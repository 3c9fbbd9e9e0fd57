// Processes: starting another executable in this process, the end of the
// process, the signals that end the run, and this executable's own directory.
//
// Invariants:
// - Nothing is ever run through a shell or looked up on the search path: an
//   executable is started by the path given, exactly.
// - The signals are handled by name: hang-up, terminate and quit go to the
//   handler that the library installs (it ends the run in order, status 255);
//   interrupt and terminal stop are ignored (Ctrl-C and Ctrl-Z are keys of the
//   system); every other fatal signal restores the console and ends the
//   process by its default action; a child's exit keeps its default (it
//   never ends the run).
//
// Order of calls: os_signals_install once the console is set up;
// os_signals_default before the process ends or starts another executable
// (os_exec resets them itself).
#pragma once

#include <cstddef>

// Starts the executable at `path` in place of this process with the
// null-terminated argument vector argv. Answers only on failure, with the
// system error number (OS_ENOMEM when the system lacked memory, OS_ENOENT when
// there is no such file, ...); the end signals are installed again then.
int os_exec(const char* path, const char* const argv[]);

// True when `path` names a regular file that this process may execute.
bool os_can_exec(const char* path);

// The directory of this process's own executable, with a trailing '/', into
// out (cap bytes). 0, or -1 when it cannot be found or does not fit (out "").
int os_self_dir(char* out, std::size_t cap);

// The three signals that end the run (hang-up, terminate, quit), 0-terminated.
extern const int os_end_signals[4];

// Every other signal whose default ends the process (segmentation fault,
// abort, bus error, arithmetic fault, broken pipe, alarm, the user signals,
// ...), 0-terminated.
extern const int os_fatal_signals[];

// Installs `on_end` for the end signals (each blocks the others while it
// runs), ignores interrupt and terminal stop, and gives every fatal signal a
// handler that restores the console (its saved settings and a reset of the
// terminal's attributes, async-signal-safe) and then lets the signal's
// default action end the process, core dump and status as without it.
void os_signals_install(void (*on_end)(int));

// Puts every signal that os_signals_install touched back to its default.
void os_signals_default();

// Ends the process at once with `status` (no exit handlers, no flushing).
[[noreturn]] void os_exit(int status);
