// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/sys.h"

#include <cstdlib>

int sys_os_type = 5;
int sys_printer_count = 31;

void sys_init() {}
int sys_station_init() { return 0; }
int sys_station_number() { return 0; }
void sys_exit(int signal) { std::exit(signal ? 255 : 0); }
void sys_fatal_exit() { std::exit(1); }
void sys_delay() {}
