// Prepare Invoices' lines (bl/prepare_invoices.h): the line list of the line
// screen, a line chosen, added, entered, changed or deleted, the item twins
// over order entry's item routines, and the write-back of a quantity change
// into the order line the invoice line came from.
//
// Form 15: group 15 the background, 16 a row shown (68, 69, 74, 75, 77), 17
// and 18 the item text and second code, 19 the quantity shipped, 20 the
// price text, 21 the extension (18 positions, 10-18 at the places of 1-9),
// 22 the row question, 23-33, 55, 56, 58 the line's pages, 24 the running
// totals of the invoice.
//
// The line in hand is locked from its choice or its adding until the next
// line is taken or the line menu is left; its serial records and boxes
// change under that lock.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "bl/bl_chain.h"
#include "bl/bl_pricing.h"
#include "bl/bl_records.h"
#include "bl/bl_round.h"
#include "bl/prepare_invoices.h"
#include "lib/acc.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_line_items.h"
#include "oe/oe_linked.h"
#include "oe/oe_prepare.h"
#include "oe/oe_unit.h"

// Runs the invoice line screen: it pages through the lines chained to the invoice header, takes
// one line through its entry pages, and stores what was added, changed or deleted. This state and
// the line file's single record buffer are shared by nearly all of the routines below, so a
// routine that reads another line must put the line in hand back. Entry is a loop over steps,
// where a step edits the buffer and names the step that follows. After entry the callers adjust
// the invoice totals, the chain, the serial records and boxes, and the order line. Old values must
// be noted after a line is chosen and before entry, since the totals and the write-back work from
// the difference.
Bl04Lines bl04l{};

namespace {

constexpr int kSection = 0;
constexpr int kMsgSign = 309;
constexpr int kMsgLineCode = 418;

// Group numbers of the form. The run from kGDescription to kGWarehouse is blanked as one range by
// blank_pages, so a page numbered outside 23-33 has to be named there separately, as 55, 56 and 58
// are.
enum Group {
  kGRow = 16,
  kGItemText = 17,
  kGCode2 = 18,
  kGShipped = 19,
  kGPrice = 20,
  kGExtension = 21,
  kGChoose = 22,
  kGDescription = 23,
  kGTotals = 24,
  kGAccount = 25,
  kGSalesperson = 26,
  kGSalesCode = 27,
  kGOrdered = 28,
  kGDiscount = 29,
  kGBackordered = 30,
  kGCost = 31,
  kGListPrice = 32,
  kGWarehouse = 33,
  kGDropShip = 55,
  kGSerialized = 56,
  kGDates = 58,
};
// The pages shown together for a line. The cost page is left out because show_pages shows it only
// when costs appear on lines.
constexpr int kLinePages[] = {kGDescription, kGAccount,  kGSalesperson, kGSalesCode,
                              kGOrdered,     kGDiscount, kGBackordered, kGListPrice,
                              kGWarehouse,   kGDates,    kGDropShip,    kGSerialized};

// The slot is looked up at each call rather than kept, so a file that is closed and opened again
// under another slot is still found.
int bh() { return bl_slot[BL_FILE_INVOICE_HEADERS]; }
int bln() { return bl_slot[BL_FILE_INVOICE_LINES]; }
int items() { return oe_in_slot[IN_FILE_ITEMS]; }

// First character of a field. The buffer is cleared beforehand, so a read that stores nothing
// gives a zero character.
char chr(FieldRef f, int slot) {
  char v[64] = {};
  (void)dd_get_field(REC_GROUP_DATA, f.number, v, slot);
  return v[0];
}
void put(FieldRef f, const void* v, int slot) {
  (void)dd_put_field(REC_GROUP_DATA, f.number, v, slot);
}
void put_dbl(FieldRef f, double v, int slot) { put(f, &v, slot); }

// True when the line has an inventory record behind it: a positive item number, inventory linked
// and its item file open. Code that reads the item buffer tests this first; text lines (0) and
// non-inventory lines (negative) fail it.
bool stock_line() { return bl04l.item > 0 && bl04.in_linked && items() >= 0; }
// Folds a position 1-18 onto the nine rows of the page: position 12 gives (12 - 1) % 9 + 1 = 3,
// and position 18 gives 9.
int screen_row(int position) { return (position - 1) % BL04_ROWS + 1; }

void show_pages() {
  if (bl04l.cost_on_lines == 'Y') (void)form_show_group(kGCost, 1);
  for (int g : kLinePages) (void)form_show_group(g, 1);
}

void blank_pages() {
  bl04_blank_groups(kGDescription, kGWarehouse);
  for (int g : {kGDropShip, kGSerialized, kGDates}) (void)form_blank_group(g, 1);
}

// Works from the line already in the buffer; recno serves just to tell an empty row. The row is
// blanked first so nothing of an earlier line stays behind.
void show_row(int position, std::int32_t recno) {
  (void)form_blank_group(kGRow, position);
  if (recno <= 0) return;
  // A line without an item record is plain text, so its quantity and price columns stay blank and
  // the two text groups alone are shown.
  if (dd_field<std::int32_t>(BL_LINE_ITEM_REC, bln()) != 0) {
    (void)form_show_group(kGRow, position);
    return;
  }
  (void)form_show_group(kGItemText, position);
  (void)form_show_group(kGCode2, position);
}

// The line's price as the price field shows it.
void price_to_text() {
  char text[32] = {};
  (void)num_format_double(dd_field<double>(BL_LINE_PRICE, bln()), text, 12,
                          bl_decimals[OE_DEC_PRICE], 'N');
  pf_sprintf(bl04l.price_text, "%.12s", text);
}

// The slot and number are tested before the file is asked, so a closed file or a record number of
// zero counts as not in use.
bool record_in_use(int slot, std::int32_t n) {
  return slot >= 0 && n > 0 && rec_is_free(n, slot) == RC_IN_USE;
}

// True means the new price may stand. Lines without a stock item need no access check; for the
// others the price change right of this company decides, and a refusal is reported here, so
// callers just repeat their page.
bool needs_price_code() {
  if (!stock_line()) return true;
  if (acc_check(BL_MODULE, ses_company, ACC_PRICE_CHANGE) == RC_OK) return true;
  (void)msg_report(kSection, RC_ACCESS, nullptr);
  return false;
}

// The record number is copied because rec_op takes it by address.
void read_line(std::int32_t recno) {
  std::int32_t at = recno;
  (void)rec_op(REC_GROUP_DATA, &at, bln(), 'G');
}

// May be called at any point, also with no line in hand: the unlock happens only when a lock is
// noted, and the record number drops to 0 either way. That zero also keeps bl04_show_line_page
// from reading the line again.
void release_line() {
  if (bl04l.locked && bl04l.record > 0) (void)lock_release_record(bl04l.record, bln());
  bl04l.locked = false;
  bl04l.record = 0;
}

// The item of the line in hand read, with its price group and unit class;
// the available quantity and the cost shown.
void load_item_of_line() {
  // The price group and unit class of the previous line are dropped before the early returns
  // below, so a text or non-inventory line does not inherit them.
  const int groups = oe_in_slot[IN_FILE_PRICES];
  if (groups >= 0) (void)dd_clear_group(REC_GROUP_DATA, groups);
  oe_set_unit_class(0, 0);
  bl04l.cost = dd_field<double>(BL_LINE_COST, bln());
  bl04l.available = 0;
  // bl04l.item must already be set for the line in hand, because stock_line judges by it.
  if (!stock_line()) return;
  std::int32_t at = bl04l.item;
  if (rec_op(REC_GROUP_DATA, &at, items(), 'G') != RC_OK) return;
  (void)bl04_load_price_group();
  bl04_show_available();
  // A cost of zero on the line is replaced for display by the item's cost, converted to the line's
  // unit. The line's own cost field is not touched here.
  if (bl04l.cost_on_lines == 'Y' && bl04l.cost == 0)
    bl04l.cost = bl04_unit_convert(dd_field<double>(IN_ITEM_COST, items()), OE_DEC_COST, 0);
}

}  // namespace

