// Prepare Orders (KXOE01): the line menu of an order and its lines.
//
// The line screen lists nine lines at a time (groups 16-18 on rows 1-9); a
// row table keeps the record shown on each row, the record before the page
// (row 0) and the one after it (row 10). Lines are added one after another
// on the rows below the last one: the first screenful fills repeat positions
// 1-9, then positions 10-18 run round at the places of rows 1-9 (position n
// on row ((n - 1) mod 9) + 1), the row and the next one blanked before a
// line is entered there.
//
// A line is entered page by page (quantity, price, net, account, tax flag,
// salesperson, A/R code, discount, unit cost, ship date, weight, warehouse,
// drop shipment, serial flag); Escape goes back a page. A changed price, net
// or percent of a stock line needs the Price Change code. Each line accepted
// is written at once with the order's header and its commitment
// (oe/oe_line_store.h).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "lib/acc.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_form.h"
#include "oe/oe_line_items.h"
#include "oe/oe_line_store.h"
#include "oe/oe_prepare.h"
#include "oe/oe_round.h"
#include "oe/oe_unit.h"
#include "oe/prepare_orders.h"

namespace {

// Screen groups of the line screen.
constexpr int kLineScreen = 15;
constexpr int kRow = 16;
constexpr int kItemText = 17;
constexpr int kCode2 = 18;
constexpr int kQuantity = 19;
constexpr int kPrice = 20;
constexpr int kNet = 21;
constexpr int kChoice = 22;
constexpr int kAvailable = 23;
constexpr int kTotals = 24;
constexpr int kAccount = 25;
constexpr int kSalesperson = 26;
constexpr int kArCode = 27;
constexpr int kPercent = 29;
constexpr int kUnitCost = 31;
constexpr int kShipDate = 32;
constexpr int kWeight = 33;
constexpr int kWarehouse = 34;
constexpr int kDropShip = 35;
constexpr int kShipTo = 36;
constexpr int kSerial = 37;
constexpr int kTaxFlag = 55;
constexpr int kVendor = 59;
constexpr int kOrderNumber = 2;
constexpr int kCustomer = 56;

constexpr int kRows = 9;
constexpr int kPositions = 18;
constexpr int kChainLimit = 100000;
constexpr int kPriceText = 13;

// Messages of the lines (section 0).
constexpr int kMsgVendorMissing = 153;
constexpr int kMsgShipToMissing = 230;
constexpr int kMsgSerialWarehouses = 289;
constexpr int kMsgCodeMissing = 418;
constexpr int kMsgPurchaseOrdered = 447;

// The pages of one line in the order they are entered.
enum class Step {
  Quantity,
  Price,
  Net,
  Account,
  TaxFlag,
  Salesperson,
  ArCode,
  Percent,
  UnitCost,
  ShipDate,
  Weight,
  Warehouse,
  DropShip,
  ShipTo,
  Vendor,
  Serial,
  Sure,
  Code2,
  ItemText,
  Done,
  Cancel
};

struct LineState {
  std::int32_t rows[kRows + 2] = {};  // 0 before the page, 1-9 shown, 10 after
  int position = 1;                   // the repeat position of the line entered
  bool change = false;                // change mode
  std::int32_t item = 0;              // the item record of the line (0 none)
  std::uint8_t no_drop_ship = 0;      // item field 11
  double item_cost = 0;               // item field 100 in the selling unit
  double pending_charge = 0;          // an attached charge to follow the line
  bool unknown_item = false;          // non-inventory through an unknown item number
  int level = 0;                      // the wanted price level
  std::int16_t default_account = 0;
  char price_text[kPriceText + 1] = "";
  char choice[2] = "";
  double available = 0;
  double unit_cost = 0;
};

LineState ls;

int line_slot() { return oe_slot[OE_FILE_ORDER_LINES]; }
int items() { return oe_in_slot[IN_FILE_ITEMS]; }

// The screen row of a repeat position.
int row_of(int position) { return ((position - 1) % kRows) + 1; }

// ---- field access ----

template <typename T>
T line_value(FieldRef f) {
  T v{};
  (void)oe_get_line_field(f.number, &v);
  return v;
}

template <typename T>
requires(!std::is_pointer_v<T>) void put_line(FieldRef f, T v) {
  (void)oe_put_line_field(f.number, &v);
}

char line_char(FieldRef f) {
  char v[32] = "";
  (void)oe_get_line_field(f.number, v);
  return v[0];
}

void put_line_char(FieldRef f, char c) {
  const char v[2] = {c, 0};
  (void)oe_put_line_field(f.number, v);
}

template <typename T>
T header_value(FieldRef f) {
  T v{};
  (void)oe_get_header_field(f.number, &v);
  return v;
}

char header_char(FieldRef f) {
  char v[32] = "";
  (void)oe_get_header_field(f.number, v);
  return v[0];
}

template <typename T>
T item_value(FieldRef f) {
  T v{};
  (void)dd_get_field(OE_GROUP_DATA, f.number, &v, items());
  return v;
}

bool sure_on() { return oe01.sure == 'Y'; }

bool in_use(int slot, std::int32_t recno) {
  return slot >= 0 && recno > 0 && rec_is_free(recno, slot) == RC_IN_USE;
}

bool stock_line() { return ls.item > 0; }

// ---- the line list ----

void show_row(int position) {
  const std::int32_t item = line_value<std::int32_t>(OE_LINE_ITEM_REC);
  (void)form_blank_group(kRow, position);
  if (item == ITEM_REC_TEXT_LINE) {
    (void)form_show_group(kItemText, position);
    (void)form_show_group(kCode2, position);
  } else {
    (void)form_show_group(kRow, position);
  }
}

// Reads line `recno` into the line buffer: false when it cannot be read.
bool read_line(std::int32_t recno) {
  std::int32_t at = recno;
  return recno > 0 && oe_get_record(&at, line_slot()) == RC_OK;
}

// The first line from recno on (in chain order) that is not deleted, read:
// its record, or 0.
std::int32_t next_shown(std::int32_t recno) {
  for (int n = 0; recno > 0 && n < kChainLimit; ++n) {
    if (!read_line(recno)) return 0;
    if (line_value<std::int32_t>(OE_LINE_ITEM_REC) != ITEM_REC_DELETED_LINE) return recno;
    recno = line_value<std::int32_t>(OE_LINE_NEXT);
  }
  return 0;
}

// The last line of the order that is not deleted (from header 45 back).
std::int32_t last_shown() {
  std::int32_t recno = header_value<std::int32_t>(OE_HDR_LAST_LINE);
  for (int n = 0; recno > 0 && n < kChainLimit; ++n) {
    if (!read_line(recno)) return 0;
    if (line_value<std::int32_t>(OE_LINE_ITEM_REC) != ITEM_REC_DELETED_LINE) return recno;
    recno = line_value<std::int32_t>(OE_LINE_PREV);
  }
  return 0;
}

// Fills the rows from the line `from` on (0: an empty page).
void fill_page(std::int32_t from) {
  std::int32_t recno = next_shown(from);
  ls.rows[0] = recno > 0 ? line_value<std::int32_t>(OE_LINE_PREV) : 0;
  for (int r = 1; r <= kRows; ++r) {
    ls.rows[r] = recno;
    if (recno > 0) {
      show_row(r);
      recno = next_shown(line_value<std::int32_t>(OE_LINE_NEXT));
    } else {
      (void)form_blank_group(kRow, r);
    }
  }
  ls.rows[kRows + 1] = recno;
  (void)form_show_group(kTotals, 1);
}

// Kinds: 0 the first page, 1 the page again, 2 the next page (the first
// again after the last), 3 the last line on row 1.
void oe_show_line_page(int kind) {
  switch (kind) {
    case 1:
      fill_page(ls.rows[1] > 0 ? ls.rows[1] : header_value<std::int32_t>(OE_HDR_FIRST_LINE));
      break;
    case 2:
      fill_page(ls.rows[kRows + 1] > 0 ? ls.rows[kRows + 1]
                                       : header_value<std::int32_t>(OE_HDR_FIRST_LINE));
      break;
    case 3:
      fill_page(last_shown());
      break;
    default:
      fill_page(header_value<std::int32_t>(OE_HDR_FIRST_LINE));
      break;
  }
}

// The line pages below the list: shown, or blanked.
constexpr int kLinePages[] = {kAvailable, kAccount,  kTaxFlag,  kSalesperson, kArCode,
                              kPercent,   kUnitCost, kShipDate, kWeight,      kWarehouse,
                              kDropShip,  kShipTo,   kSerial,   kVendor};

void show_line_pages() {
  for (int g : kLinePages)
    if (g != kUnitCost || oe_prep.cost_on_lines[0] == 'Y') (void)form_show_group(g, 1);
}

void blank_line_pages() {
  for (int g : kLinePages) (void)form_blank_group(g, 1);
}

// ---- the item of a line ----

// Loads what the entry needs of the line's item (in the item buffer): its
// price group and unit class, its cost in the selling unit, the quantity
// available.
void load_item_state() {
  ls.no_drop_ship = item_value<std::uint8_t>(IN_ITEM_NO_DROP_SHIP);
  (void)oe_load_price_group(oe_prep.today);
  ls.item_cost = oe_unit_convert(item_value<double>(IN_ITEM_COST), OE_DEC_COST, 0);
  ls.available = oe_available_quantity();
  const double cost = line_value<double>(OE_LINE_COST);
  ls.unit_cost = cost != 0 ? cost : oe_prep.cost_on_lines[0] == 'Y' ? ls.item_cost : 0;
}

// Reads the line's item when it has one: false when it cannot be read.
bool read_item() {
  ls.item = line_value<std::int32_t>(OE_LINE_ITEM_REC);
  ls.no_drop_ship = 0;
  ls.item_cost = 0;
  ls.available = 0;
  ls.unit_cost = line_value<double>(OE_LINE_COST);
  if (ls.item <= 0 || !oe_prep.in_linked || items() < 0) return true;
  std::int32_t at = ls.item;
  if (rec_op(OE_GROUP_DATA, &at, items(), 'G') != RC_OK) return false;
  load_item_state();
  return true;
}

// The attached charge of the item in the item buffer: its charge record
// (item 25, level 255) in the selling unit, 0 none.
double attached_charge() {
  const int stock = oe_in_slot[IN_FILE_ITEM_STOCK];
  std::int32_t recno = item_value<std::int32_t>(IN_ITEM_CHARGE_REC);
  if (!in_use(stock, recno) || rec_op(OE_GROUP_DATA, &recno, stock, 'G') != RC_OK) return 0;
  std::uint8_t level = 0;
  double amount = 0;
  (void)dd_get_field(OE_GROUP_DATA, IN_STOCK_LEVEL.number, &level, stock);
  (void)dd_get_field(OE_GROUP_DATA, IN_STOCK_AMOUNT.number, &amount, stock);
  return level == IN_STOCK_LEVEL_QTY_BREAK ? oe_unit_convert(amount, OE_DEC_PRICE, 0) : 0;
}

// A stock line from the item found (item record `recno` in the item buffer).
void take_item(std::int32_t recno) {
  (void)oe_non_inventory_line(-1, line_slot(), "", 0);
  put_line_char(OE_LINE_DROP_SHIP, header_char(OE_HDR_DROP_SHIP) == 'Y' ? 'Y' : 'N');
  put_line(OE_LINE_ITEM_REC, recno);
  static const FieldCopy kItemToLine[] = {{5, 68}, {6, 104}, {7, 69}};
  (void)oe_copy_fields(kItemToLine, 3, items(), line_slot());
  put_line_char(OE_LINE_SERIALIZED,
                item_value<std::int32_t>(IN_ITEM_FIRST_SERIAL) != 0 ? 'Y' : 'N');
  ls.item = recno;
  load_item_state();
  const int groups = oe_in_slot[IN_FILE_PRICES];
  std::uint8_t code = 0;
  std::int16_t account = 0;
  if (oe_price_group_loaded) {
    (void)dd_get_field(OE_GROUP_DATA, IN_PRICE_TAX_CODE.number, &code, groups);
    (void)dd_get_field(OE_GROUP_DATA, IN_PRICE_SALES_ACCOUNT.number, &account, groups);
  }
  put_line(OE_LINE_TAX_CODE, code);
  put_line(OE_LINE_TAX, 0.0);
  ls.level = oe_price_level(header_value<std::uint8_t>(OE_HDR_PRICE_CLASS));
  (void)oe_item_price(1, ls.level, line_slot());
  put_line(OE_LINE_UNIT_WEIGHT,
           oe_unit_convert(item_value<double>(IN_ITEM_UNIT_WEIGHT), OE_DEC_WEIGHT, 0));
  char flag[2] = "Y";
  (void)dd_get_field(OE_GROUP_DATA, IN_ITEM_TAX_FLAG.number, flag, items());
  put_line_char(OE_LINE_TAX_FLAG, oe_prep.exempt ? OE_TAX_FLAG_NO : flag[0]);
  ls.pending_charge = attached_charge();
  if (account != 0) put_line(OE_LINE_SALES_ACCOUNT, account);
}

// ---- one line ----

void show_price_text() {
  const double price = line_value<double>(OE_LINE_PRICE);
  pf_sprintf(ls.price_text, "%*.*f", kPriceText, oe_decimals[OE_DEC_PRICE], price);
}

// Enters a group at the line's position: 45 on escape.
int enter_at(int group) {
  int status = 0;
  return form_enter(group, ls.position, &status) == RC_BACK ? RC_BACK : RC_OK;
}

// Enters a line page (shown first): 45 on escape.
int enter_page(int group) {
  oe_page_status = 0;
  return oe_enter_page(-group);
}

bool price_change_allowed() {
  if (acc_check(OE_MODULE, ses_company, ACC_PRICE_CHANGE) == RC_OK) return true;
  (void)msg_report(0, RC_ACCESS, nullptr);
  return false;
}

// Step 1: the quantity; a text line from a non-inventory line of quantity 0.
Step quantity_step(double old_qty) {
  const double before = line_value<double>(OE_LINE_QTY_ORDERED);
  if (enter_at(kQuantity) == RC_BACK) return Step::Code2;
  double qty = line_value<double>(OE_LINE_QTY_ORDERED);
  oe_round_setting(&qty, OE_DEC_QUANTITY);
  put_line(OE_LINE_QTY_ORDERED, qty);
  if (ls.change) {
    const int refusal = oe_quantity_refusal(old_qty, qty, line_value<double>(OE_LINE_QTY_BILLED),
                                            line_value<double>(OE_LINE_QTY_PICKED));
    if (refusal != 0) {
      (void)msg_report(0, refusal, nullptr);
      put_line(OE_LINE_QTY_ORDERED, before);
      (void)form_show_group(kQuantity, ls.position);
      return Step::Quantity;
    }
  }
  if (qty == 0 && line_value<std::int32_t>(OE_LINE_ITEM_REC) == ITEM_REC_NON_INVENTORY) {
    put_line(OE_LINE_ITEM_REC, ITEM_REC_TEXT_LINE);
    ls.item = 0;
    return Step::ItemText;
  }
  if (stock_line() && ls.level == IN_STOCK_LEVEL_QTY_BREAK)
    (void)oe_item_price(qty, ls.level, line_slot());
  return Step::Price;
}

// Step 4: the price as text: empty keeps it, "D" and a level prices the
// stock line at that level, a number is the price (a change of a stock
// line's price needs the Price Change code).
Step price_step() {
  show_price_text();
  (void)form_show_group(kPrice, ls.position);
  if (enter_at(kPrice) == RC_BACK) return Step::Quantity;
  const char* t = ls.price_text;
  while (*t == ' ') ++t;
  if (*t == 0) return Step::Net;
  const double qty = line_value<double>(OE_LINE_QTY_ORDERED);
  if ((*t == 'D' || *t == 'd') && stock_line()) {
    std::int16_t level = 0;
    if (num_parse_int(t + 1, &level) != RC_OK || level < 0 || level > 255) {
      (void)msg_report(0, RC_INVALID, nullptr);
      return Step::Price;
    }
    ls.level = level;
    (void)oe_item_price(qty, level, line_slot());
    show_price_text();
    (void)form_show_group(kPrice, ls.position);
    return Step::Net;
  }
  double price = 0;
  if (num_parse_double(t, &price) != RC_OK) {
    (void)msg_report(0, RC_INVALID, nullptr);
    return Step::Price;
  }
  oe_round_setting(&price, OE_DEC_PRICE);
  if (price != line_value<double>(OE_LINE_PRICE) && stock_line() && !price_change_allowed())
    return Step::Price;
  put_line(OE_LINE_PRICE, price);
  show_price_text();
  (void)form_show_group(kPrice, ls.position);
  return Step::Net;
}

void value_line() {
  (void)oe_line_extension(line_value<double>(OE_LINE_QTY_ORDERED));
  put_line(OE_LINE_EXTENSION, oe_line_amounts.net);
}

// Step 5: the net amount (a change on a stock line needs the code).
Step net_step() {
  value_line();
  const double net = line_value<double>(OE_LINE_EXTENSION);
  (void)form_show_group(kNet, ls.position);
  if (enter_at(kNet) == RC_BACK) return Step::Price;
  double typed = line_value<double>(OE_LINE_EXTENSION);
  oe_round_money(&typed);
  if (typed != net && stock_line() && !price_change_allowed()) {
    put_line(OE_LINE_EXTENSION, net);
    (void)form_show_group(kNet, ls.position);
    return Step::Net;
  }
  put_line(OE_LINE_EXTENSION, typed);
  return Step::Account;
}

// Step 6: the sales account must be one of the receivables' accounts.
Step account_step() {
  oe_show_pages(kAccount, kArCode);
  (void)form_show_group(kPercent, 1);
  oe_show_pages(kShipDate, kSerial);
  if (enter_page(kAccount) == RC_BACK) return Step::Net;
  const int accounts = oe_ar_slot[AR_FILE_SALES_ACCOUNTS];
  const std::int32_t account = line_value<std::int16_t>(OE_LINE_SALES_ACCOUNT);
  if (account <= 0 || !in_use(accounts, account)) {
    (void)msg_report(0, RC_INVALID, nullptr);
    return Step::Account;
  }
  std::int32_t at = account;
  std::int16_t salesperson = 0;
  if (rec_op(OE_GROUP_DATA, &at, accounts, 'G') == RC_OK)
    (void)dd_get_field(OE_GROUP_DATA, AR_ACCT_DEFAULT_SALESPERSON.number, &salesperson, accounts);
  if (salesperson != 0) {
    put_line(OE_LINE_SALESPERSON, salesperson);
    (void)form_show_group(kSalesperson, 1);
  }
  return Step::TaxFlag;
}

// The sale code of the line: the item's price group's, the account's or the
// salesperson's, the first that is not 0.
void take_sale_code(std::int16_t salesperson) {
  std::uint8_t code = 0;
  if (stock_line() && oe_prep.in_linked && oe_price_group_loaded)
    (void)dd_get_field(OE_GROUP_DATA, IN_PRICE_SALE_CODE.number, &code, oe_in_slot[IN_FILE_PRICES]);
  const int accounts = oe_ar_slot[AR_FILE_SALES_ACCOUNTS];
  std::int32_t account = line_value<std::int16_t>(OE_LINE_SALES_ACCOUNT);
  if (code == 0 && in_use(accounts, account) &&
      rec_op(OE_GROUP_DATA, &account, accounts, 'G') == RC_OK)
    (void)dd_get_field(OE_GROUP_DATA, AR_ACCT_SALE_CODE.number, &code, accounts);
  const int people = oe_ar_slot[AR_FILE_SALESPERSONS];
  std::int32_t sp = salesperson;
  if (code == 0 && in_use(people, sp) && rec_op(OE_GROUP_DATA, &sp, people, 'G') == RC_OK)
    (void)dd_get_field(OE_GROUP_DATA, AR_SLS_SALE_CODE.number, &code, people);
  if (code != 0) put_line(OE_LINE_SALES_CODE, code);
}

// Step 7: the salesperson must be one of the receivables' salespersons.
Step salesperson_step() {
  if (enter_page(kSalesperson) == RC_BACK) return Step::TaxFlag;
  const std::int16_t sp = line_value<std::int16_t>(OE_LINE_SALESPERSON);
  if (sp <= 0 || sp > oe_prep.highest_salesperson ||
      !in_use(oe_ar_slot[AR_FILE_SALESPERSONS], sp)) {
    (void)msg_report(0, RC_INVALID, nullptr);
    return Step::Salesperson;
  }
  take_sale_code(sp);
  return Step::ArCode;
}

// Step 8: the A/R code must be a record of the receivables' line codes,
// whose file is open only for the check.
Step ar_code_step() {
  if (enter_page(kArCode) == RC_BACK) return Step::Salesperson;
  int slot = -1;
  FileListEntry list[] = {{AR_FILE_LINE_CODES, DD_LOOKUP, &slot}, {0, 0, nullptr}};
  bool found = false;
  if (oe_prep.ar_linked && dd_open_files(AR_MODULE, oe_prep.ar_company, list) == RC_OK) {
    found = in_use(slot, line_value<std::int16_t>(OE_LINE_AR_CODE));
    (void)rec_close(slot);
  }
  if (!found) {
    (void)msg_report(0, kMsgCodeMissing, nullptr);
    return Step::ArCode;
  }
  return Step::Percent;
}

// Step 9: the percent from the net, then entered (a change on a stock line
// needs the code).
Step percent_step() {
  const double qty = line_value<double>(OE_LINE_QTY_ORDERED);
  const double net = line_value<double>(OE_LINE_EXTENSION);
  put_line(OE_LINE_DISCOUNT_PCT, 0.0);
  (void)oe_line_extension(qty);
  const double gross = oe_line_amounts.gross;
  double percent = 0;
  if (!oe_percent_from_net(gross, net, &percent)) {
    (void)msg_report(0, OE_MSG_PERCENT_TOO_LARGE, nullptr);
    put_line(OE_LINE_EXTENSION, gross);
    (void)form_show_group(kNet, ls.position);
    percent = 0;
  }
  put_line(OE_LINE_DISCOUNT_PCT, percent);
  for (;;) {
    if (enter_page(kPercent) == RC_BACK) return Step::ArCode;
    double typed = line_value<double>(OE_LINE_DISCOUNT_PCT);
    oe_round_setting(&typed, OE_DEC_PERCENT);
    if (typed != percent && stock_line() && !price_change_allowed()) {
      put_line(OE_LINE_DISCOUNT_PCT, percent);
      continue;
    }
    put_line(OE_LINE_DISCOUNT_PCT, typed);
    break;
  }
  value_line();
  (void)form_show_group(kNet, ls.position);
  return stock_line() ? Step::ShipDate : Step::UnitCost;
}

// Step 10: the unit cost of a line that is not a stock line.
Step unit_cost_step() {
  ls.unit_cost = line_value<double>(OE_LINE_COST);
  if (enter_page(kUnitCost) == RC_BACK) return Step::Percent;
  put_line(OE_LINE_COST, ls.unit_cost);
  return Step::ShipDate;
}

Step ship_date_step() {
  if (!ls.change) put_line(OE_LINE_SHIP_DATE, header_value<std::int32_t>(OE_HDR_SHIP_DATE));
  if (enter_page(kShipDate) != RC_BACK) return Step::Weight;
  const bool cost_page = !stock_line() || oe_prep.cost_edit[0] == 'Y' || ls.item_cost == 0;
  return cost_page ? Step::UnitCost : Step::Percent;
}

Step warehouse_step() {
  if (enter_page(kWarehouse) == RC_BACK) return Step::Weight;
  if (stock_line() && oe_prep.in_warehouses != 0 &&
      line_value<std::int16_t>(OE_LINE_WAREHOUSE) <= 0) {
    (void)msg_report(0, RC_INVALID, nullptr);
    return Step::Warehouse;
  }
  return Step::DropShip;
}

bool drop_ship_offered() {
  return header_char(OE_HDR_DROP_SHIP) != 'N' && ls.no_drop_ship == 0 && !ls.unknown_item &&
         line_char(OE_LINE_DROP_SHIP) != OE_DROP_SHIP_ORDERED;
}

// Step 12: the drop shipment; 'N' clears its ship-to and vendor.
Step drop_ship_step(bool back) {
  if (!drop_ship_offered()) return back ? Step::Warehouse : Step::Serial;
  if (enter_page(kDropShip) == RC_BACK) return Step::Warehouse;
  if (line_char(OE_LINE_DROP_SHIP) != 'Y') {
    (void)form_blank_group(kShipTo, 1);
    (void)form_blank_group(kVendor, 1);
    (void)oe_put_line_field(OE_LINE_VENDOR.number, "");
    put_line(OE_LINE_DROP_SHIP_TO, std::uint8_t{0});
    return Step::Serial;
  }
  return Step::ShipTo;
}

Step ship_to_step() {
  if (enter_page(kShipTo) == RC_BACK) return Step::DropShip;
  const std::uint8_t code = line_value<std::uint8_t>(OE_LINE_DROP_SHIP_TO);
  if (code != 0 && oe_find_ship_to(code) == 0) {
    (void)msg_report(0, kMsgShipToMissing, nullptr);
    return Step::ShipTo;
  }
  return Step::Vendor;
}

// Whether the vendor is in the purchasing vendor index, whose files are
// open only for the search.
bool vendor_on_file(const char* vendor) {
  int vendors = -1;
  int numbers = -1;
  FileListEntry list[] = {{PO_FILE_VENDORS, DD_LOOKUP, &vendors},
                          {PO_IDX_VENDOR_NUMBER, DD_LOOKUP, &numbers},
                          {0, 0, nullptr}};
  if (dd_open_files(PO_MODULE, oe_prep.po_company, list) != RC_OK) return false;
  const int key_len = oe_key_length(numbers);
  std::uint8_t key[64] = {};
  const std::size_t n = std::strlen(vendor) < 6 ? std::strlen(vendor) : 6;
  std::memcpy(key, vendor, n);
  for (std::size_t i = n; i < 6; ++i) key[i] = ' ';
  std::uint8_t want[6];
  std::memcpy(want, key, 6);
  bool found = false;
  if (key_len > 6 && key_len <= 64) {
    const std::int32_t recno = idx_search(key, 6, 0, numbers);
    found = recno > 0 && std::memcmp(key, want, 6) == 0;
  }
  (void)rec_close(numbers);
  (void)rec_close(vendors);
  return found;
}

Step vendor_step() {
  if (enter_page(kVendor) == RC_BACK) return Step::ShipTo;
  char vendor[8] = "";
  (void)oe_get_line_field(OE_LINE_VENDOR.number, vendor);
  bool blank = true;
  for (const char* c = vendor; *c != 0; ++c)
    if (*c != ' ') blank = false;
  if (!blank && oe_prep.po_linked && !vendor_on_file(vendor)) {
    (void)msg_report(0, kMsgVendorMissing, nullptr);
    return Step::Vendor;
  }
  return Step::Serial;
}

// Step 13: the serial flag of a stock line; an item with warehouse records
// cannot be serial tracked.
Step serial_step() {
  if (!stock_line()) return Step::Sure;
  if (enter_page(kSerial) == RC_BACK) return Step::DropShip;
  if (line_char(OE_LINE_SERIALIZED) == 'Y' && oe_prep.in_linked &&
      item_value<std::int32_t>(IN_ITEM_FIRST_WAREHOUSE) != 0) {
    (void)msg_report(0, kMsgSerialWarehouses, nullptr);
    return Step::Serial;
  }
  return Step::Sure;
}

bool text_line() { return line_value<std::int32_t>(OE_LINE_ITEM_REC) == ITEM_REC_TEXT_LINE; }

// Step 14: ARE YOU SURE; N goes back to the line's last page.
Step sure_step() {
  if (!sure_on() || msg_are_you_sure() == 1) return Step::Done;
  if (text_line()) return Step::ItemText;
  return stock_line() ? Step::Serial : Step::Warehouse;
}

// Enters one text field of the line (group 17 the item text 68, group 18 the
// second code 104) at the line's row: 45 on escape.
int oe_enter_line_text(int group) { return enter_at(group); }

// Step 15: the line's texts; escape from the second code of a line with an
// item cancels it.
Step code2_step() {
  if (oe_enter_line_text(kCode2) == RC_BACK) return text_line() ? Step::ItemText : Step::Cancel;
  return text_line() ? Step::Sure : Step::Quantity;
}

Step item_text_step() {
  if (oe_enter_line_text(kItemText) == RC_BACK) return text_line() ? Step::Cancel : Step::Quantity;
  return Step::Code2;
}

// Enters the line in the line buffer at ls.position: 0 accepted, 45
// cancelled.
int oe_enter_line() {
  const double old_qty = ls.change ? line_value<double>(OE_LINE_QTY_ORDERED) : 0;
  Step step = text_line() ? Step::ItemText : Step::Quantity;
  bool back = false;
  for (;;) {
    Step next = Step::Done;
    switch (step) {
      case Step::Quantity:
        next = quantity_step(old_qty);
        break;
      case Step::Price:
        next = price_step();
        break;
      case Step::Net:
        next = net_step();
        break;
      case Step::Account:
        next = account_step();
        break;
      case Step::TaxFlag:
        next = enter_page(kTaxFlag) == RC_BACK ? Step::Account : Step::Salesperson;
        break;
      case Step::Salesperson:
        next = salesperson_step();
        break;
      case Step::ArCode:
        next = ar_code_step();
        break;
      case Step::Percent:
        next = percent_step();
        break;
      case Step::UnitCost:
        next = unit_cost_step();
        break;
      case Step::ShipDate:
        next = ship_date_step();
        break;
      case Step::Weight:
        next = enter_page(kWeight) == RC_BACK ? Step::ShipDate : Step::Warehouse;
        break;
      case Step::Warehouse:
        next = warehouse_step();
        break;
      case Step::DropShip:
        next = drop_ship_step(back);
        break;
      case Step::ShipTo:
        next = ship_to_step();
        break;
      case Step::Vendor:
        next = vendor_step();
        break;
      case Step::Serial:
        next = serial_step();
        if (next == Step::DropShip && !drop_ship_offered()) next = Step::Warehouse;
        break;
      case Step::Sure:
        next = sure_step();
        break;
      case Step::Code2:
        next = code2_step();
        break;
      case Step::ItemText:
        next = item_text_step();
        break;
      case Step::Done:
        return RC_OK;
      default:
        return RC_BACK;
    }
    back = static_cast<int>(next) < static_cast<int>(step);
    step = next;
  }
}

// ---- adding lines ----

// The first line's defaults in a cleared line buffer.
void new_line_defaults() {
  (void)dd_clear_group(OE_GROUP_DATA, line_slot());
  put_line(OE_LINE_ORDER_REC, oe_prep.order_rec);
  put_line(OE_LINE_SHIP_DATE, header_value<std::int32_t>(OE_HDR_SHIP_DATE));
  put_line(OE_LINE_DATE, oe_prep.today);
  put_line(OE_LINE_WAREHOUSE, oe_prep.default_warehouse);
  put_line(OE_LINE_SALESPERSON, header_value<std::int16_t>(OE_HDR_SALESPERSON));
}

// The next repeat position: 1-18, after 18 comes 10.
int next_position(int position) { return position >= kPositions ? kRows + 1 : position + 1; }

void blank_position(int position) {
  for (int g = kItemText; g <= kNet; ++g) (void)form_blank_group(g, position);
}

// Step 3: the line's item: the pending charge, or the item look-up. False
// on escape.
bool start_line() {
  ls.unknown_item = false;
  if (ls.pending_charge != 0) {
    (void)oe_non_inventory_line(1, line_slot(), "", ls.pending_charge);
    ls.pending_charge = 0;
    ls.item = ITEM_REC_NON_INVENTORY;
    ls.level = 0;
    return true;
  }
  for (;;) {
    OeLookResult found{};
    if (oe_lookup(OE_LOOK_ITEM, &found, ls.position) == RC_BACK) return false;
    if (found.not_on_file) {
      (void)oe_non_inventory_line(0, line_slot(), found.typed, 0);
      put_line_char(OE_LINE_DROP_SHIP, 'N');
      ls.unknown_item = true;
      ls.item = ITEM_REC_NON_INVENTORY;
      ls.no_drop_ship = 0;
      ls.level = 0;
      ls.available = 0;
      ls.unit_cost = 0;
      return true;
    }
    if (found.recno > 0) {
      take_item(found.recno);
      return true;
    }
  }
}

// Steps 4 and 5: the line shown and its drop-ship state.
void show_new_line() {
  (void)oe_put_line_field(OE_LINE_VENDOR.number, " ");
  put_line(OE_LINE_DROP_SHIP_TO, std::uint8_t{0});
  if (line_value<std::int16_t>(OE_LINE_SALES_ACCOUNT) == 0)
    put_line(OE_LINE_SALES_ACCOUNT, ls.default_account);
  show_price_text();
  (void)form_show_group(kRow, ls.position);
  show_line_pages();
  const char before = line_char(OE_LINE_DROP_SHIP);
  const char order_drop = header_char(OE_HDR_DROP_SHIP);
  if (order_drop == 'N' || ls.no_drop_ship != 0 || before == ' ' || before == 0)
    put_line_char(OE_LINE_DROP_SHIP, 'N');
  if (order_drop == 'Y' && (before == ' ' || before == 0)) put_line_char(OE_LINE_DROP_SHIP, 'Y');
  oe_show_pages(kShipDate, kSerial);
  put_line(OE_LINE_SALESPERSON, header_value<std::int16_t>(OE_HDR_SALESPERSON));
}

void oe_add_lines() {
  oe_show_line_page(3);
  ls.change = false;
  ls.position = ls.rows[1] > 0 ? 2 : 1;
  ls.default_account = 0;
  const std::int32_t last = header_value<std::int32_t>(OE_HDR_LAST_LINE);
  if (read_line(last)) ls.default_account = line_value<std::int16_t>(OE_LINE_SALES_ACCOUNT);
  new_line_defaults();
  ls.pending_charge = 0;
  for (;;) {
    if (ls.position > kRows) {
      blank_position(ls.position);
      blank_position(next_position(ls.position));
    }
    if (!start_line()) break;
    show_new_line();
    if (oe_enter_line() == RC_BACK) {
      ls.pending_charge = 0;
      (void)form_blank_group(kRow, ls.position);
      blank_position(ls.position);
      continue;
    }
    std::int32_t recno = 0;
    const int rc = oe_store_new_line(&recno, true);
    if (rc != RC_OK) {
      if (rc != -1) (void)msg_report(0, rc, rec_file_name(line_slot()));
      break;
    }
    ls.rows[row_of(ls.position)] = recno;
    show_row(ls.position);
    (void)form_show_group(kTotals, 1);
    put_line(OE_LINE_SALESPERSON, header_value<std::int16_t>(OE_HDR_SALESPERSON));
    ls.position = next_position(ls.position);
  }
  blank_line_pages();
  oe_show_line_page(3);
}

// ---- changing and deleting lines ----

// Group 22: a row of the page (R the next page). The chosen line read and
// its item state loaded; 45 on escape or Q.
int oe_choose_line(std::int32_t* recno) {
  for (;;) {
    pf_sprintf(ls.choice, "");
    int status = 0;
    (void)form_paint(kChoice);
    if (form_enter(kChoice, 1, &status) == RC_BACK) return RC_BACK;
    const char c = ls.choice[0];
    if (c == 'Q') return RC_BACK;
    if (c == 'R') {
      oe_show_line_page(2);
      continue;
    }
    const int row = c - '0';
    if (row < 1 || row > kRows || ls.rows[row] <= 0 || !read_line(ls.rows[row])) {
      (void)msg_report(0, RC_INVALID, nullptr);
      continue;
    }
    *recno = ls.rows[row];
    ls.position = row;
    if (!read_item()) continue;
    show_row(row);
    show_price_text();
    show_line_pages();
    return RC_OK;
  }
}

void oe_change_lines() {
  ls.change = true;
  for (;;) {
    std::int32_t recno = 0;
    if (oe_choose_line(&recno) == RC_BACK) break;
    const OeLineBefore before = oe_line_before();
    ls.unknown_item = false;
    ls.pending_charge = 0;
    ls.level = stock_line() ? oe_price_level(header_value<std::uint8_t>(OE_HDR_PRICE_CLASS)) : 0;
    if (stock_line() && ls.no_drop_ship != 0) {
      put_line_char(OE_LINE_DROP_SHIP, 'N');
      (void)form_show_group(kDropShip, 1);
    }
    if (oe_enter_line() == RC_BACK) {
      oe_show_line_page(0);
      blank_line_pages();
      continue;
    }
    if (oe_store_changed_line(recno, before, true) != RC_OK)
      (void)msg_report(0, RC_INVALID, nullptr);
    show_row(ls.position);
    (void)form_show_group(kTotals, 1);
  }
  ls.change = false;
  blank_line_pages();
  oe_show_line_page(1);
}

void oe_delete_lines() {
  for (;;) {
    std::int32_t recno = 0;
    if (oe_choose_line(&recno) == RC_BACK) break;
    if (line_char(OE_LINE_DROP_SHIP) == OE_DROP_SHIP_ORDERED)
      (void)msg_report(0, kMsgPurchaseOrdered, nullptr);
    if (sure_on() && msg_are_you_sure() != 1) continue;
    (void)oe_store_deleted_line(recno, true);
    blank_line_pages();
    oe_show_line_page(1);
  }
  blank_line_pages();
}

// The access code of a menu choice: false (after the message) when refused.
bool allowed(int operation) {
  if (acc_check(OE_MODULE, ses_company, operation) == RC_OK) return true;
  (void)msg_report(0, RC_ACCESS, nullptr);
  return false;
}

}  // namespace

