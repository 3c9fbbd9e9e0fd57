// Program dispatch, chaining and program end: the overlay's process entry.
//
// Every overlay executable holds some programs of one module and a static
// table of DispatchEntry, one per program of the module in program-number
// order (ended by an entry without a program id); only the programs of this
// executable have an entry routine. The request names the next program:
// "%s%4s%02d%02d.OVR" (directory, module code, program number, release 2),
// the product menu "KORAX.OVR", or empty (the product menu). Its program id is
// the six characters in front of its last six ("02.OVR").
//
// A program of this overlay is called by pgm_dispatch; it never returns but
// ends through pgm_end (directly or by chaining), which releases the lock
// table, closes every file slot, empties the pool and throws PgmReturn, which
// only pgm_dispatch catches. A program of another overlay is started through
// the launcher KORAXC.EXE (executable name, unchanged request), which replaces
// this process.
//
// A request that cannot be run (a program of this module without an entry
// routine or not in the table, an executable or launcher that cannot be
// started, a request that would exceed its 69 characters) is answered with
// status 1: "Error in loading overlay", then the module menu of the last
// module, then the product menu; a product menu that cannot be started ends
// the run (status 1).
//
// Order of calls: pgm_install, then pgm_main (never returns). Programs call
// pgm_chain / pgm_end / pgm_return, never catch PgmReturn.
#pragma once

#include <cstdint>

// One program of an overlay's table.
struct DispatchEntry {
  const char* id;       // program id, six characters ("KXOE01"); null ends the table
  void (*entry)();      // entry routine; null for a program of another overlay or not built
  const char* overlay;  // overlay number text, two digits
};

// The exception of program end: thrown by pgm_return, caught by pgm_dispatch.
struct PgmReturn {
  int code;
};

// The request that the dispatcher runs next (at most 69 characters and a NUL).
inline constexpr int PGM_REQUEST_SIZE = 70;
extern char pgm_request_text[PGM_REQUEST_SIZE];

// Set when the request that a program left would have exceeded its 69
// characters: the next dispatch answers status 1 (pgm_request_text holds the
// request cut, for the message).
extern bool pgm_request_refused;

// The system error number of the last failed start of another executable, 0
// when none failed since the last dispatch (shown in the load error).
extern int pgm_exec_errno;

// The product menu's request.
inline constexpr const char* PGM_PRODUCT_MENU = "KORAX.OVR";

// A program directory (a path-table entry or QPROGS).
inline constexpr int PGM_DIR_SIZE = 80;

// Sets this executable's built-in name (sys_own_overlay_name, "KXOE0002.OVR")
// and its program table.
void pgm_install(const char* own_name, const DispatchEntry* table);

// The process entry: runs requests until the run ends (through sys_exit).
[[noreturn]] void pgm_main(int argc, char** argv);

// Runs the program that `request` names. *status 0: a program of this
// overlay ran and has ended; 1: the request cannot be run (see above).
void pgm_dispatch(const char* request, int* status);

// i+1 when entry i has program id `id` and lives in this overlay, -(i+1) when
// it lives in another overlay, 0 when the id is not in the table.
std::int16_t pgm_lookup(const char* id);

// Starts the overlay executable that holds the request's program (overlay
// number `overlay`) through the launcher. Answers 1 when it cannot be started
// (a successful start never returns).
int pgm_exec_overlay(const char* request, const char* overlay);

// Ends the run (status 1) when the launcher could not be started for lack of
// memory (exec_errno OS_ENOMEM); otherwise returns.
void pgm_check_exec(int exec_errno);

// Back to the dispatcher with code (0 is passed as 1).
[[noreturn]] void pgm_return(int code);

// Ends the current program: releases locks, slots and pool, back to the dispatcher.
[[noreturn]] void pgm_end();

// Ends the current program and names its successor ("MAINMENU", "Pnn", "PMMMMnn").
[[noreturn]] void pgm_chain(const char* name);

// The steps of pgm_chain: the module menu (or the product menu) in place of a
// program that is not set up; the product menu; the request for a program.
[[noreturn]] void pgm_chain_fallback(char* dir, const char* module, int number);
[[noreturn]] void pgm_to_product_menu();
[[noreturn]] void pgm_request(const char* dir, const char* module, int number);

// The directory of the module's program for this station's company into dir
// (PGM_DIR_SIZE bytes). 0 with the directory (possibly empty); 1 when the
// program is not set up for the company. A company file that cannot be opened
// is reported (section 65) and, for a program other than 0, leads to the
// module menu (pgm_chain_fallback, no return).
int pgm_program_dir(const char* module, int number, char* dir);