// ---- item twins ----

int bl04_non_inventory_line(int mode) {
  // The typed item number is taken out of the line buffer before the call, which gets the same
  // slot to work on.
  char typed[32] = {};
  (void)dd_get_field(REC_GROUP_DATA, BL_LINE_ITEM_NUMBER.number, typed, bln());
  oe_prep.exempt = bl_pricing.tax_exempt;
  return oe_non_inventory_line(mode, bln(), typed, bl04l.pending_charge);
}

double bl04_unit_convert(double value, int setting, int flag) {
  return oe_unit_convert(value, setting, flag);
}

std::int32_t bl04_load_price_group() { return oe_load_price_group(bl04.today); }

// Prices at bl04l.price_level, so the level has to be set first. Callers ignore the result and
// read the price from the line buffer afterwards.
double bl04_item_price(double quantity) {
  return oe_item_price(quantity, bl04l.price_level, bln());
}

void bl04_show_available() {
  bl04l.available = stock_line() ? oe_available_quantity() : 0;
  (void)form_show_group(kGDescription, 1);
}

// Numbers in the range for which the form has no field entry are skipped, so the range may have
// gaps.
void bl04_blank_groups(int first, int last) {
  for (int g = first; g <= last; ++g)
    if (form_find_entry(g, FK_FIELD) != nullptr) (void)form_blank_group(g, 0);
}

// ---- the list ----

void bl04_show_line_page(int kind) {
  std::int32_t start = 0;
  switch (kind) {
    case 1:
      start = bl04l.rows[1];
      break;
    case 2:
      start = bl04l.next_page;
      break;
    case 3:
      start = dd_field<std::int32_t>(BL_HDR_LAST_LINE, bh());
      break;
    default:
      break;
  }
  // A kind that yields no starting line falls back to the first line of the invoice; if that is
  // zero too, the rows come out blank.
  if (start <= 0) start = dd_field<std::int32_t>(BL_HDR_FIRST_LINE, bh());
  std::int32_t recno = start;
  const int shown = kind == 3 ? 1 : BL04_ROWS;
  for (int r = 1; r <= BL04_ROWS; ++r) {
    if (r > shown || recno <= 0) {
      // Rows past the end are set to 0, which makes bl04_choose_line refuse their numbers.
      bl04l.rows[r] = 0;
      (void)form_blank_group(kGRow, r);
      continue;
    }
    bl04l.rows[r] = recno;
    std::int32_t at = recno;
    if (rec_op(REC_GROUP_DATA, &at, bln(), 'g') != RC_OK) {
      // Held by another station: its row stays empty, and the page ends
      // there (its link to the next line cannot be read).
      (void)form_blank_group(kGRow, r);
      recno = 0;
      continue;
    }
    show_row(r, recno);
    recno = dd_field<std::int32_t>(BL_LINE_NEXT, bln());
  }
  // The line after the last one shown, or 0 at the end of the chain or after a row that could not
  // be read. With 0 the next R starts again from the first line.
  bl04l.next_page = recno;
  (void)form_show_group(kGTotals, 1);
  // The loop has run other lines through the buffer, so the line in hand is read back for the
  // caller.
  if (bl04l.record > 0) read_line(bl04l.record);
}

// Asks for a row until one can be locked, and returns with that line locked, read and shown, or
// RC_BACK on Escape or Q. The caller has to release the line.
int bl04_choose_line() {
  for (;;) {
    pf_sprintf(bl04l.row_text, "");
    int status = 0;
    if (form_enter(kGChoose, 1, &status) == RC_BACK) return RC_BACK;
    const char c = bl04l.row_text[0];
    if (c == 'Q' || c == 'q') return RC_BACK;
    if (c == 'R' || c == 'r') {
      bl04_show_line_page(bl04l.next_page > 0 ? 2 : 0);
      continue;
    }
    std::int16_t n = 0;
    // The row number is checked against the page before it indexes rows, and a blank row is
    // refused as well.
    if (num_parse_int(bl04l.row_text, &n) != RC_OK || n < 1 || n > BL04_ROWS ||
        bl04l.rows[n] <= 0) {
      (void)msg_report(kSection, RC_INVALID, nullptr);
      continue;
    }
    const std::int32_t recno = bl04l.rows[n];
    // The lock comes before the read, so the values shown and later changed are those of the
    // record as it stands under the lock.
    const int rc = lock_acquire_record(recno, bln());
    if (rc != RC_OK) {
      char name[16];
      pf_sprintf(name, "KXBL%s02.DAT", ses_company);
      (void)msg_report(kSection, rc, name);
      continue;
    }
    bl04l.record = recno;
    bl04l.locked = true;
    bl04l.row = n;
    read_line(recno);
    // Set before load_item_of_line, which uses it to decide whether there is an item to read.
    bl04l.item = dd_field<std::int32_t>(BL_LINE_ITEM_REC, bln());
    load_item_of_line();
    bl04l.ordered = dd_field<double>(BL_LINE_QTY_ORDERED, bln());
    show_pages();
    return RC_OK;
  }
}