void oe_paint_line_screen() {
  form_frame(0);
  (void)form_paint(kLineScreen);
  (void)form_show_group(kOrderNumber, 1);
  (void)form_show_group(kCustomer, 1);
  (void)form_show_group(kTotals, 1);
}

void oe_bind_line_variables() {
  (void)form_bind_var('S', kPrice, 1, ls.price_text);
  (void)form_bind_var('S', kChoice, 1, ls.choice);
  (void)form_bind_var('S', kAvailable, 1, &ls.available);
  (void)form_bind_var('S', kUnitCost, 1, &ls.unit_cost);
}

int oe_line_menu(bool added) {
  static const char* items[] = {"", "Add", "Change", "Delete", "Edit 1st. Page", "Totals"};
  ls = LineState{};
  if (added) {
    oe_add_lines();
  } else {
    oe_show_line_page(0);
  }
  for (;;) {
    switch (menu_select(items, 5, 1)) {
      case 0:
        return RC_OK;
      case 1:
        if (allowed(ACC_ADD)) oe_add_lines();
        break;
      case 2:
        if (allowed(ACC_CHANGE)) oe_change_lines();
        break;
      case 3:
        if (allowed(ACC_DELETE)) oe_delete_lines();
        break;
      case 4:
        return RC_BACK;
      case 5:
        oe_totals_page();
        oe_paint_line_screen();
        oe_show_line_page(0);
        break;
      default:
        break;
    }
  }
}
