// Access codes: the check that guards programs and protected operations.
//
// A company's access codes are record 2 of its company file DS.DAT (layout in
// lib/ses.h): 108 big-endian int16 codes, entries 0-99 for programs 0-99 and
// 100-107 for the operations below; 0 means no code. Modules of the product
// whose third and fourth letters are IM, RG, MM or FX, and every module outside
// the product, have no access codes.
//
// The check fails closed: when the access record cannot be read, the program
// or operation is refused (the failure reported, 22 returned).
#pragma once

inline constexpr int ACC_CLEAR = 100;
inline constexpr int ACC_PURGE = 101;
inline constexpr int ACC_DELETE = 102;
inline constexpr int ACC_REPRINT = 103;
inline constexpr int ACC_SYSTEM_MANAGER = 104;
inline constexpr int ACC_ADD = 105;
inline constexpr int ACC_CHANGE = 106;
inline constexpr int ACC_PRICE_CHANGE = 107;
inline constexpr int ACC_ENTRIES = 108;

// Checks program or operation n of the module for the company, asking for the
// code on row 22 when one is set. 0 allowed; 22 refused: a wrong code, n above
// 107, or an access record that could not be read (that failure - 66 for a
// missing company file, or the open or read code - is reported in section 0
// with the file name first). Anything but 0 means refused.
[[nodiscard]] int acc_check(const char* module, const char* company, int n);

// The name of protected operation n (100-107), or "" for another n.
const char* acc_operation_name(int n);

// 1 when the module has access codes and a station company: a product module
// ("KX..") other than ..IM, ..RG, ..MM, ..FX.
int acc_module_has_codes(const char* module);