// ---- line entry ----

namespace {

// The stations of line entry. Their order here is not the path: run_step and the step functions
// pick the successor from the kind of line and the answer given.
enum class Step {
  ItemText,
  Code2,
  Description,
  Quantity,
  Price,
  Extension,
  Account,
  Salesperson,
  LineCode,
  Ordered,
  Discount,
  Cost,
  ListPrice,
  Warehouse,
  DropShip,
  Serialized,
  Complete,
  Done,
  Back,
};

// Shows a page and takes its entry. The status goes in and out through bl04.page_status, and any
// result other than RC_BACK is folded into RC_OK.
int enter(int group, int position, int status = 0) {
  bl04.page_status = status;
  (void)form_show_group(group, position);
  return form_enter(group, position, &bl04.page_status) == RC_BACK ? RC_BACK : RC_OK;
}

// A text line (0) starts at its item text, a non-inventory line (negative) at the second code, and
// a stock line goes straight to the quantity.
Step first_step() {
  if (bl04l.item == 0) return Step::ItemText;
  if (bl04l.item < 0) return Step::Code2;
  return Step::Quantity;
}

// Takes the quantity shipped and derives from it the backorder, the quantity ordered and, for some
// price levels, the price.
Step quantity_step() {
  for (;;) {
    if (bl04_enter_amount(kGShipped, BL_LINE_QTY_SHIPPED.number, BL_FILE_INVOICE_LINES) == RC_BACK)
      return Step::Description;
    const double shipped = dd_field<double>(BL_LINE_QTY_SHIPPED, bln());
    // A changed line may not switch sign against the quantity ordered before: with 10 ordered, -2
    // shipped is refused. Zero passes, since the product is then not negative.
    if (bl04l.changing && shipped * bl04l.old_ordered < 0) {
      (void)msg_report(kSection, kMsgSign, nullptr);
      continue;
    }
    if (shipped != bl04l.old_shipped) {
      // What was shipped before goes back into the pool and the new quantity comes out: 6 shipped
      // and 4 backordered, now 7 shipped, leaves 4 + 6 - 7 = 3.
      double back = bl04l.old_backordered + bl04l.old_shipped - shipped;
      bl_round_setting(&back, OE_DEC_QUANTITY);
      // A remainder of the opposite sign means more was shipped than was open, so nothing is
      // backordered: 12 shipped in the same case gives -2, then 0. On a new line the old values
      // are 0, so the result also ends at 0.
      if (back * shipped < 0) back = 0;
      put_dbl(BL_LINE_QTY_BACKORDERED, back, bln());
      (void)form_show_group(kGBackordered, 1);
    }
    // A non-inventory line with nothing shipped turns into a text line: its item record becomes 0
    // and the price and account pages are passed over.
    if (shipped == 0 && bl04l.item < 0) {
      const std::int32_t none = 0;
      put(BL_LINE_ITEM_REC, &none, bln());
      bl04l.item = 0;
      return Step::Complete;
    }
    // A new line proposes the quantity shipped as the quantity ordered; a changed line keeps what
    // it had. The value is held here until ordered_step puts it into the line.
    bl04l.ordered = bl04l.changing ? dd_field<double>(BL_LINE_QTY_ORDERED, bln()) : shipped;
    (void)form_show_group(kGOrdered, 1);
    bl04l.price_level = 0;
    if (stock_line()) {
      std::uint8_t price_class = 0;
      (void)dd_get_field(REC_GROUP_DATA, BL_HDR_PRICE_CLASS.number, &price_class, bh());
      if (price_class != 0) bl04l.price_level = oe_price_level(price_class);
      // Level 255 prices by quantity, so the price is worked out again for the quantity just
      // entered. With other levels the line's price stays as it is.
      if (bl04l.price_level == 255) (void)bl04_item_price(shipped);
    }
    price_to_text();
    return Step::Price;
  }
}

// Accepts a price, a blank field to keep the present price, or D and a level number on a stock
// line: D2 prices the item at level 2 and shows the result for confirmation.
Step price_step() {
  for (;;) {
    // The text is rebuilt from the line on each pass, so a rejected entry disappears and a price
    // found by level becomes visible.
    price_to_text();
    if (enter(kGPrice, bl04l.row) == RC_BACK) return Step::Quantity;
    char typed[sizeof bl04l.price_text];
    pf_sprintf(typed, "%s", bl04l.price_text);
    for (std::size_t n = std::strlen(typed); n > 0 && typed[n - 1] == ' ';) typed[--n] = 0;
    const char* t = typed;
    while (*t == ' ') ++t;
    if (*t == 0) return Step::Extension;
    if ((*t == 'D' || *t == 'd') && stock_line()) {
      std::int16_t level = 0;
      if (num_parse_int(t + 1, &level) == RC_OK && level > 0) {
        bl04l.price_level = level;
        (void)bl04_item_price(dd_field<double>(BL_LINE_QTY_SHIPPED, bln()));
      } else {
        (void)msg_report(kSection, RC_INVALID, nullptr);
      }
      continue;
    }
    double price = 0;
    if (num_parse_double(t, &price) != RC_OK) {
      (void)msg_report(kSection, RC_INVALID, nullptr);
      continue;
    }
    bl_round_setting(&price, OE_DEC_PRICE);
    // The comparison follows the rounding, so retyping the price shown needs no access right. On
    // refusal the line still holds the old price.
    if (price != dd_field<double>(BL_LINE_PRICE, bln()) && !needs_price_code()) continue;
    put_dbl(BL_LINE_PRICE, price, bln());
    return Step::Extension;
  }
}

// Offers the computed net amount and lets it be overtyped. A differing amount needs the price
// change right; when refused, the loop computes the net again and so discards what was typed. An
// accepted amount becomes a discount percentage in discount_step.
Step extension_step() {
  for (;;) {
    (void)bl04_load_line_values();
    const double net = bl_line_amounts.net;
    put_dbl(BL_LINE_EXTENSION, net, bln());
    (void)form_show_group(kGExtension, bl04l.row);
    if (bl04_enter_amount(kGExtension, BL_LINE_EXTENSION.number, BL_FILE_INVOICE_LINES) == RC_BACK)
      return Step::Price;
    if (dd_field<double>(BL_LINE_EXTENSION, bln()) == net || needs_price_code())
      return Step::Account;
  }
}

Step account_step() {
  for (;;) {
    if (enter(kGAccount, 1) == RC_BACK) return Step::Extension;
    const std::int16_t account = dd_field<std::int16_t>(BL_LINE_SALES_ACCOUNT, bln());
    const int accounts = oe_ar_slot[AR_FILE_SALES_ACCOUNTS];
    // Without receivables any account number passes. With them it must lie between 1 and the
    // number of accounts and its record must be in use.
    if (!bl04.ar_linked ||
        (account >= 1 && account <= bl04l.sales_accounts && record_in_use(accounts, account)))
      break;
    (void)msg_report(kSection, RC_INVALID, nullptr);
  }
  if (enter(kGDates, 1) == RC_BACK) return Step::Account;
  const int accounts = oe_ar_slot[AR_FILE_SALES_ACCOUNTS];
  std::int32_t at = dd_field<std::int16_t>(BL_LINE_SALES_ACCOUNT, bln());
  if (bl04.ar_linked && accounts >= 0 && rec_op(REC_GROUP_DATA, &at, accounts, 'G') == RC_OK) {
    const std::int16_t sp = dd_field<std::int16_t>(AR_ACCT_DEFAULT_SALESPERSON, accounts);
    // The account's default salesperson replaces the one on the line; zero means the account names
    // none and the line keeps its own.
    if (sp != 0) {
      put(BL_LINE_SALESPERSON, &sp, bln());
      (void)form_show_group(kGSalesperson, 1);
    }
  }
  return Step::Salesperson;
}

// The sales code: the price group's, else the account's, else the
// salesperson's.
void sales_code() {
  // Zero stands for no code found yet. Later sources are read only while it is still zero, and if
  // none supplies a code the line keeps the one it has.
  std::uint8_t code = 0;
  const int groups = oe_in_slot[IN_FILE_PRICES];
  if (stock_line() && groups >= 0 && oe_price_group_loaded)
    (void)dd_get_field(REC_GROUP_DATA, IN_PRICE_SALE_CODE.number, &code, groups);
  const int accounts = oe_ar_slot[AR_FILE_SALES_ACCOUNTS];
  std::int32_t at = dd_field<std::int16_t>(BL_LINE_SALES_ACCOUNT, bln());
  if (code == 0 && accounts >= 0 && rec_op(REC_GROUP_DATA, &at, accounts, 'G') == RC_OK)
    (void)dd_get_field(REC_GROUP_DATA, AR_ACCT_SALE_CODE.number, &code, accounts);
  const int salespersons = oe_ar_slot[AR_FILE_SALESPERSONS];
  at = dd_field<std::int16_t>(BL_LINE_SALESPERSON, bln());
  if (code == 0 && salespersons >= 0 && rec_op(REC_GROUP_DATA, &at, salespersons, 'G') == RC_OK)
    (void)dd_get_field(REC_GROUP_DATA, AR_SLS_SALE_CODE.number, &code, salespersons);
  if (code != 0) put(BL_LINE_SALES_CODE, &code, bln());
  (void)form_show_group(kGSalesCode, 1);
}

Step salesperson_step() {
  for (;;) {
    if (enter(kGSalesperson, 1) == RC_BACK) return Step::Account;
    const std::int16_t sp = dd_field<std::int16_t>(BL_LINE_SALESPERSON, bln());
    if (!bl04.ar_linked ||
        (sp >= 1 && sp <= bl04.salespersons && record_in_use(oe_ar_slot[AR_FILE_SALESPERSONS], sp)))
      break;
    (void)msg_report(kSection, RC_INVALID, nullptr);
  }
  sales_code();
  return Step::LineCode;
}

// Receivables file 13 opened for the check in the place of file 9, which is
// opened again afterwards (the library's slots are few).
bool line_code_in_use(std::int16_t code) {
  // A pointer to the shared slot, so that opening the file again stores the new slot where the
  // other routines look for it.
  int* nine = &oe_ar_slot[AR_FILE_SALESPERSONS];
  if (*nine >= 0) (void)rec_close(*nine);
  *nine = -1;
  int codes = -1;
  FileListEntry list[] = {{-AR_FILE_LINE_CODES, DD_LOOKUP, &codes}, {0, 0, nullptr}};
  // Stays false when the file cannot be opened, so the code is then refused like one that is not
  // on file.
  bool used = false;
  if (dd_open_files(AR_MODULE, bl04.ar_company, list) == RC_OK) {
    used = record_in_use(codes, code);
    (void)rec_close(codes);
  }
  FileListEntry again[] = {{-AR_FILE_SALESPERSONS, DD_LOOKUP, nine}, {0, 0, nullptr}};
  (void)dd_open_files(AR_MODULE, bl04.ar_company, again);
  return used;
}

Step line_code_step() {
  int status = 0;
  for (;;) {
    if (enter(kGSalesCode, 1, status) == RC_BACK) return Step::Salesperson;
    const std::int16_t code = dd_field<std::int16_t>(BL_LINE_AR_CODE, bln());
    // A code below 1 means none and is accepted without a look at the file, as is any code when
    // receivables are not linked.
    if (code < 1 || !bl04.ar_linked || line_code_in_use(code)) break;
    (void)msg_report(kSection, kMsgLineCode, nullptr);
    status = -2;
  }
  return Step::Ordered;
}

Step ordered_step() {
  if (enter(kGOrdered, 1) == RC_BACK) return Step::LineCode;
  // The quantity ordered reaches the line buffer only after its page is accepted; stepping back
  // leaves the line's field alone.
  put_dbl(BL_LINE_QTY_ORDERED, bl04l.ordered, bln());
  if (enter(kGBackordered, 1) == RC_BACK) return Step::Ordered;
  return Step::Discount;
}

Step discount_step() {
  (void)bl04_load_line_values();
  const double gross = bl_line_amounts.gross;
  const double net = dd_field<double>(BL_LINE_EXTENSION, bln());
  // Turns the accepted extension into a percentage: gross 200 and extension 150 give (1 - 150 /
  // 200) * 100 = 25. If either amount is zero the stored percentage is kept, which also avoids a
  // division by zero.
  if (gross != 0 && net != 0) {
    double pct = (1 - net / gross) * 100;
    (void)num_round(&pct, 4, 'N');
    put_dbl(BL_LINE_DISCOUNT_PCT, pct, bln());
  }
  for (;;) {
    const double before = dd_field<double>(BL_LINE_DISCOUNT_PCT, bln());
    if (enter(kGDiscount, 1) == RC_BACK) return Step::Ordered;
    if (dd_field<double>(BL_LINE_DISCOUNT_PCT, bln()) != before && !needs_price_code()) {
      // The old percentage is put back before the page is shown again, because the refused one
      // already sits in the line buffer.
      put_dbl(BL_LINE_DISCOUNT_PCT, before, bln());
      continue;
    }
    break;
  }
  (void)bl04_load_line_values();
  // The percentage has the last word: the extension is computed again from it, so the two fields
  // agree when the page is left.
  put_dbl(BL_LINE_EXTENSION, bl_line_amounts.net, bln());
  (void)form_show_group(kGExtension, bl04l.row);
  // A stock line passes over the cost page going forward; it can be reached by stepping back from
  // the list price when back_to_cost allows it.
  return stock_line() ? Step::ListPrice : Step::Cost;
}

Step cost_step() {
  if (enter(kGCost, 1) == RC_BACK) return Step::Discount;
  // The page works on bl04l.cost, so the value is carried into the line here, after the page is
  // accepted.
  put_dbl(BL_LINE_COST, bl04l.cost, bln());
  if (bl04l.cost_on_lines != 'Y') (void)form_blank_group(kGCost, 1);
  return Step::ListPrice;
}

// Decides whether stepping back from the list price stops at the cost: for lines without a stock
// item, when cost editing is on, or when the item has no cost of its own.
bool back_to_cost() {
  return !stock_line() || bl04l.cost_edit == 'Y' || dd_field<double>(IN_ITEM_COST, items()) == 0;
}

Step warehouse_step() {
  for (;;) {
    if (enter(kGWarehouse, 1) == RC_BACK) return Step::ListPrice;
    // Only a stock line with warehouses in use must name one; other lines may leave it at zero.
    if (!stock_line() || !bl04l.in_warehouses ||
        dd_field<std::int16_t>(BL_LINE_WAREHOUSE, bln()) > 0)
      break;
    (void)msg_report(kSection, RC_INVALID, nullptr);
  }
  char drop[4] = {};
  (void)dd_get_field(REC_GROUP_DATA, BL_HDR_DROP_SHIP.number, drop, bh());
  return drop[0] == 'Y' ? Step::DropShip : Step::Serialized;
}

// The serial page is skipped for a stock line when its flag is N and the item has a warehouse
// record, or Y and the item has a serial record. Other lines get the page.
bool serialized_page_skipped() {
  if (!stock_line()) return false;
  const char s = chr(BL_LINE_SERIALIZED, bln());
  return (s == 'N' && dd_field<std::int32_t>(IN_ITEM_FIRST_WAREHOUSE, items()) != 0) ||
         (s == 'Y' && dd_field<std::int32_t>(IN_ITEM_FIRST_SERIAL, items()) != 0);
}

Step complete_step() {
  // When confirmation is switched on, an answer other than yes leads back into the pages: to the
  // description for a text line, which has no later pages, otherwise to the warehouse.
  if (bl04.sure != 'Y' || msg_are_you_sure() == 1) return Step::Done;
  return bl04l.item == 0 ? Step::Description : Step::Warehouse;
}

// Runs one step and returns the next. Back from the first page of the line's kind gives
// Step::Back, which ends the entry.
Step run_step(Step s) {
  switch (s) {
    case Step::ItemText:
      return bl04_enter_field(kGItemText, BL_LINE_ITEM_NUMBER.number, BL_FILE_INVOICE_LINES) ==
                     RC_BACK
                 ? Step::Back
                 : Step::Code2;
    case Step::Code2:
      if (bl04_enter_field(kGCode2, BL_LINE_ITEM_CODE2.number, BL_FILE_INVOICE_LINES) == RC_BACK)
        return bl04l.item == 0 ? Step::ItemText : Step::Back;
      return Step::Description;
    case Step::Description:
      if (enter(kGDescription, 1) == RC_BACK) return bl04l.item > 0 ? Step::Back : Step::Code2;
      // A text line is finished after its description; the quantity and everything after it apply
      // to lines with an item.
      return bl04l.item == 0 ? Step::Complete : Step::Quantity;
    case Step::Quantity:
      return quantity_step();
    case Step::Price:
      return price_step();
    case Step::Extension:
      return extension_step();
    case Step::Account:
      return account_step();
    case Step::Salesperson:
      return salesperson_step();
    case Step::LineCode:
      return line_code_step();
    case Step::Ordered:
      return ordered_step();
    case Step::Discount:
      return discount_step();
    case Step::Cost:
      return cost_step();
    case Step::ListPrice:
      if (enter(kGListPrice, 1) == RC_BACK) return back_to_cost() ? Step::Cost : Step::Discount;
      return Step::Warehouse;
    case Step::Warehouse:
      return warehouse_step();
    case Step::DropShip:
      return enter(kGDropShip, 1) == RC_BACK ? Step::Warehouse : Step::Serialized;
    case Step::Serialized:
      if (serialized_page_skipped()) return Step::Complete;
      return enter(kGSerialized, 1) == RC_BACK ? Step::Warehouse : Step::Complete;
    case Step::Complete:
      return complete_step();
    default:
      return Step::Done;
  }
}

}  // namespace

