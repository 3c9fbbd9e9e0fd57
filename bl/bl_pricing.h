// The pricing of an invoice: a line's extension, the running totals of the
// invoice header, the sales tax of lines and charges, the freight of the
// master boxes, the invoice total, and the whole-invoice recalculations.
//
// Transfer Orders From OE (names bl03_) and Prepare Invoices (bl04_) price
// alike except where a pair's comment says otherwise; each pair is one
// routine with the differences as its variant. The routines work on the
// current record buffers of the billing files in bl_slot (invoice header
// file 1, line file 2, box file 4), on the carrier file of bl_pricing, and
// tax through oe_sales_tax_on with the header, the line and the receivables
// tax file (oe_ar_slot[AR_FILE_TAX_CODES]).
//
// Totals are kept incrementally: a line is added with its values, taken out
// by adding it again with its quantity negated, and a changed charge is taxed
// with -1 x the old charge and then 1 x the new one. Nothing of the freight or
// the miscellaneous charge is taxed while the invoice is tax-exempt (header
// 107 not blank: bl_pricing.tax_exempt, which the programs set whenever an
// invoice is read, chosen or saved).
//
// Order: open the files and fill bl_slot and oe_ar_slot; read record 0 of the
// line file and bl_pricing_load_control; bl_pricing_load_carriers; read the
// invoice header (bl_pricing.header_record its number) and
// bl_pricing_note_exempt; then any routine.
#pragma once

#include <cstdint>

#include "bl/bl_freight.h"

// The pricing state of the program: no other state is kept between calls.
struct BlPricing {
  BlCarrierFile carriers;          // file 5 and its control record
  std::int32_t header_record = 0;  // record of the invoice header in its buffer
  char charge_tax_flag = 'N';      // control 58: freight and the miscellaneous charge
  bool boxes_kept = false;         // control 63 'Y'
  bool tax_exempt = false;         // header 107 not blank
  double credit_limit = 0;         // Prepare Invoices: the customer's 27 (0 = none)
  double exposure = 0;             // Prepare Invoices: the customer's 47 + 56
  double tax_shown = 0;            // bl04_invoice_total: 36 + 121 + 186
};
extern BlPricing bl_pricing;

// Control 58 and 63 and the decimals (bl_load_decimals) from record 0 of the
// line file in the slot's buffer. 0, or a field's code.
[[nodiscard]] int bl_pricing_load_control(int slot);

// The carrier file's slot (bl_slot[BL_FILE_CARRIERS]) and control record.
// 0, or the read's code.
[[nodiscard]] int bl_pricing_load_carriers();

// bl_pricing.tax_exempt from header 107 in the header's buffer.
void bl_pricing_note_exempt();

// The gross, discount and net of the last line extension.
struct BlLineAmounts {
  double gross;
  double discount;
  double net;
};
extern BlLineAmounts bl_line_amounts;

// The values bl04_load_line_values reads from the current line.
struct BlLineValues {
  double quantity;      // 74 shipped
  double price;         // 75
  double discount_pct;  // 76
  double unit_weight;   // 80
  char tax_flag;        // 78
};
extern BlLineValues bl_line_values;

// bl_line_amounts for `quantity` from the current line's price (75) and
// discount percent (76). Transfer: gross = quantity x price, discount =
// round2(gross x percent x 0.01), net = gross - discount, gross and net then
// rounded to money. Prepare Invoices: gross = round2(quantity x price), net =
// round2(gross - gross x 0.01 x percent), the discount unrounded before.
// 0, or a field's code.
[[nodiscard]] int bl03_line_extension(double quantity);
[[nodiscard]] int bl04_line_extension(double quantity);

// Reads 74, 75, 76, 78 and 80 of the current line into bl_line_values and
// runs bl04_line_extension for its quantity shipped. 0, or a field's code.
[[nodiscard]] int bl04_load_line_values();

// oe_sales_tax_on the invoice header, the current line and the tax file.
void bl_sales_tax(double quantity, double amount, char flag, int line_level);

// The charge of a box's freight or the miscellaneous charge changed from
// old_charge to new_charge: taxed at header level with the control 58 flag,
// -1 x old and then 1 x new; nothing while the invoice is tax-exempt.
void bl_tax_charge_change(double old_charge, double new_charge);

// Adds one line's effect to the invoice header and puts the header.
// Transfer: 28 += quantity x weight; 34 += gross, 35 += -discount (both
// unrounded before the sum's rounding); the header-level tax of the net; the
// total. The line-level tax is the caller's. Prepare Invoices: 28 always;
// with a quantity not 0 the amounts rounded as its extension, the
// header-level and the line-level tax of the net and the total; last the
// credit test: message 132 (a warning) when the customer has a limit and the
// invoice total and the exposure exceed it. show: screen group 24 is shown.
// 0, or the first failing field's or put's code.
[[nodiscard]] int bl03_add_line_totals(double quantity, double price, double unit_weight,
                                       double discount_pct, char tax_flag, int show);
[[nodiscard]] int bl04_add_line_totals(double quantity, double price, double unit_weight,
                                       double discount_pct, char tax_flag, int show);

// Header 38 := round2(34 + 35 + 36 + 37 + 53 + 121 + 186) in the header's
// buffer (not put). Prepare Invoices also sets bl_pricing.tax_shown and, with
// show, blanks group 47 and shows groups 45-46 and 48-50; Transfer's screens
// have no totals page, so its show flag has nothing to show. 0, or a field's
// code.
[[nodiscard]] int bl03_invoice_total(int show);
[[nodiscard]] int bl04_invoice_total(int show);

// The freight of one box: Transfer's rules (nothing when boxes are not kept,
// a negative weight mirrors too) and Prepare Invoices' (an empty box is free,
// message 173 when the first carrier's maximum weight is below the weight).
// The result in in->freight. 0, or a carrier read's code.
[[nodiscard]] int bl03_box_freight(BoxFreightInput* in);
[[nodiscard]] int bl04_box_freight(BoxFreightInput* in);

// The freight input of the box in the box slot's buffer: its weight, value
// and minimum-weight flag, and the header's carrier and charge flags.
// 0, or a field's code.
[[nodiscard]] int bl_freight_input(BoxFreightInput* in);

// Carries a line or serial box into the invoice's master box of that
// number: found or created in number order (a new one Transfer marks 150
// "N", Prepare Invoices leaves blank; header 47/48 follow), 28 += weight,
// 96 += value, the freight re-priced (Transfer always, Prepare Invoices only
// with `recompute`), the freight's tax changed, header 37 += new - old, the
// total; the master box and the header put. 0; the failing add of a new
// master box (-1, nothing changed) or another step's code.
[[nodiscard]] int bl03_merge_master_box(int number, double value, double weight);
[[nodiscard]] int bl04_merge_master_box(int number, double value_change, double weight_change,
                                        int recompute);

// Every tax of the invoice again: header 36, 116, 121, 186, 190-193 := 0;
// each line valued, taxed at header and line level (189 := its line tax) and
// put; with control 58 'Y' each master box's freight taxed as one unit; the
// miscellaneous charge taxed as one unit with the control 58 flag; the
// total. Nothing of the charges while the invoice is tax-exempt. The header
// is left in its buffer for the caller's put. 0, or the first failing code.
[[nodiscard]] int bl04_recompute_taxes();

// Every master box's freight again (bl04_box_freight): 95 := new, a changed
// freight's tax changed, header 37 += new - old; the box and the header put;
// then the total. 0, or the first failing code.
[[nodiscard]] int bl04_recompute_freight();
