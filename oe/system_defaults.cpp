// System Defaults (KXOE50): the system manager keeps order entry's control
// record (OeControl, record 0 of the order-line file): the next order number,
// the options, the linked receivables, inventory, billing and purchasing
// companies, the default warehouse, the non-inventory defaults and the
// decimals, which "Decimals" also copies into the print layouts.
//
// Screens (kit/screens/KXOE.toml, program 50): 14 the next order number, 2
// the options, 3/4, 5/6, 7/8, 9/10 the receivables, inventory, billing and
// purchasing code and name, 15 the default warehouse (its range set at run
// time), 17, 11, 12 and 16 further fields (11, 12 and 16 only with inventory
// linked), 13 the decimals.
// Files: order-entry file 2 exclusively for the whole run; while a link is
// checked the linked company's company file and dictionary, and inventory
// files 1 and 3 or billing file 2, opened for look-up and closed again.
// Writes: the control record (the normalised options at once; the links
// after ARE YOU SURE), and the decimals into the print layouts.
#include <cstring>

#include "bl/bl_defaults.h"
#include "bl/bl_records.h"
#include "bl/bl_routines.h"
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
#include "lib/ses.h"
#include "oe/oe_linked.h"
#include "oe/oe_programs.h"
#include "oe/oe_records.h"

namespace {

constexpr int kSection = 0;
constexpr int kNoCompany = 16;
constexpr int kOtherReceivables = 297;
constexpr int kOtherInventory = 298;
constexpr int kCostNotice = 425;
constexpr int kSave = 11;

enum Group {
  kGOptions = 2,
  kGArCode = 3,
  kGArName = 4,
  kGInCode = 5,
  kGInName = 6,
  kGBlCode = 7,
  kGBlName = 8,
  kGPoCode = 9,
  kGPoName = 10,
  kGNiItem = 11,
  kGNiAccount = 12,
  kGDecimals = 13,
  kGNumber = 14,
  kGWarehouse = 15,
  kGCostEdit = 16,
  kGShipDays = 17,
};

struct State {
  int lines = -1;  // order-entry file 2, exclusive
  BlLink ar{AR_MODULE, OE_CTL_AR_COMPANY, kGArCode, kGArName, {}, {}};
  BlLink in{IN_MODULE, OE_CTL_IN_COMPANY, kGInCode, kGInName, {}, {}};
  BlLink bl{BL_MODULE, OE_CTL_BL_COMPANY, kGBlCode, kGBlName, {}, {}};
  BlLink po{PO_MODULE, OE_CTL_PO_COMPANY, kGPoCode, kGPoName, {}, {}};
  bool warehouses = false;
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

void show(std::initializer_list<int> groups) {
  for (int g : groups) (void)form_show_group(g, 0);
}
void blank(std::initializer_list<int> groups) {
  for (int g : groups) (void)form_blank_group(g, 0);
}

// ---- the preparation ----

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
    if (rc == RC_OK)
      (void)form_show_group(l.name_group, 0);
    else if (rc != RC_NOT_FOUND)
      (void)form_blank_group(l.name_group, 0);
  }
  (void)form_show_group(l.code_group, 0);
}

void show_inventory_groups() {
  show({kGCostEdit, kGNiItem, kGNiAccount});
  if (st->warehouses)
    show({kGWarehouse});
  else
    blank({kGWarehouse});
}

int prepare() {
  st->warehouses = false;
  if (read_control() != RC_OK) return -1;
  bl_normalise_flag(OE_CTL_FREIGHT_TAXABLE, "YN", st->lines);
  bl_normalise_flag(OE_CTL_USE_BOXES, "YN", st->lines);
  bl_normalise_flag(OE_CTL_TAX_TOTALS, "YNL", st->lines);
  show({kGNumber, kGOptions, kGShipDays});
  for (BlLink* l : {&st->ar, &st->in, &st->bl, &st->po}) {
    prepare_link(*l);
    if (l == &st->in && linked(*l)) (void)bl_warehouse_flag(st->in.code, &st->warehouses);
  }
  bl_normalise_flag(OE_CTL_NI_TAX_FLAG, "YN", st->lines);
  if (st->warehouses) bl_at_least_one(OE_CTL_DEFAULT_WAREHOUSE, st->lines);
  bl_at_least_one(OE_CTL_NI_ACCOUNT, st->lines);
  if (linked(st->in)) show_inventory_groups();
  return write_control();
}