// Works on the line buffer alone and stores no record. After RC_BACK the edits are still in the
// buffer, and it is for the caller to drop or reuse them.
int bl04_enter_line() {
  Step s = first_step();
  while (s != Step::Done && s != Step::Back) s = run_step(s);
  return s == Step::Done ? RC_OK : RC_BACK;
}

// ---- the write-back ----

int bl04_write_back(double new_shipped) {
  const std::int32_t order_line = dd_field<std::int32_t>(BL_LINE_ORDER_LINE, bln());
  if (order_line <= 0 || !bl04.oe_linked) return RC_OK;
  // Only the difference is passed on: 6 shipped before and 4 now gives -2. Deleting the line
  // passes 0 and takes back the whole quantity.
  double change = new_shipped - bl04l.old_shipped;
  bl_round_setting(&change, OE_DEC_QUANTITY);
  if (change == 0) return RC_OK;
  char item[32] = {};
  (void)dd_get_field(REC_GROUP_DATA, BL_LINE_ITEM_NUMBER.number, item, bln());
  // Receivables 9 and 12 make room for the order files.
  for (int f : {AR_FILE_SALESPERSONS, AR_FILE_TAX_CODES}) {
    if (oe_ar_slot[f] >= 0) (void)rec_close(oe_ar_slot[f]);
    // The slots are marked closed so that the checks for an open file hold while the order files
    // are in use.
    oe_ar_slot[f] = -1;
  }
  int headers = -1, lines = -1;
  FileListEntry list[] = {{-1, DD_SHARED, &headers}, {2, DD_SHARED, &lines}, {0, 0, nullptr}};
  int rc = dd_open_files(OE_MODULE, bl04.oe_company, list);
  if (rc == RC_OK && rec_is_free(order_line, lines) == RC_IN_USE) {
    rc = lock_acquire_record_wait(order_line, lines);
    std::int32_t at = order_line;
    if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &at, lines, 'G');
    char order_item[32] = {};
    if (rc == RC_OK)
      (void)dd_get_field(REC_GROUP_DATA, OE_LINE_ITEM_NUMBER.number, order_item, lines);
    // The order line is updated only if it still carries the same item number as the invoice line;
    // otherwise the record is left as it is and the result stays RC_OK.
    if (rc == RC_OK && std::strcmp(order_item, item) == 0) {
      double billed = dd_field<double>(OE_LINE_QTY_BILLED, lines) + change;
      bl_round_setting(&billed, OE_DEC_QUANTITY);
      const double ordered = dd_field<double>(OE_LINE_QTY_ORDERED, lines);
      // With 10 ordered, 6 billed, 1 picked and a change of -2, billed becomes 4 and the backorder
      // 10 - 4 - 1 = 5.
      double back = ordered - billed - dd_field<double>(OE_LINE_QTY_PICKED, lines);
      bl_round_setting(&back, OE_DEC_QUANTITY);
      // The backorder is kept between zero and the quantity ordered. Comparing absolute values and
      // the sign of the product makes this hold for negative orders too.
      if (std::fabs(back) > std::fabs(ordered)) back = ordered;
      if (back * ordered < 0) back = 0;
      put_dbl(OE_LINE_QTY_BILLED, billed, lines);
      put_dbl(OE_LINE_QTY_BACKORDERED, back, lines);
      at = order_line;
      rc = rec_op(REC_GROUP_DATA, &at, lines, 'P');
      const std::int32_t order = dd_field<std::int32_t>(OE_LINE_ORDER_REC, lines);
      const std::int16_t pending = 1;
      // The order header is marked as well, but only after the order line itself was written.
      if (rc == RC_OK && order > 0)
        rc = oe_put_field_locked(order, headers, OE_HDR_IN_UPDATE_PENDING.number, &pending);
    }
    (void)lock_release_record(order_line, lines);
  }
  if (headers >= 0) (void)rec_close(headers);
  if (lines >= 0) (void)rec_close(lines);
  FileListEntry ar[] = {{-AR_FILE_SALESPERSONS, DD_LOOKUP, &oe_ar_slot[AR_FILE_SALESPERSONS]},
                        {AR_FILE_TAX_CODES, DD_LOOKUP, &oe_ar_slot[AR_FILE_TAX_CODES]},
                        {0, 0, nullptr}};
  // The receivables files closed above are opened again whatever the outcome, so later account and
  // salesperson checks find them.
  if (bl04.ar_linked) (void)dd_open_files(AR_MODULE, bl04.ar_company, ar);
  return rc;
}

