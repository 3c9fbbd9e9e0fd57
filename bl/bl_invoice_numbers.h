// Invoice numbers and due dates that Transfer Orders From OE and Prepare
// Invoices share: whether a number is on another invoice, the next number
// from the billing control record, and a day of the month after a date.
//
// Numbers are 8-character numeric texts (header field 124, index 6). The next
// number is field 54 of record 0 of the invoice-line file; it is taken only
// while the caller holds that record's lock, and read again under it, so two
// stations never take one number. A number an invoice already holds (typed
// earlier in Prepare Invoices) is passed over.
#pragma once

#include <cstdint>

inline constexpr int BL_INVOICE_NUMBER_LEN = 8;

// Whether an invoice other than record `self` holds the 8-character number
// (index 6 searched over all eight characters; the index open in bl_slot or
// found among the open slots). A failing search counts as not on file.
bool bl_invoice_number_used(const char* number, std::int32_t self);

// Takes the next invoice number: record 0 of the line file (bl_slot[2]) read
// again, field 54 taken (numbers on file passed over) and stored
// incremented, record 0 put back. The caller holds record 0's lock. The
// number into number (9 bytes). 0 or the first failing code.
[[nodiscard]] int bl_take_next_invoice_number(char* number);

// The day number of day `day` (below 1 counts as 1) of the month after the
// month of `date`, counted on from the 1st (day 31 of a 30-day month is the
// 1st of the month after; December goes to January of the next year); 0 when
// that month lies beyond the last date.
std::int32_t bl_day_of_next_month(std::int32_t date, int day);
