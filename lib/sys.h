// Library start-up, operating-system type, station number and the end of the run.
#pragma once

extern int sys_os_type;
extern int sys_printer_count;

void sys_init();
int sys_station_init();
int sys_station_number();

// Ends the process: 0 orderly (status 0), a signal number (status 255).
[[noreturn]] void sys_exit(int signal);

// Ends the run after a fatal stop: the same clean-up as sys_exit, status 1.
[[noreturn]] void sys_fatal_exit();

// The short wait between retries of a lock answered 6 (about a millisecond).
void sys_delay();
