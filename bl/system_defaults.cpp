// System Defaults (KXBL50): the system manager keeps billing's control record
// (BlControl, record 0 of the invoice-line file): the next invoice number,
// the options, the linked receivables, inventory and order-entry companies,
// the invoice print layout, the non-inventory defaults and the decimals,
// which "Decimals" also copies into the print layouts.
//
// Screens (kit/screens/KXBL.toml, program 50): 12 the next invoice number,
// 16 the options, 17 and 4, 5 and 6, 7 and 8 the receivables, inventory and
// order-entry code and name, 3 the invoice layout with the list 2, 9 the
// default warehouse, 10 the non-inventory line, 14 the miscellaneous-charge
// account, 13 and 18 the cost options, 11 the decimals.
// Files: billing 2 exclusively for the whole run; while a link is checked the
// linked company's company file and dictionary, and inventory files 1 and 3
// or order-entry file 2, opened for look-up and closed again.
// Writes: the control record (the normalised options at once; the links and
// the layout after ARE YOU SURE), and the decimals into the print layouts.
#include <cstring>

#include "bl/bl_defaults.h"
#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/rpt.h"
#include "lib/ses.h"
#include "oe/oe_linked.h"
#include "oe/oe_records.h"

namespace {

constexpr int kSection = 0;
constexpr int kProgram = 50;
constexpr int kInvoicePrinting = 10;
constexpr int kNoCompany = 16;  // an inventory company record missing
constexpr int kOtherReceivables = 297;
constexpr int kOtherInventory = 298;
constexpr int kCostNotice = 425;
constexpr int kLayoutMax = 100;

enum Group {
  kGList = 2,
  kGLayout = 3,
  kGArName = 4,
  kGInCode = 5,
  kGInName = 6,
  kGOeCode = 7,
  kGOeName = 8,
  kGWarehouse = 9,
  kGNonInventory = 10,
  kGDecimals = 11,
  kGNumber = 12,
  kGCostPage = 13,
  kGMiscAccount = 14,
  kGOptions = 16,
  kGArCode = 17,
  kGCostLines = 18,
};

struct State {
  int lines = -1;  // billing file 2, exclusive
  BlLink ar{AR_MODULE, BL_CTL_AR_COMPANY, kGArCode, kGArName, {}, {}};
  BlLink in{IN_MODULE, BL_CTL_IN_COMPANY, kGInCode, kGInName, {}, {}};
  BlLink oe{OE_MODULE, BL_CTL_OE_COMPANY, kGOeCode, kGOeName, {}, {}};
  bool warehouses = false;
  int list_position = -1;
  char layout_text[8] = {};
};

State* st = nullptr;

int get(FieldRef f, void* v) { return dd_get_field(f.group, f.number, v, st->lines); }
int put(FieldRef f, const void* v) { return dd_put_field(f.group, f.number, v, st->lines); }

int read_control() {
  std::int32_t zero = 0;
  return rec_op(REC_GROUP_CONTROL, &zero, st->lines, 'G');
}
int write_control() {
  std::int32_t zero = 0;
  return rec_op(REC_GROUP_CONTROL, &zero, st->lines, 'P');
}

bool linked(const BlLink& l) { return ses_company_code_valid(l.code); }

// ---- the preparation ----

void normalise_options() {
  std::int16_t layout = 0;
  (void)get(BL_CTL_INVOICE_LAYOUT, &layout);
  pf_sprintf(st->layout_text, "%d", layout < 0 || layout > kLayoutMax ? 1 : layout);
  bl_normalise_flag(BL_CTL_TAX_TOTALS, "YNL", st->lines);
  bl_normalise_flag(BL_CTL_FREIGHT_TAXABLE, "YN", st->lines);
  bl_normalise_flag(BL_CTL_USE_BOXES, "YN", st->lines);
  bl_normalise_flag(BL_CTL_NI_TAX_FLAG, "YN", st->lines);
  bl_at_least_one(BL_CTL_DEFAULT_WAREHOUSE, st->lines);
  bl_at_least_one(BL_CTL_NI_ACCOUNT, st->lines);
  bl_at_least_one(BL_CTL_MISC_ACCOUNT, st->lines);
}

// A link of the preparation: "00" (stored) when it is no company code,
// else its name shown (66 naming the company file when that is missing).
void prepare_link(BlLink& l) {
  char v[256] = {};
  (void)get(l.field, v);
  pf_sprintf(l.code, "%.2s", v);
  l.name[0] = 0;
  if (!linked(l)) {
    pf_sprintf(l.code, "00");
    (void)put(l.field, l.code);
    (void)form_blank_group(l.name_group, 0);
  } else {
    const int rc = bl_link_company_name(l);
    if (rc == RC_NOT_FOUND) {
      char name[16];
      pf_sprintf(name, "%4s%2sDS.DAT", l.module, l.code);
      (void)msg_report(kSection, RC_NO_DS, name);
    }
    if (rc == RC_OK) (void)form_show_group(l.name_group, 0);
  }
  (void)form_show_group(l.code_group, 0);
}

void show_inventory_groups() {
  if (!linked(st->in)) return;
  if (st->warehouses) (void)form_show_group(kGWarehouse, 0);
  (void)form_show_group(kGNonInventory, 0);
}

int prepare() {
  st->list_position = -1;
  if (read_control() != RC_OK) return -1;
  normalise_options();
  for (int g : {kGNumber, kGOptions, kGMiscAccount}) (void)form_show_group(g, 0);
  prepare_link(st->ar);
  prepare_link(st->in);
  st->warehouses = false;
  if (linked(st->in) && bl_warehouse_flag(st->in.code, &st->warehouses) == RC_OK &&
      !st->warehouses) {
    const std::int16_t none = 0;
    (void)put(BL_CTL_DEFAULT_WAREHOUSE, &none);
  }
  for (int g : {kGInCode, kGNonInventory, kGCostPage}) (void)form_show_group(g, 0);
  prepare_link(st->oe);
  (void)form_show_group(kGLayout, 0);
  (void)form_show_group(kGCostLines, 0);
  show_inventory_groups();
  return write_control();
}

// ---- the link checks ----

// The name of a company that passed its checks is shown.
int shown(const BlLink& l, int rc) {
  if (rc == RC_OK) (void)form_show_group(l.name_group, 0);
  return rc;
}

// Step 2: 0, or a refusal already reported.
int check_receivables() {
  if (!linked(st->ar)) return msg_report(kSection, RC_INVALID, nullptr);
  return shown(st->ar, bl_check_linked_company(st->ar, RC_NOT_FOUND));
}

// Step 3: a code that is no company code silently becomes "00".
int check_inventory() {
  st->warehouses = false;
  if (!linked(st->in)) {
    pf_sprintf(st->in.code, "00");
    (void)form_show_group(kGInCode, 0);
    for (int g : {kGNonInventory, kGCostPage, kGInName, kGWarehouse}) (void)form_blank_group(g, 0);
    return RC_OK;
  }
  int rc = shown(st->in, bl_check_linked_company(st->in, kNoCompany));
  if (rc != RC_OK) return rc;
  for (int g : {kGInName, kGNonInventory, kGCostPage}) (void)form_show_group(g, 0);
  rc = bl_warehouse_flag(st->in.code, &st->warehouses);
  if (rc != RC_OK) {
    (void)form_blank_group(kGInName, 0);
    return rc;
  }
  if (st->warehouses) (void)form_show_group(kGWarehouse, 0);
  return RC_OK;
}

// Step 4: the order-entry company, whose own links are compared with the
// codes entered (notices 297 and 298).
int check_order_entry() {
  BlLink& l = st->oe;
  if (l.code[0] == '0' && l.code[1] == '0' && l.code[2] == 0) {
    (void)form_blank_group(kGOeName, 0);
    return RC_OK;
  }
  if (!linked(l)) return msg_report(kSection, RC_INVALID, nullptr);
  char ds[16], fr[16];
  pf_sprintf(ds, "KXOE%sDS", l.code);
  pf_sprintf(fr, "KXOE%sFR", l.code);
  const int rc = shown(l, bl_check_linked_company(l, RC_NOT_FOUND, ds, fr));
  if (rc != RC_OK) return rc;
  int slot = -1;
  FileListEntry list[] = {{-OE_FILE_ORDER_LINES, DD_LOOKUP, &slot}, {0, 0, nullptr}};
  if (dd_open_files(OE_MODULE, l.code, list) != RC_OK) return -1;
  std::int32_t zero = 0;
  char ar[256] = {}, in[256] = {};
  if (rec_op(REC_GROUP_CONTROL, &zero, slot, 'G') == RC_OK &&
      dd_get_field(OE_CTL_AR_COMPANY.group, OE_CTL_AR_COMPANY.number, ar, slot) == RC_OK &&
      dd_get_field(OE_CTL_IN_COMPANY.group, OE_CTL_IN_COMPANY.number, in, slot) == RC_OK) {
    if (std::strncmp(ar, st->ar.code, 2) != 0)
      (void)msg_report(kSection, kOtherReceivables, nullptr);
    else if (std::strncmp(in, st->in.code, 2) != 0)
      (void)msg_report(kSection, kOtherInventory, nullptr);
  }
  (void)rec_close_list(list);
  return RC_OK;
}

// ---- the entry ----

void bl50_clear_screen() {
  for (int g = kGLayout; g <= kGMiscAccount; ++g) (void)form_blank_group(g, 0);
  int rows = 0;
  (void)form_repeat_count(kGList, &rows);
  for (int r = 1; r <= rows; ++r) (void)form_blank_group(kGList, r);
  for (int g = kGOptions; g <= kGCostLines; ++g) (void)form_blank_group(g, 0);
}

int enter(int group) {
  int status = 0;
  return form_enter(group, 0, &status);
}

int choose_layout() {
  ses_program_number = kInvoicePrinting;
  const int rc = rpt_choose_layout(&st->list_position);
  ses_program_number = kProgram;
  return rc;
}

// One step of the table: the step to go on with (-1 leaves without saving,
// 11 saves).
int run_step(int step) {
  const bool inv = linked(st->in);
  switch (step) {
    case 0: {
      if (enter(kGNumber) == RC_BACK) return -1;
      char number[256] = {};
      (void)get(BL_CTL_NEXT_INVOICE_NUMBER, number);
      if (bl_is_blank_or_zero(number) == 0) return 1;
      (void)msg_report(kSection, RC_INVALID, nullptr);
      return 0;
    }
    case 1:
      return enter(kGOptions) == RC_BACK ? 0 : 2;
    case 2:
      if (enter(kGArCode) == RC_BACK) return 1;
      return check_receivables() == RC_OK ? 3 : 2;
    case 3:
      if (enter(kGInCode) == RC_BACK) return 2;
      return check_inventory() == RC_OK ? 4 : 3;
    case 4:
      if (enter(kGOeCode) == RC_BACK) return 3;
      return check_order_entry() == RC_OK ? 5 : 4;
    case 5:
      return choose_layout() == RC_BACK ? 4 : 6;
    case 6: {
      if (enter(kGWarehouse) == RC_BACK) return 5;
      std::int16_t wh = 0;
      (void)get(BL_CTL_DEFAULT_WAREHOUSE, &wh);
      if (wh == 0 && st->warehouses) {
        (void)msg_report(kSection, RC_INVALID, nullptr);
        return 6;
      }
      return inv ? 7 : 8;
    }
    case 7:
      return enter(kGNonInventory) == RC_BACK ? 6 : 8;
    case 8:
      if (enter(kGMiscAccount) == RC_BACK) return inv ? 7 : 6;
      return inv ? 9 : 10;
    case 9: {
      if (enter(kGCostPage) == RC_BACK) return 8;
      char v[256] = {};
      (void)get(BL_CTL_COST_EDIT, v);
      if (v[0] == 'Y') (void)msg_report(kSection, kCostNotice, nullptr);
      return 10;
    }
    default:
      if (enter(kGCostLines) == RC_BACK) return inv ? 9 : 8;
      return 11;
  }
}

void save() {
  if (msg_are_you_sure() == 1) {
    (void)put(BL_CTL_AR_COMPANY, st->ar.code);
    (void)put(BL_CTL_IN_COMPANY, st->in.code);
    (void)put(BL_CTL_OE_COMPANY, st->oe.code);
    const auto layout = static_cast<std::int16_t>(rpt_layout_number);
    (void)put(BL_CTL_INVOICE_LAYOUT, &layout);
    (void)write_control();
  }
}

void bl50_change() {
  if (prepare() == RC_OK) {
    int step = 0;
    while (step >= 0 && step < 11) step = run_step(step);
    if (step == 11) save();
  }
  bl50_clear_screen();
}

void bl50_decimals() {
  if (read_control() != RC_OK) return;
  (void)form_show_group(kGDecimals, 0);
  if (enter(kGDecimals) != RC_BACK && msg_are_you_sure() == 1 && write_control() == RC_OK) {
    std::uint8_t settings[BL_DECIMALS_SETTINGS] = {};
    const FieldRef f[BL_DECIMALS_SETTINGS] = {BL_CTL_DECIMALS1, BL_CTL_DECIMALS2, BL_CTL_DECIMALS3,
                                              BL_CTL_DECIMALS4};
    for (int i = 0; i < BL_DECIMALS_SETTINGS; ++i) (void)get(f[i], &settings[i]);
    (void)bl_layout_decimals(settings);
  }
  (void)form_blank_group(kGDecimals, 0);
}

void bind_variables() {
  for (BlLink* l : {&st->ar, &st->in, &st->oe}) {
    (void)form_bind_var('S', l->code_group, 1, l->code);
    (void)form_bind_var('S', l->name_group, 1, l->name);
  }
  (void)form_bind_var('S', kGLayout, 1, st->layout_text);
}

}  // namespace

void KXBL50() {
  pf_sprintf(ses_title, "System Defaults");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.02");
  ses_program_number = kProgram;
  (void)pgm_startup();
  State state;
  st = &state;
  (void)form_load_screens();
  bind_variables();
  form_frame(0);
  (void)form_paint(1);
  FileListEntry list[] = {{BL_FILE_INVOICE_LINES, DD_EXCLUSIVE, &state.lines}, {0, 0, nullptr}};
  (void)dd_open_files(BL_MODULE, ses_company, list);
  static const char* const kItems[] = {"", "Change", "Decimals"};
  for (;;) {
    const int choice = menu_select(kItems, 2, 0);
    if (choice == 1) bl50_change();
    if (choice == 2) bl50_decimals();
  }
}
