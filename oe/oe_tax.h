// Sales tax of an order amount through the order's tax areas and the
// chained tax codes of the receivables tax file (KXAR file 12, record n =
// tax code n; oe/oe_linked.h names its fields).
//
// oe_sales_tax_on works on the header and line buffers and the open tax-code
// file of the slots it is handed; oe_sales_tax hands it order entry's
// (oe_slot[1], oe_slot[2], oe_ar_slot[12]). Billing's invoice headers and
// lines carry the same field numbers, so billing programs tax them through
// oe_sales_tax_on:
//   header level: header 116 += the signed amount (flags 'Y', 'I'); for each
//     of the areas 30-33 whose code is not 0 and in use, the code's basis
//     picks the base (0: |header 116|, with the area's field 190-193 set to 0
//     first; 1: |amount|; 2: |amount| / |quantity|), which is taxed bracket by
//     bracket along the code's chain (field 137); header 190-193 += each tax,
//     header 36 += the taxes of bases 1 and 2, header 121 := the taxes of
//     basis 0;
//   line level ('Y' only): one area with line field 188 (basis 0 counts as
//     1); header 186 and line 189 += the tax.
// Taxes keep the amount's sign (the sign of header 116 for basis 0), so a
// call with the amount negated (and, for freight and charges, quantity -1)
// takes back exactly what the first call added.
//
// The routine keeps its own copy of the last tax-code record it read and
// reads the file again only for another code (or another tax-file slot).
// A chain of codes is walked at most OE_TAX_CHAIN_LIMIT steps; a bracket not
// above 0 taxes the whole remaining base at once; a basis other than 0, 1
// or 2 counts as 1.
//
// Order: open the files, fill oe_slot and oe_ar_slot, read the header (and
// line); then oe_sales_tax as often as needed; oe_tax_forget when the tax
// file may have changed (a new program).
#pragma once

// Tax codes are one byte, so a chain longer than this has come back on itself.
inline constexpr int OE_TAX_CHAIN_LIMIT = 255;

// The tax of `amount` (signed) for `quantity`; `flag` is the line's field 78
// or, for freight and the miscellaneous charge, control field 58 ('Y', 'I';
// anything else is not taxed); line_level 1 taxes through line field 188, 0
// through the header's four areas. No result: a code that cannot be read is
// passed over as no tax.
void oe_sales_tax(double quantity, double amount, char flag, int line_level);

// The slots oe_sales_tax_on works on: the header and line records (their
// buffers) and the tax-code file.
struct OeTaxSlots {
  int header;
  int line;
  int tax_file;
};

// oe_sales_tax on the records of `slots` instead of order entry's.
void oe_sales_tax_on(const OeTaxSlots& slots, double quantity, double amount, char flag,
                     int line_level);

// The header-level taxes of `amount` (signed) for `quantity` through the
// four areas of the header in slots.header, by the same codes, brackets,
// limits and rounding as oe_sales_tax, but changing no field: for each area
// with a code, its basis and its tax (basis 0 taxes `taxable_total`, the
// taxable total the caller will leave in header 116, with that total's
// sign; bases 1 and 2 the amount, with its sign); amount_total the sum of
// the taxes of bases 1 and 2, with the amount's sign. A program that takes a
// tax off and puts another on adds and subtracts these itself.
struct OeAreaTaxes {
  bool used[4];
  int basis[4];
  double tax[4];
  double amount_total;
};
void oe_sales_tax_areas(const OeTaxSlots& slots, double quantity, double amount,
                        double taxable_total, OeAreaTaxes* out);

// Forgets the remembered tax-code record.
void oe_tax_forget();