// ---- the link checks ----

// The name of a company that passed its checks is shown.
int shown(const BlLink& l, int rc) {
  if (rc == RC_OK) (void)form_show_group(l.name_group, 0);
  return rc;
}

int check_receivables() {
  if (!linked(st->ar)) return msg_report(kSection, RC_INVALID, nullptr);
  return shown(st->ar, bl_check_linked_company(st->ar, RC_NOT_FOUND));
}

void inventory_not_linked() {
  pf_sprintf(st->in.code, "00");
  (void)form_show_group(kGInCode, 0);
  (void)bl_set_field_range(kGWarehouse, OE_CTL_DEFAULT_WAREHOUSE.number, "0", "32767");
  blank({kGInName, kGCostEdit, kGWarehouse, kGNiItem, kGNiAccount});
}

int check_inventory() {
  st->warehouses = false;
  if (!linked(st->in)) {
    inventory_not_linked();
    return RC_OK;
  }
  int rc = bl_check_linked_company(st->in, kNoCompany);
  if (rc != RC_OK) return rc;
  show({kGInName, kGCostEdit, kGNiItem, kGNiAccount});  // the name too
  rc = bl_warehouse_flag(st->in.code, &st->warehouses);
  if (rc != RC_OK) {
    blank({kGInName});
    return rc;
  }
  if (st->warehouses)
    show({kGWarehouse});
  else
    blank({kGWarehouse});
  (void)bl_set_field_range(kGWarehouse, OE_CTL_DEFAULT_WAREHOUSE.number, st->warehouses ? "1" : "0",
                           "32767");
  return RC_OK;
}

bool is_none(const BlLink& l) { return std::strcmp(l.code, "00") == 0; }

int check_billing() {
  BlLink& l = st->bl;
  if (is_none(l)) {
    blank({kGBlName});
    return RC_OK;
  }
  if (!linked(l)) return msg_report(kSection, RC_INVALID, nullptr);
  const int rc = shown(l, bl_check_linked_company(l, RC_NOT_FOUND));
  if (rc != RC_OK) return rc;
  int slot = -1;
  FileListEntry list[] = {{-BL_FILE_INVOICE_LINES, DD_LOOKUP, &slot}, {0, 0, nullptr}};
  if (dd_open_files(BL_MODULE, l.code, list) != RC_OK) return -1;
  std::int32_t zero = 0;
  char ar[256] = {}, in[256] = {};
  if (rec_op(REC_GROUP_CONTROL, &zero, slot, 'G') == RC_OK &&
      dd_get_field(BL_CTL_AR_COMPANY.group, BL_CTL_AR_COMPANY.number, ar, slot) == RC_OK &&
      dd_get_field(BL_CTL_IN_COMPANY.group, BL_CTL_IN_COMPANY.number, in, slot) == RC_OK) {
    if (std::strncmp(ar, st->ar.code, 2) != 0)
      (void)msg_report(kSection, kOtherReceivables, nullptr);
    if (std::strncmp(in, st->in.code, 2) != 0) (void)msg_report(kSection, kOtherInventory, nullptr);
  }
  (void)rec_close_list(list);
  return RC_OK;
}

// The step after the purchasing code: 6, 5 again after a failing file
// check, or 4 (billing) after a blank or invalid code (message 62).
int check_purchasing() {
  BlLink& l = st->po;
  if (is_none(l)) {
    blank({kGPoName});
    return 6;
  }
  if (!linked(l)) {
    (void)msg_report(kSection, RC_INVALID, nullptr);
    return 4;
  }
  if (bl_check_linked_company(l, RC_NOT_FOUND) != RC_OK) return 5;
  (void)form_show_group(kGPoName, 0);
  return 6;
}

// ---- the entry ----

int enter(int group) {
  int status = 0;
  return form_enter(group, 0, &status);
}

