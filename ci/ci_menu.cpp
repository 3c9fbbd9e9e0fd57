// The customer-information module menu KXCI00: the module menu of
// oe/oe_menu.h with this module's values (programs 1-8, no system programs
// from 50, no byte of the program-setup record cleared).
#include "ci/ci_programs.h"
#include "oe/oe_menu.h"

namespace {
const ModuleMenuValues kCustomerInformation = {
    "Customer Information", "KXCI", -1, {{1, 8}, {0, -1}}};
}  // namespace

void KXCI00() { oe00_module_menu(kCustomerInformation); }