// ---- add, change, delete ----

namespace {

// A fresh line: the invoice, account 1, today, the default warehouse, the
// header's ship date, drop ship and salesperson.
void fresh_line() {
  (void)dd_clear_group(REC_GROUP_DATA, bln());
  // Set after the buffer is cleared, since the clearing would wipe it.
  const std::int32_t header = bl04.header_record;
  put(BL_LINE_HEADER_REC, &header, bln());
  const std::int16_t one = 1;
  put(BL_LINE_SALES_ACCOUNT, &one, bln());
  put(BL_LINE_DATE, &bl04.today, bln());
  put(BL_LINE_WAREHOUSE, &bl04l.default_warehouse, bln());
  const std::int32_t ship = dd_field<std::int32_t>(BL_HDR_SHIP_DATE, bh());
  put(BL_LINE_SHIP_DATE, &ship, bln());
  char drop[4] = {};
  (void)dd_get_field(REC_GROUP_DATA, BL_HDR_DROP_SHIP.number, drop, bh());
  put(BL_LINE_DROP_SHIP, drop, bln());
  const std::int16_t sp = dd_field<std::int16_t>(BL_HDR_SALESPERSON, bh());
  put(BL_LINE_SALESPERSON, &sp, bln());
}

// The line made from the item chosen (in the item slot's buffer).
void line_from_item(std::int32_t item) {
  // The invoice's record number is saved across the call that prepares the line and put back after
  // it, so the line stays tied to its invoice.
  const std::int32_t keep_header = dd_field<std::int32_t>(BL_LINE_HEADER_REC, bln());
  (void)bl04_non_inventory_line(0);
  put(BL_LINE_HEADER_REC, &keep_header, bln());
  put(BL_LINE_ITEM_REC, &item, bln());
  // Set before bl04_show_available, which reports 0 as long as no stock item is in hand.
  bl04l.item = item;
  const int it = items();
  (void)oe_copy_field(IN_ITEM_NUMBER.number, it, BL_LINE_ITEM_NUMBER.number, bln());
  (void)oe_copy_field(IN_ITEM_CODE2.number, it, BL_LINE_ITEM_CODE2.number, bln());
  (void)oe_copy_field(IN_ITEM_DESCRIPTION.number, it, BL_LINE_DESCRIPTION.number, bln());
  (void)oe_copy_field(IN_ITEM_TAX_FLAG.number, it, BL_LINE_TAX_FLAG.number, bln());
  put(BL_LINE_SERIALIZED, dd_field<std::int32_t>(IN_ITEM_FIRST_SERIAL, it) != 0 ? "Y" : "N", bln());
  (void)bl04_load_price_group();
  const int groups = oe_in_slot[IN_FILE_PRICES];
  std::uint8_t tax_code = 0;
  if (groups >= 0 && oe_price_group_loaded) {
    (void)dd_get_field(REC_GROUP_DATA, IN_PRICE_TAX_CODE.number, &tax_code, groups);
    const std::int16_t account = dd_field<std::int16_t>(IN_PRICE_SALES_ACCOUNT, groups);
    // The price group's sales account replaces the line's unless it is zero. The tax code is
    // handled differently: without a price group it is written as 0.
    if (account != 0) put(BL_LINE_SALES_ACCOUNT, &account, bln());
  }
  put(BL_LINE_TAX_CODE, &tax_code, bln());
  put_dbl(BL_LINE_TAX, 0, bln());
  std::uint8_t price_class = 0;
  (void)dd_get_field(REC_GROUP_DATA, BL_HDR_PRICE_CLASS.number, &price_class, bh());
  // The price is first worked out for a quantity of 1. If the level proves to be 255,
  // quantity_step prices again with the real quantity.
  bl04l.price_level = price_class != 0 ? oe_price_level(price_class) : 0;
  (void)bl04_item_price(1);
  put_dbl(BL_LINE_UNIT_WEIGHT,
          bl04_unit_convert(dd_field<double>(IN_ITEM_UNIT_WEIGHT, it), OE_DEC_WEIGHT, 0), bln());
  bl04l.cost = bl04l.cost_on_lines == 'Y'
                   ? bl04_unit_convert(dd_field<double>(IN_ITEM_COST, it), OE_DEC_COST, 0)
                   : 0;
  bl04_show_available();
  // An attached charge for the next line.
  const std::int32_t charge = dd_field<std::int32_t>(IN_ITEM_CHARGE_REC, it);
  const int stock = oe_in_slot[IN_FILE_ITEM_STOCK];
  std::int32_t at = charge;
  // The item may point to a charge record, which counts only when its level is 255. Its amount is
  // kept in the line's unit, and the next call of choose_item makes a line of it without asking
  // for an item.
  if (charge > 0 && stock >= 0 && rec_op(REC_GROUP_DATA, &at, stock, 'G') == RC_OK) {
    std::uint8_t level = 0;
    (void)dd_get_field(REC_GROUP_DATA, IN_STOCK_LEVEL.number, &level, stock);
    if (level == 255) {
      bl04l.pending_charge =
          bl04_unit_convert(dd_field<double>(IN_STOCK_AMOUNT, stock), OE_DEC_PRICE, 0);
      bl04l.charge_pending = true;
    }
  }
}

// The item of the next line: 0 with the line prepared, 45 on Escape.
int choose_item() {
  if (bl04l.charge_pending) {
    // The buffer still holds the line before, so the charge gets the same quantity: an item line
    // of 3 is followed by a charge line of 3. It is read before the call that prepares the new
    // line.
    const double qty = dd_field<double>(BL_LINE_QTY_SHIPPED, bln());
    bl04l.charge_pending = false;
    (void)bl04_non_inventory_line(1);
    put_dbl(BL_LINE_QTY_SHIPPED, qty, bln());
    bl04l.item = ITEM_REC_NON_INVENTORY;
    return RC_OK;
  }
  bl04.lookup_row = bl04l.row;
  const int rc = bl04_lookup(BL04_LOOK_ITEM);
  if (rc == RC_BACK) return RC_BACK;
  // A lookup that ends without an item record gives a non-inventory line, marked by its special
  // item number.
  if (bl04.item_found > 0) {
    line_from_item(bl04.item_found);
  } else {
    (void)bl04_non_inventory_line(0);
    bl04l.item = ITEM_REC_NON_INVENTORY;
  }
  return RC_OK;
}

// Links the new line after the invoice's last and adds it to the totals.
bool save_new_line() {
  // The chain's ends are fetched, the new record is linked in, the ends are handed back and the
  // header is written. If the first two fail, the list is shown afresh and false ends the adding.
  OrderChain chain = bl_chain_of(BL_FILE_INVOICE_LINES);
  if (bl04_chain_ends(0, BOX_OWNER_HEADER, &chain, BL_HDR_FIRST_LINE.number) != RC_OK ||
      bl04_chain_insert(&chain, 1) != RC_OK) {
    bl04_show_line_page(0);
    return false;
  }
  (void)bl04_chain_ends(1, BOX_OWNER_HEADER, &chain, BL_HDR_FIRST_LINE.number);
  std::int32_t header = bl04.header_record;
  (void)rec_op(REC_GROUP_DATA, &header, bh(), 'P');
  const std::int32_t recno = chain.new_record;
  // The row table has nine places, so a position from 10 to 18 is folded back before it is used as
  // an index.
  bl04l.rows[screen_row(bl04l.row)] = recno;
  (void)bl04_lock_wait(recno, BL_FILE_INVOICE_LINES);
  bl04l.record = recno;
  // Noted here so that release_line at the end really unlocks the record.
  bl04l.locked = true;
  // The line is read again under the lock, and its values are loaded for the totals from that
  // record.
  read_line(recno);
  (void)bl04_load_line_values();
  const BlLineValues& v = bl_line_values;
  (void)bl04_add_line_totals(v.quantity, v.price, v.unit_weight, v.discount_pct, v.tax_flag, 1);
  std::int32_t at = recno;
  (void)rec_op(REC_GROUP_DATA, &at, bln(), 'P');
  (void)bl04_line_serials_boxes(v.quantity, true);
  release_line();
  return true;
}

// Keeps the line as it was before entry: the backorder, the sign check, the write-back and the
// removal from the totals work from these values.
void note_old_values() {
  bl04l.old_ordered = dd_field<double>(BL_LINE_QTY_ORDERED, bln());
  bl04l.old_shipped = dd_field<double>(BL_LINE_QTY_SHIPPED, bln());
  bl04l.old_price = dd_field<double>(BL_LINE_PRICE, bln());
  bl04l.old_weight = dd_field<double>(BL_LINE_UNIT_WEIGHT, bln());
  bl04l.old_discount = dd_field<double>(BL_LINE_DISCOUNT_PCT, bln());
  bl04l.old_tax = chr(BL_LINE_TAX_FLAG, bln());
  bl04l.old_backordered = dd_field<double>(BL_LINE_QTY_BACKORDERED, bln());
}

void clear_old_values() {
  bl04l.old_ordered = bl04l.old_shipped = bl04l.old_price = 0;
  bl04l.old_weight = bl04l.old_discount = bl04l.old_backordered = 0;
  bl04l.old_tax = 'N';
}

// Moves to the next of the 18 positions and returns to 1 after the last. From position 10 on the
// old rows are reused, so the new row and the one below it are cleared: position 10 clears rows 1
// and 2.
void next_row() {
  ++bl04l.row;
  if (bl04l.row > BL04_POSITIONS) bl04l.row = 1;
  if (bl04l.row >= 10 || bl04l.row == 1) {
    (void)form_blank_group(kGRow, screen_row(bl04l.row));
    // Position 18 falls on the bottom row, so there is no row below it to clear.
    if (bl04l.row != 9 && bl04l.row != BL04_POSITIONS)
      (void)form_blank_group(kGRow, screen_row(bl04l.row + 1));
  }
}

}  // namespace

