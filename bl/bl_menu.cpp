// The billing module menu KXBL00: the module menu of oe/oe_menu.h with
// billing's values (programs 1-11 and 50-52; byte 53 of the program-setup
// record is cleared on entry).
#include "bl/bl_programs.h"
#include "oe/oe_menu.h"

namespace {
const ModuleMenuValues kBilling = {"Billing", "KXBL", 53, {{1, 11}, {50, 52}}};
}  // namespace

void KXBL00() { oe00_module_menu(kBilling); }