int run_step(int step) {
  const bool inv = linked(st->in);
  switch (step) {
    case 0: {
      if (enter(kGNumber) == RC_BACK) return -1;
      char number[256] = {};
      (void)get(OE_CTL_NEXT_ORDER_NUMBER, number);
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
      if (inv)
        show_inventory_groups();
      else
        blank({kGCostEdit, kGWarehouse, kGNiItem, kGNiAccount});
      if (enter(kGInCode) == RC_BACK) return 2;
      return check_inventory() == RC_OK ? 4 : 3;
    case 4:
      if (enter(kGBlCode) == RC_BACK) return 3;
      return check_billing() == RC_OK ? 5 : 4;
    case 5:
      if (enter(kGPoCode) == RC_BACK) return 4;
      return check_purchasing();
    case 6:
      return enter(kGWarehouse) == RC_BACK ? 5 : 7;
    case 7:
      if (enter(kGShipDays) == RC_BACK) return 6;
      return inv ? 8 : kSave;
    case 8:
      if (enter(kGNiItem) == RC_BACK) return 7;
      return inv ? 9 : kSave;
    case 9:
      return enter(kGNiAccount) == RC_BACK ? 8 : 10;
    default: {
      if (enter(kGCostEdit) == RC_BACK) return 9;
      char v[256] = {};
      (void)get(OE_CTL_COST_EDIT, v);
      if (v[0] == 'Y') (void)msg_report(kSection, kCostNotice, nullptr);
      return kSave;
    }
  }
}

void save() {
  if (msg_are_you_sure() == 1) {
    if (!linked(st->in)) {
      const std::int16_t none = 0;
      (void)put(OE_CTL_NI_ITEM, "");
      (void)put(OE_CTL_NI_DESCRIPTION, "");
      (void)put(OE_CTL_NI_ACCOUNT, &none);
    }
    for (BlLink* l : {&st->ar, &st->in, &st->bl, &st->po}) (void)put(l->field, l->code);
    (void)write_control();
  }
}

void oe50_change() {
  if (prepare() == RC_OK) {
    int step = 0;
    while (step >= 0 && step < kSave) step = run_step(step);
    if (step == kSave) save();
  }
  for (int g = kGOptions; g <= kGShipDays; ++g) (void)form_blank_group(g, 0);
}

void oe50_decimals() {
  if (read_control() != RC_OK) return;
  (void)form_show_group(kGDecimals, 0);
  if (enter(kGDecimals) != RC_BACK) {
    if (msg_are_you_sure() == 1 && write_control() == RC_OK) {
      std::uint8_t settings[BL_DECIMALS_SETTINGS] = {};
      const FieldRef f[BL_DECIMALS_SETTINGS] = {OE_CTL_DECIMALS1, OE_CTL_DECIMALS2,
                                                OE_CTL_DECIMALS3, OE_CTL_DECIMALS4};
      for (int i = 0; i < BL_DECIMALS_SETTINGS; ++i) (void)get(f[i], &settings[i]);
      (void)bl_layout_decimals(settings);
    } else {
      (void)read_control();  // the entries are dropped
    }
  }
  (void)form_blank_group(kGDecimals, 0);
}

void bind_variables() {
  for (BlLink* l : {&st->ar, &st->in, &st->bl, &st->po}) {
    (void)form_bind_var('S', l->code_group, 1, l->code);
    (void)form_bind_var('S', l->name_group, 1, l->name);
  }
}

}  // namespace

void KXOE50() {
  pf_sprintf(ses_title, "System Defaults");
  pf_sprintf(ses_module_code, "%s", OE_MODULE);
  pf_sprintf(ses_version, "03.01");
  ses_program_number = 50;
  (void)pgm_startup();
  State state;
  st = &state;
  (void)form_load_screens();
  bind_variables();
  form_frame(0);
  (void)form_paint(1);
  FileListEntry list[] = {{OE_FILE_ORDER_LINES, DD_EXCLUSIVE, &state.lines}, {0, 0, nullptr}};
  (void)dd_open_files(OE_MODULE, ses_company, list);
  static const char* const kItems[] = {"", "Change", "Decimals"};
  for (;;) {
    const int choice = menu_select(kItems, 2, 0);
    if (choice == 1) oe50_change();
    if (choice == 2) oe50_decimals();
  }
}