void bl04_add_lines() {
  // Also sets the record in hand to 0, so showing the list below does not read an old line back
  // into the buffer.
  release_line();
  bl04l.changing = false;
  clear_old_values();
  if (dd_field<std::int32_t>(BL_HDR_FIRST_LINE, bh()) != 0) {
    // The invoice's last line is shown alone in row 1 and entry starts in row 2, directly under
    // the line the new one will follow.
    bl04_show_line_page(3);
    bl04l.row = 2;
  } else {
    bl04_show_line_page(0);
    bl04l.row = 1;
  }
  // Must come after the list is shown, because showing it reads lines into the same buffer.
  fresh_line();
  for (;;) {
    const std::int16_t sp = dd_field<std::int16_t>(BL_HDR_SALESPERSON, bh());
    if (choose_item() == RC_BACK) {
      (void)form_blank_group(kGRow, screen_row(bl04l.row));
      blank_pages();
      return;
    }
    // Follows choose_item because a stock item brings its own tax flag into the line.
    if (bl_pricing.tax_exempt) put(BL_LINE_TAX_FLAG, "N", bln());
    (void)form_show_group(kGRow, bl04l.row);
    show_pages();
    // Escape during entry leads back to the choice of an item; Escape there ends the adding.
    if (bl04_enter_line() == RC_BACK) continue;
    if (!save_new_line()) return;
    // The buffer is reused for the next line. The header's salesperson replaces one taken from an
    // account or typed, and the serial, box and order links are zeroed so that the next line does
    // not claim the records of this one.
    put(BL_LINE_SALESPERSON, &sp, bln());
    const std::int32_t none = 0;
    put(BL_LINE_FIRST_SERIAL, &none, bln());
    put(BL_LINE_LAST_SERIAL, &none, bln());
    put(BL_LINE_FIRST_BOX, &none, bln());
    put(BL_LINE_LAST_BOX, &none, bln());
    put(BL_LINE_ORDER_LINE, &none, bln());
    next_row();
  }
}

