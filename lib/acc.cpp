// Minimal stand-in so that the components built first can link; replaced whole
// by this component's own implementation.
#include "lib/acc.h"

int acc_check(const char*, const char*, int) { return 0; }
const char* acc_operation_name(int) { return ""; }
int acc_module_has_codes(const char*) { return 0; }
