// KORAX.EXE, the product menu: the first screen of a station, from which each
// module's menu is started and to which every module menu's Quit returns.
//
// The product menu is a program of the dispatcher (lib/pgm.h) like every
// other: its executable has a one-entry table whose program id is the
// product menu's request "KORAX.OVR". Its menu line offers "Order Entry",
// "Billing" and "Customer Information" (picked by their first letters) and
// Quit. A module leaves the request of its menu, program 0 of release 2
// ("KXOE0002.OVR"), and the dispatcher starts that module's executable
// through the launcher KORAXC.EXE as it starts any other overlay; when it
// cannot, the load error is shown and the product menu comes back. Quit
// clears the screen and ends the run with status 0. The program runs as the
// product level ORAX (the module code of the dispatcher's context).
//
// Order of calls: main installs KORAX_TABLE under KORAX_OWN_NAME and runs
// pgm_main.
#pragma once

#include "lib/pgm.h"

// The module code of the product level: F1 on the menu line shows the
// menu help of ORAXHELP.DAT, and the break menu's "Module menu" is this menu.
inline constexpr const char* KORAX_MODULE = "ORAX";

// The executable's built-in name: the product menu's request.
inline constexpr const char* KORAX_OWN_NAME = "KORAX.OVR";

// The table of the product menu's one program.
extern const DispatchEntry KORAX_TABLE[];

// The modules of the menu line, in its order.
inline constexpr int KORAX_MODULES = 3;
extern const char* const KORAX_MODULE_CODES[KORAX_MODULES];  // "KXOE", "KXBL", "KXCI"
extern const char* const KORAX_MODULE_TITLES[KORAX_MODULES];

// The product menu program. Never returns: a module's menu is chained to,
// Quit ends the run.
void korax_product_menu();