void bl04_change_lines() {
  bl04l.changing = true;
  for (;;) {
    release_line();
    if (bl04_choose_line() == RC_BACK) break;
    note_old_values();
    // Escape leaves the stored record as it was; the next pass releases the lock and the edited
    // buffer is not written.
    if (bl04_enter_line() == RC_BACK) continue;
    (void)bl04_load_line_values();
    // Copied rather than referenced, so the figures stay those just entered through the calls that
    // follow.
    const BlLineValues v = bl_line_values;
    (void)bl04_write_back(v.quantity);
    // The line's old share leaves the totals before the new one is added: 5 at 10.00 changed to 3
    // at 10.00 takes off 50 and adds 30. A text line that shipped nothing has no old share to take
    // off.
    if (bl04l.item != 0 || bl04l.old_shipped != 0)
      (void)bl04_add_line_totals(-bl04l.old_shipped, bl04l.old_price, bl04l.old_weight,
                                 bl04l.old_discount, bl04l.old_tax, 0);
    (void)bl04_add_line_totals(v.quantity, v.price, v.unit_weight, v.discount_pct, v.tax_flag, 1);
    std::int32_t at = bl04l.record;
    (void)rec_op(REC_GROUP_DATA, &at, bln(), 'P');
    (void)bl04_line_serials_boxes(0, false);
    show_row(bl04l.row, bl04l.record);
  }
  release_line();
  blank_pages();
  bl04l.changing = false;
}

