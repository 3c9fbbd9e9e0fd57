// Numbers: rounding and the number texts of the system.
#pragma once

// Rounds *value in place to `decimals` places (only the low four bits count):
// mode 'N' half away from zero, 'U' up whenever the first dropped digit of
// six decimals is not 0, any other mode cuts. Returns 0.
int num_round(double* value, int decimals, char mode);