// Deletes from the inside out: totals, order line, boxes, serials, and last the line itself, whose
// chain ends are needed to find the boxes and serials.
void bl04_delete_lines() {
  for (;;) {
    release_line();
    if (bl04_choose_line() == RC_BACK) break;
    if (bl04.sure == 'Y' && msg_are_you_sure() != 1) continue;
    // Needed for bl04_write_back(0), which takes the quantity to give back from old_shipped.
    note_old_values();
    (void)bl04_load_line_values();
    const BlLineValues v = bl_line_values;
    if (bl04l.item != 0)
      (void)bl04_add_line_totals(-v.quantity, v.price, v.unit_weight, v.discount_pct, v.tax_flag,
                                 1);
    // The line is read again before the write-back and before each chain is fetched, so those
    // steps start from the stored record whatever the step before left in the buffer.
    read_line(bl04l.record);
    (void)bl04_write_back(0);
    read_line(bl04l.record);
    OrderChain boxes = bl_chain_of(BL_FILE_BOXES);
    if (bl04_chain_ends(0, BOX_OWNER_LINE, &boxes, BL_LINE_FIRST_BOX.number) == RC_OK)
      (void)bl04_delete_owned(&boxes);
    read_line(bl04l.record);
    OrderChain serials = bl_chain_of(BL_FILE_LINE_SERIALS);
    if (bl04_chain_ends(0, BOX_OWNER_LINE, &serials, BL_LINE_FIRST_SERIAL.number) == RC_OK)
      (void)bl04_delete_owned(&serials);
    std::int32_t header = bl04.header_record;
    (void)rec_op(REC_GROUP_DATA, &header, bh(), 'G');
    OrderChain lines = bl_chain_of(BL_FILE_INVOICE_LINES);
    (void)bl04_chain_ends(0, BOX_OWNER_HEADER, &lines, BL_HDR_FIRST_LINE.number);
    // The number is kept in a local because bl04l.record is cleared before the unlinking. With the
    // record at 0, the list shown afterwards does not read the deleted line back and release_line
    // has nothing left to unlock.
    const std::int32_t gone = bl04l.record;
    (void)lock_release_record(gone, bln());
    bl04l.locked = false;
    bl04l.record = 0;
    (void)bl04_chain_unlink(&lines, gone, 1);
    (void)bl04_chain_ends(1, BOX_OWNER_HEADER, &lines, BL_HDR_FIRST_LINE.number);
    (void)rec_op(REC_GROUP_DATA, &header, bh(), 'P');
    blank_pages();
    bl04_show_line_page(1);
  }
  release_line();
}
