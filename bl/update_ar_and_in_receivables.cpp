// Update A/R And IN (KXBL08), pass 2: the invoice in hand posted into the
// linked receivables company: its customer (added from the invoice when
// missing), an open item with a detail and a journal record for each posted
// line, line discount, freight, miscellaneous charge and tax code, the sales
// history, the payment taken with the invoice, and the running amounts of
// the open item, the customer and the open-items control record.
//
// Invariants: nothing of an invoice is written before the room check has
// counted every record it adds; each line is marked 'B' once its records
// are written, and the driver marks the header 'U' after the last step, so
// a run that stops leaves the invoice 'Y' with what it wrote. Such an
// invoice is found before any write (a line 'B', or its open item in its
// customer's chain) and passed over. Every record is read again before it
// is changed, since one buffer per file serves its data and control record.
#include <cmath>
#include <cstring>

#include "bl/bl_records.h"
#include "bl/bl_routines.h"
#include "bl/update_ar_and_in.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_linked.h"

namespace {
// Looks the slot up on each call, because bl08_close_ar_posting sets the slots it closes to -1 and
// reopening fills them afresh. A slot number kept across that pair would be stale.
int ar(int file) { return bl08->ar_slot[file]; }
int headers() { return bl_slot[BL_FILE_INVOICE_HEADERS]; }
int lines() { return bl_slot[BL_FILE_INVOICE_LINES]; }

// The record number comes in by value, so whatever rec_op does to it stays here and the caller's
// chain position is unchanged.
int get(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'G'); }
int put(int slot, std::int32_t n) { return rec_op(REC_GROUP_DATA, &n, slot, 'P'); }
// The control record lands in the same buffer as the data records of the slot, so the data record
// that was there must be read again afterwards.
int get_control(int slot) {
  std::int32_t zero = 0;
  return rec_op(REC_GROUP_CONTROL, &zero, slot, 'G');
}
int put_control(int slot) {
  std::int32_t zero = 0;
  return rec_op(REC_GROUP_CONTROL, &zero, slot, 'P');
}

// This reader and those below start from zero and drop the status, so a caller cannot tell a
// failed read from a stored zero.
double dbl(int slot, FieldRef f) {
  double v = 0;
  (void)dd_get_field(f.group, f.number, &v, slot);
  return v;
}
std::int32_t lng(int slot, FieldRef f) {
  std::int32_t v = 0;
  (void)dd_get_field(f.group, f.number, &v, slot);
  return v;
}
std::int16_t word(int slot, FieldRef f) {
  std::int16_t v = 0;
  (void)dd_get_field(f.group, f.number, &v, slot);
  return v;
}
std::uint8_t byte(int slot, FieldRef f) {
  std::uint8_t v = 0;
  (void)dd_get_field(f.group, f.number, &v, slot);
  return v;
}
char letter(int slot, FieldRef f) {
  // The field must fit these four bytes; just its first character is returned.
  char v[4] = {};
  (void)dd_get_field(f.group, f.number, v, slot);
  return v[0];
}
void text(int slot, FieldRef f, char* out, std::size_t cap) {
  // The field passes through 64 bytes first and is then cut to `cap`, so the size of `out` does
  // not limit what is read.
  char v[64] = {};
  (void)dd_get_field(f.group, f.number, v, slot);
  pf_snprintf(out, cap, "%s", v);
}
void set(int slot, FieldRef f, double v) { (void)dd_put_field(f.group, f.number, &v, slot); }
void set_long(int slot, FieldRef f, std::int32_t v) {
  (void)dd_put_field(f.group, f.number, &v, slot);
}
void set_word(int slot, FieldRef f, std::int16_t v) {
  (void)dd_put_field(f.group, f.number, &v, slot);
}
void set_byte(int slot, FieldRef f, std::uint8_t v) {
  (void)dd_put_field(f.group, f.number, &v, slot);
}
void set_text(int slot, FieldRef f, const char* v) {
  (void)dd_put_field(f.group, f.number, v, slot);
}
// Copies a text field of one record into a field of another.
void copy_text(int from, FieldRef f, int to, FieldRef t) {
  char v[64] = {};
  (void)dd_get_field(f.group, f.number, v, from);
  (void)dd_put_field(t.group, t.number, v, to);
}

// Setting 7 rounds amounts and prices, setting 6 rounds costs. Values kept in running totals go
// through the same setting after each addition.
double round7(double v) { return bl08_round_setting(v, 7); }
double round6(double v) { return bl08_round_setting(v, 6); }

// An empty string counts as blank too, since both lengths are then 0.
bool blank(const char* s) { return std::strspn(s, " ") == std::strlen(s); }

// Receivables fields of the journal, history and detail records that only
// this pass writes.
constexpr FieldRef kJrCustomer{2, 69}, kJrInvoice{2, 72}, kJrDate{2, 73}, kJrDiscountDate{2, 74},
    kJrDueDate{2, 75}, kJrKind{2, 76}, kJrCode{2, 77}, kJrAmount{2, 78}, kJrAccount{2, 81},
    kJrSalesperson{2, 82}, kJrSaleCode{2, 83}, kJrCost{2, 84}, kJrLineCode{2, 86},
    kJrSaleType{2, 87}, kJrReference{2, 158}, kJrSource{2, 221};
// Invoice, account, salesperson and line code have the same field numbers here as in the journal,
// so the slot passed with them decides which record is meant.
constexpr FieldRef kHiCustomer{2, 18}, kHiInvoice{2, 72}, kHiAccount{2, 81}, kHiSalesperson{2, 82},
    kHiLineCode{2, 86}, kHiItem{2, 159}, kHiDescription{2, 160}, kHiDate{2, 161}, kHiQty{2, 162},
    kHiPrice{2, 163}, kHiSource{2, 164}, kHiCost{2, 165};
constexpr char kSource[] = "B";
// These kinds go into both the open item and its journal record. bl08_posted_before accepts kind 0
// alone, so a payment item with the same invoice number is not taken for the invoice.
constexpr int kKindInvoice = 0, kKindPayment = 6, kKindCharge = 7;
constexpr int kTypeTax = 7, kTypeDiscount = 8;
// A chain walk longer than this has come back on itself.
constexpr std::int32_t kWalkLimit = 1 << 20;

// The values of the line in hand that its detail, discount and history use.
struct ArLine {
  std::int32_t record = 0;
  // Price and cost are per unit and discount is a percentage; the extended values below are for
  // the whole quantity, before discount.
  double qty = 0, price = 0, discount = 0, cost = 0;
  double extended = 0, extended_cost = 0;
  int type = 0;
};
// Shared state: bl08_post_lines_ar fills it for each line it posts, and post_line,
// bl08_add_history and bl08_post_line_discount read it without taking arguments. It must be filled
// before any of them runs.
ArLine al;

// The payment of the invoice in hand: kind 1-8 (0 none), the other customer
// charged with it (kinds 3-7; 0 none).
struct Payment {
  int kind = 0;
  // It is also 0 when the control field is blank or names a customer that is not on file; the
  // payment is then posted for the invoice's customer alone.
  std::int32_t other = 0;
};

// The customer record whose number is `number` (exact search of AR 2), 0
// when none.
std::int32_t find_customer(const char* number) {
  std::uint8_t key[32] = {};
  // Numbers shorter than six characters are padded with zero bytes: "C12" becomes C, 1, 2 and
  // three zeros. Characters past the sixth are ignored.
  std::memcpy(key, number, std::strlen(number) < 6 ? std::strlen(number) : 6);
  std::uint8_t want[6];
  // A copy is kept because the search gets `key` as a writable buffer. Comparing the two
  // afterwards is what turns a hit into an exact match.
  std::memcpy(want, key, 6);
  const std::int32_t n = idx_search(key, 6, 0, ar(AR_IDX_CUSTOMER_NUMBER));
  return n > 0 && std::memcmp(key, want, 6) == 0 ? n : 0;
}

// The payment of the header in hand, with the other customer looked up in
// A/R control field kind + 10 (the invoice's customer is read again).
Payment read_payment() {
  Payment p;
  const int h = headers();
  const int kind = byte(h, BL_HDR_PAYMENT_KIND);
  // A kind outside 1 to 8 means that no payment came with the invoice.
  if (kind < 1 || kind > 8) return p;
  p.kind = kind;
  if (kind < 3 || kind > 7) return p;
  const int c = ar(AR_FILE_CUSTOMERS);
  char other[16] = {};
  // Reading the control record overwrites the customer in the buffer, which is why the invoice's
  // customer is fetched again before returning.
  if (get_control(c) == RC_OK) (void)dd_get_field(1, AR_CTL_CHARGE_CUSTOMER_BASE + kind, other, c);
  if (!blank(other)) p.other = find_customer(other);
  if (bl08->customer_rec > 0) (void)get(c, bl08->customer_rec);
  return p;
}

// Whether the line in hand (lines buffer) is one pass 2 posts.
bool line_posts(int l) {
  // A line qualifies while it has the mark of the inventory pass and an item record. Once
  // mark_line has set 'B' it no longer does, so it cannot be posted twice.
  return letter(l, BL_LINE_POSTING_STATUS) == BL_POST_STATUS_INVENTORY &&
         lng(l, BL_LINE_ITEM_REC) != 0;
}

// One receivables file and the number of records the invoice needs in it.
struct Need {
  int file;
  std::int32_t count;
};

// Counts what the invoice in hand adds, file by file.
void count_needs(Need* needs) {
  const int l = lines();
  const int h = headers();
  std::int32_t all = 0, details = 0;
  for (std::int32_t n = lng(h, BL_HDR_FIRST_LINE); n > 0 && get(l, n) == RC_OK;
       n = lng(l, BL_LINE_NEXT)) {
    // Counts lines that will not post as well, so the history need is an upper bound.
    ++all;
    // A posted line with nothing shipped is marked later but adds no record, so it needs no room.
    if (!line_posts(l) || dbl(l, BL_LINE_QTY_SHIPPED) == 0) continue;
    ++details;
    // The product is nonzero when quantity, percentage and price all are, the same factors
    // bl08_post_line_discount tests. 10 shipped at 5.00 with 10% gives 500, so the line needs a
    // second detail; with 0% it needs one.
    if (dbl(l, BL_LINE_QTY_SHIPPED) * dbl(l, BL_LINE_DISCOUNT_PCT) * dbl(l, BL_LINE_PRICE) != 0)
      ++details;
  }
  if (dbl(h, BL_HDR_FREIGHT_TOTAL) != 0) ++details;
  if (dbl(h, BL_HDR_MISC_CHARGE) != 0) ++details;
  details += bl08_tax_codes_reached();
  (void)get(h, bl08->header);
  const Payment p = read_payment();
  const int paid = p.kind == 0 ? 0 : (p.other != 0 ? 2 : 1);
  // Kinds 3 to 7 are given two open items even if the other customer was not found, so at most one
  // more is asked for than is used.
  const int part_p = p.kind == 0 ? 0 : (p.kind >= 3 && p.kind <= 7 ? 2 : 1);
  needs[0] = {AR_FILE_OPEN_ITEMS, part_p + 1};
  // Details and journal records are written in pairs, hence the same count for both. Two shipped
  // lines, one of them discounted, with freight, one tax code and a kind 1 payment need 2 + 1 + 1
  // + 1 + 1 = 6 of each, and 2 open items.
  needs[1] = {AR_FILE_OPEN_ITEM_DETAIL, details + paid};
  needs[2] = {AR_FILE_JOURNAL, details + paid};
  needs[3] = {AR_FILE_SALES_HISTORY, bl08->history[0] == 'Y' ? all : 0};
}
}  // namespace

// Resale 'Y' gives 3, or 4 when the line is flagged 'N'; otherwise the result is 1, or 2 when
// flagged 'N'. All four are below 5, which makes post_amount write history and
// bl08_add_to_customer count the amount as sales.
int bl08_sale_type(char resale, char tax_flag) {
  if (resale == 'Y') return tax_flag == 'N' || tax_flag == 'n' ? 4 : 3;
  return tax_flag == 'N' ? 2 : 1;
}

// Returns 0 when each file has room, otherwise the result of bl08_file_full for the first one that
// has not. It moves the line and header buffers but writes no record.
int bl08_check_ar_capacity() {
  Need needs[4];
  count_needs(needs);
  (void)get(headers(), bl08->header);
  for (const Need& need : needs) {
    // Skips files that get nothing, so a full sales history does not stop an invoice when history
    // is switched off.
    if (need.count <= 0) continue;
    std::int32_t free = 0;
    // A count that fails is treated like a full file. Having exactly as many free records as
    // needed is enough.
    if (bl_free_record_count(&free, ar(need.file)) != RC_OK || free < need.count)
      return bl08_file_full("AR", bl08->ar_company, need.file);
  }
  return 0;
}

// Fills the slots that ar() hands out for the files written here. The customers file is not opened
// here: bl08_find_or_add_customer goes on using it while these files are closed.
void bl08_open_ar_posting() {
  static constexpr struct {
    int file;
    OpenMode mode;
  } kFiles[] = {{AR_FILE_OPEN_ITEMS, DD_EXCLUSIVE},
                {AR_FILE_OPEN_ITEM_DETAIL, DD_EXCLUSIVE},
                {AR_FILE_SALESPERSONS, DD_LOOKUP},
                {AR_FILE_JOURNAL, DD_EXCLUSIVE},
                {AR_FILE_SALES_HISTORY, DD_EXCLUSIVE},
                {19, DD_EXCLUSIVE},
                {23, DD_EXCLUSIVE}};
  // Seven files and the zero entry that ends the list fill all eight places. A file added to the
  // table needs a larger array and an entry in bl08_close_ar_posting as well.
  FileListEntry list[8];
  int i = 0;
  for (const auto& f : kFiles)
    list[i++] = {static_cast<std::int16_t>(f.file), f.mode, &bl08->ar_slot[f.file]};
  list[i] = {0, 0, nullptr};
  (void)dd_open_files(AR_MODULE, bl08->ar_company, list);
}

void bl08_close_ar_posting() {
  static constexpr int kFiles[] = {AR_FILE_OPEN_ITEMS,
                                   AR_FILE_OPEN_ITEM_DETAIL,
                                   AR_FILE_SALESPERSONS,
                                   AR_FILE_JOURNAL,
                                   AR_FILE_SALES_HISTORY,
                                   19,
                                   23};
  FileListEntry list[8];
  int i = 0;
  for (int f : kFiles) list[i++] = {static_cast<std::int16_t>(f), 0, &bl08->ar_slot[f]};
  list[i] = {0, 0, nullptr};
  (void)rec_close_list(list);
  // Marks the slots as closed, so that ar() does not hand out an old number.
  for (int f : kFiles) bl08->ar_slot[f] = -1;
}

// Must run before bl08_posted_before and bl08_add_open_item, which work from the customer_rec it
// sets. It also settles whether the invoice is tax exempt, which post_charge uses to choose its
// type.
int bl08_find_or_add_customer() {
  const int h = headers();
  char exempt[4] = {};
  (void)dd_get_field(2, BL_HDR_TAX_EXEMPT.number, exempt, h);
  // Any text other than spaces in the field makes the invoice exempt; the content itself is not
  // examined.
  bl08->exempt = !blank(exempt);
  const int c = ar(AR_FILE_CUSTOMERS);
  if ((bl08->customer_rec = find_customer(bl08->customer)) != 0) return get(c, bl08->customer_rec);
  // The posting files are closed around the append and opened again whether or not it succeeds.
  // The customer slot was taken beforehand and stays in use throughout.
  bl08_close_ar_posting();
  (void)dd_clear_group(REC_GROUP_DATA, c);
  set_text(c, AR_CUST_NUMBER, bl08->customer);
  copy_text(h, BL_HDR_CUSTOMER_NAME, c, AR_CUST_NAME);
  copy_text(h, BL_HDR_BILL_ADDR1, c, AR_CUST_ADDR1);
  copy_text(h, BL_HDR_BILL_ADDR2, c, AR_CUST_ADDR2);
  copy_text(h, BL_HDR_BILL_ADDR3, c, AR_CUST_ADDR3);
  copy_text(h, BL_HDR_BILL_ZIP, c, AR_CUST_ZIP);
  copy_text(h, BL_HDR_BILL_PHONE, c, AR_CUST_PHONE);
  std::int32_t n = 0;
  const int rc = rec_op(REC_GROUP_DATA, &n, c, 'A');
  bl08_open_ar_posting();
  // After a failed append the record is 0, the same value as for no customer, and the caller gets
  // the status.
  bl08->customer_rec = rc == RC_OK ? n : 0;
  return rc;
}

// Looks for two traces of an earlier run: a line marked 'B', then the open item itself. The second
// catches a run that stopped after adding the item but before marking its first line.
bool bl08_posted_before() {
  const int l = lines();
  const int h = headers();
  bool found = false;
  for (std::int32_t n = lng(h, BL_HDR_FIRST_LINE); n > 0 && !found && get(l, n) == RC_OK;
       n = lng(l, BL_LINE_NEXT))
    found = letter(l, BL_LINE_POSTING_STATUS) == BL_POST_STATUS_AR;
  (void)get(h, bl08->header);
  // With no customer record there is no chain to search, so the line marks alone decide.
  if (found || bl08->customer_rec == 0) return found;
  const int c = ar(AR_FILE_CUSTOMERS);
  const int o = ar(AR_FILE_OPEN_ITEMS);
  if (get(c, bl08->customer_rec) != RC_OK) return false;
  std::int32_t steps = 0;
  for (std::int32_t r = lng(c, AR_CUST_FIRST_OPEN_ITEM); r > 0 && !found && ++steps < kWalkLimit;
       r = lng(o, AR_OI_NEXT)) {
    if (get(o, r) != RC_OK) break;
    char number[16] = {};
    text(o, AR_OI_INVOICE_NUMBER, number, sizeof number);
    // Number, date and kind must all agree; the same number under another date is a different
    // invoice.
    found = byte(o, AR_OI_KIND) == kKindInvoice && std::strcmp(number, bl08->number) == 0 &&
            lng(o, AR_OI_DATE) == bl08->date;
  }
  (void)get(c, bl08->customer_rec);
  return found;
}

namespace {
// The open item a new item dated `date` goes after in the customer's chain
// (customer in its buffer): backward from the last while later, or forward
// from the first while not later.
std::int32_t open_item_position(std::int32_t date, bool backward) {
  const int c = ar(AR_FILE_CUSTOMERS);
  const int o = ar(AR_FILE_OPEN_ITEMS);
  std::int32_t steps = 0;
  // In a chain in date order both walks give the same place: with dates 10, 20, 20, 30 and a new
  // 20, each returns the second 20. Out of order they can differ: for 10, 30, 20 and a new 25,
  // backward returns the 20 and forward the 10.
  if (backward) {
    for (std::int32_t r = lng(c, AR_CUST_LAST_OPEN_ITEM); r > 0 && ++steps < kWalkLimit;
         r = lng(o, AR_OI_PREV)) {
      if (get(o, r) != RC_OK) return 0;
      // An equal date stops the walk, so a new item goes behind those of the same day.
      if (lng(o, AR_OI_DATE) <= date) return r;
    }
    // Zero means that no item is dated on or before the new one, so it goes to the front of the
    // chain.
    return 0;
  }
  std::int32_t passed = 0;
  for (std::int32_t r = lng(c, AR_CUST_FIRST_OPEN_ITEM); r > 0 && ++steps < kWalkLimit;
       r = lng(o, AR_OI_NEXT)) {
    if (get(o, r) != RC_OK || lng(o, AR_OI_DATE) > date) break;
    passed = r;
  }
  return passed;
}

// A new open item: the fields this pass gives one.
struct NewItem {
  std::int32_t customer = 0, date = 0, discount_date = 0, due_date = 0;
  int kind = 0;
  std::uint8_t carrier = 0;
  // An invoice's amount starts at 0 and grows as its lines, charges and taxes are posted; a
  // payment item gets its full amount at once.
  double discount_pct = 0, amount = 0;
  char reference[24] = {};
};

// Fills the buffer without writing it. It must come after open_item_position, whose walk reads
// other items into the same buffer, and right before bl08_chain_insert, which adds the record.
void fill_item(const NewItem& it) {
  const int o = ar(AR_FILE_OPEN_ITEMS);
  (void)dd_clear_group(REC_GROUP_DATA, o);
  set_long(o, AR_OI_CUSTOMER_REC, it.customer);
  set_text(o, AR_OI_INVOICE_NUMBER, bl08->number);
  set_long(o, AR_OI_DATE, it.date);
  set_long(o, AR_OI_DISCOUNT_DATE, it.discount_date);
  set_long(o, AR_OI_DUE_DATE, it.due_date);
  set_byte(o, AR_OI_KIND, static_cast<std::uint8_t>(it.kind));
  set_byte(o, AR_OI_CARRIER, it.carrier);
  set(o, AR_OI_DISCOUNT_PCT, it.discount_pct);
  set(o, AR_OI_AMOUNT, it.amount);
  set(o, AR_OI_OPEN_AMOUNT, it.amount);
  set_text(o, AR_OI_REFERENCE, it.reference);
}

// Adds the open item into its customer's chain at its date's place (the
// backward walk for an invoice's, the forward one for the others), then
// writes the customer's chain ends with its balance moved by `balance` and,
// for an invoice, its last invoice date. *record := the new item.
int link_open_item(const NewItem& it, bool backward, double balance, std::int32_t* record) {
  const int c = ar(AR_FILE_CUSTOMERS);
  const int o = ar(AR_FILE_OPEN_ITEMS);
  // The customer has to be in the buffer here, because both the position search and the chain ends
  // are taken from it.
  if (const int rc = get(c, it.customer); rc != RC_OK) return rc;
  OrderChain d{open_item_position(it.date, backward),
               lng(c, AR_CUST_FIRST_OPEN_ITEM),
               lng(c, AR_CUST_LAST_OPEN_ITEM),
               0,
               o,
               AR_OI_NEXT.number,
               AR_OI_PREV.number};
  fill_item(it);
  if (const int rc = bl08_chain_insert(d, 1); rc != RC_OK) return rc;
  *record = d.new_record;
  // Read again so that the new chain ends and balance go onto the stored record.
  if (const int rc = get(c, it.customer); rc != RC_OK) return rc;
  set_long(c, AR_CUST_FIRST_OPEN_ITEM, d.first);
  set_long(c, AR_CUST_LAST_OPEN_ITEM, d.last);
  if (it.kind == kKindInvoice) set_long(c, AR_CUST_LAST_INVOICE_DATE, it.date);
  // Zero is passed for an invoice, whose balance is moved amount by amount in bl08_add_to_customer
  // instead.
  if (balance != 0) set(c, AR_CUST_BALANCE, round7(dbl(c, AR_CUST_BALANCE) + balance));
  return put(c, it.customer);
}
}  // namespace

// Sets bl08->open_item, which the detail, journal and amount routines all work on, so it must
// succeed before any line or charge is posted. The header must be in its buffer.
int bl08_add_open_item() {
  const int h = headers();
  NewItem it;
  it.customer = bl08->customer_rec;
  it.date = bl08->date;
  it.discount_date = lng(h, BL_HDR_DISCOUNT_DATE);
  it.due_date = lng(h, BL_HDR_DUE_DATE);
  it.kind = kKindInvoice;
  it.carrier = byte(h, BL_HDR_CARRIER);
  it.discount_pct = dbl(h, BL_HDR_DISCOUNT_PCT);
  text(h, BL_HDR_REFERENCE, it.reference, sizeof it.reference);
  return link_open_item(it, true, 0, &bl08->open_item);
}

// The caller fills the detail buffer first; this adds it behind the last detail of the open item.
// On success bl08->detail is the new record and it is back in its buffer, as bl08_add_journal and
// the line discount expect.
int bl08_append_detail() {
  const int o = ar(AR_FILE_OPEN_ITEMS);
  const int dt = ar(AR_FILE_OPEN_ITEM_DETAIL);
  if (const int rc = get(o, bl08->open_item); rc != RC_OK) return rc;
  OrderChain d{
      lng(o, AR_OI_LAST_DETAIL), lng(o, AR_OI_FIRST_DETAIL), lng(o, AR_OI_LAST_DETAIL), 0, dt,
      AR_OID_NEXT.number,        AR_OID_PREV.number};
  set_long(dt, AR_OID_OPEN_ITEM, bl08->open_item);
  // The links are cleared because the buffer may hold a copy of a stored detail:
  // bl08_post_line_discount reuses the line's detail, links included.
  set_long(dt, AR_OID_NEXT, 0);
  set_long(dt, AR_OID_PREV, 0);
  if (const int rc = bl08_chain_insert(d, 1); rc != RC_OK) return rc;
  bl08->detail = d.new_record;
  if (const int rc = get(o, bl08->open_item); rc != RC_OK) return rc;
  // For the first detail of an item both ends become that record; later ones move just the last.
  set_long(o, AR_OI_FIRST_DETAIL, d.first);
  set_long(o, AR_OI_LAST_DETAIL, d.last);
  if (const int rc = put(o, bl08->open_item); rc != RC_OK) return rc;
  return get(dt, bl08->detail);
}

// Builds the journal record from the stored open item (number, dates, kind, reference) and the
// current detail (salesperson, codes, account). The detail must therefore be appended first, and
// an account changed there reaches the journal too.
int bl08_add_journal(int type, double amount, double cost) {
  const int o = ar(AR_FILE_OPEN_ITEMS);
  const int dt = ar(AR_FILE_OPEN_ITEM_DETAIL);
  const int j = ar(AR_FILE_JOURNAL);
  if (const int rc = get(o, bl08->open_item); rc != RC_OK) return rc;
  if (const int rc = get(dt, bl08->detail); rc != RC_OK) return rc;
  (void)dd_clear_group(REC_GROUP_DATA, j);
  set_long(j, kJrCustomer, bl08->customer_rec);
  set_byte(j, kJrSaleType, static_cast<std::uint8_t>(type));
  copy_text(o, AR_OI_INVOICE_NUMBER, j, kJrInvoice);
  set_long(j, kJrDate, lng(o, AR_OI_DATE));
  set_long(j, kJrDiscountDate, lng(o, AR_OI_DISCOUNT_DATE));
  set_long(j, kJrDueDate, lng(o, AR_OI_DUE_DATE));
  set_byte(j, kJrKind, byte(o, AR_OI_KIND));
  set_word(j, kJrSalesperson, word(dt, AR_OID_SALESPERSON));
  set_byte(j, kJrSaleCode, byte(dt, AR_OID_SALE_CODE));
  set_byte(j, kJrCode, byte(dt, AR_OID_CODE));
  copy_text(o, AR_OI_REFERENCE, j, kJrReference);
  set_word(j, kJrLineCode, word(dt, AR_OID_LINE_CODE));
  set_text(j, kJrSource, kSource);
  set(j, kJrCost, cost);
  set(j, kJrAmount, amount);
  set_word(j, kJrAccount, word(dt, AR_OID_ACCOUNT));
  std::int32_t n = 0;
  return rec_op(REC_GROUP_DATA, &n, j, 'A');
}

// Writes one record for the line in `al`, and succeeds without writing when history is switched
// off.
int bl08_add_history() {
  if (bl08->history[0] != 'Y') return RC_OK;
  const int l = lines();
  const int s = ar(AR_FILE_SALES_HISTORY);
  if (const int rc = get(l, al.record); rc != RC_OK) return rc;
  (void)dd_clear_group(REC_GROUP_DATA, s);
  copy_text(l, BL_LINE_ITEM_NUMBER, s, kHiItem);
  copy_text(l, BL_LINE_DESCRIPTION, s, kHiDescription);
  set_text(s, kHiCustomer, bl08->customer);
  set_long(s, kHiDate, bl08->date);
  set_text(s, kHiSource, kSource);
  set_word(s, kHiSalesperson, word(l, BL_LINE_SALESPERSON));
  set_word(s, kHiAccount, word(l, BL_LINE_SALES_ACCOUNT));
  set_text(s, kHiInvoice, bl08->number);
  set(s, kHiCost, round6(al.cost));
  set_word(s, kHiLineCode, word(l, BL_LINE_AR_CODE));
  double qty = al.qty;
  (void)num_round(&qty, bl08->history_places, 'N');
  set(s, kHiQty, qty);
  // The unit price net of discount: 10 at 5.00 with 10% is 50.00 gross, 45.00 net, so 4.50 is
  // stored. It divides by the unrounded quantity, which is not zero because bl08_post_lines_ar
  // skips post_line for such lines.
  const double gross = al.qty * al.price;
  set(s, kHiPrice, round7((gross - gross * al.discount * 0.01) / al.qty));
  std::int32_t n = 0;
  return rec_op(REC_GROUP_DATA, &n, s, 'A');
}

// Raises the invoice total and what is still open by the same amount; a discount comes in negative
// and lowers both. Payments do not pass through here, since they get open items of their own.
int bl08_add_to_open_item(double amount) {
  const int o = ar(AR_FILE_OPEN_ITEMS);
  if (const int rc = get(o, bl08->open_item); rc != RC_OK) return rc;
  set(o, AR_OI_AMOUNT, round7(dbl(o, AR_OI_AMOUNT) + amount));
  set(o, AR_OI_OPEN_AMOUNT, round7(dbl(o, AR_OI_OPEN_AMOUNT) + amount));
  return put(o, bl08->open_item);
}

// The type picks the pair of totals: 5 to 7 charges, 8 discounts, the rest sales. Cost and balance
// move for all of them, though charges and discounts arrive here with a cost of 0.
int bl08_add_to_customer(int type, double amount, double cost) {
  const int c = ar(AR_FILE_CUSTOMERS);
  if (const int rc = get(c, bl08->customer_rec); rc != RC_OK) return rc;
  const auto add = [c](FieldRef f, double v, int setting) {
    set(c, f, bl08_round_setting(dbl(c, f) + v, setting));
  };
  if (type >= 5 && type <= 7) {
    add(AR_CUST_CHARGES_CURRENT, amount, 7);
    add(AR_CUST_CHARGES_ACCUM, amount, 7);
  } else if (type == kTypeDiscount) {
    // Discounts arrive negative and are kept as positive totals: -5.00 adds 5.00 to the discounts
    // while the balance falls by 5.00.
    add(AR_CUST_DISCOUNTS_CURRENT, -amount, 7);
    add(AR_CUST_DISCOUNTS_ACCUM, -amount, 7);
  } else {
    add(AR_CUST_SALES_CURRENT, amount, 7);
    add(AR_CUST_SALES_ACCUM, amount, 7);
  }
  add(AR_CUST_COST_CURRENT, cost, 6);
  add(AR_CUST_COST_ACCUM, cost, 6);
  add(AR_CUST_BALANCE, amount, 7);
  return put(c, bl08->customer_rec);
}

int bl08_add_to_ar_control(double amount) {
  const int o = ar(AR_FILE_OPEN_ITEMS);
  if (const int rc = get_control(o); rc != RC_OK) return rc;
  set(o, AR_OI_CONTROL_TOTAL, round7(dbl(o, AR_OI_CONTROL_TOTAL) + amount));
  if (const int rc = put_control(o); rc != RC_OK) return rc;
  // The control record has replaced the open item in the shared buffer, so the item is brought
  // back for the caller.
  return get(o, bl08->open_item);
}

namespace {
// The detail, journal and running amounts of one amount already in the
// detail buffer's fields.
int post_amount(int type, double amount, double cost) {
  // The journal comes first and the totals follow, with the first failure ending the sequence. The
  // caller must have appended the detail already.
  if (const int rc = bl08_add_journal(type, amount, cost); rc != RC_OK) return rc;
  // Types 1 to 4 are the lines themselves. A discount gets no history record of its own because
  // the line's history price already includes it.
  if (type <= 4)
    if (const int rc = bl08_add_history(); rc != RC_OK) return rc;
  if (const int rc = bl08_add_to_open_item(amount); rc != RC_OK) return rc;
  if (const int rc = bl08_add_to_customer(type, amount, cost); rc != RC_OK) return rc;
  return bl08_add_to_ar_control(amount);
}

// Called after all records of the line are written, so the mark stands for a line posted in full.
// The line is read again so that the mark goes onto the stored record.
int mark_line(std::int32_t n) {
  const int l = lines();
  if (const int rc = get(l, n); rc != RC_OK) return rc;
  const char mark[2] = {BL_POST_STATUS_AR, 0};
  set_text(l, BL_LINE_POSTING_STATUS, mark);
  return put(l, n);
}

// The detail of the line in hand, with its journal, history and amounts.
int post_line(char resale) {
  const int l = lines();
  const int h = headers();
  const int dt = ar(AR_FILE_OPEN_ITEM_DETAIL);
  // The full price is posted here and the discount separately: 10 at 5.00 with 10% gives a detail
  // of 50.00 and then one of -5.00.
  al.extended = round7(al.qty * al.price);
  al.extended_cost = round6(al.qty * al.cost);
  al.type = bl08_sale_type(resale, letter(l, BL_LINE_TAX_FLAG));
  (void)dd_clear_group(REC_GROUP_DATA, dt);
  set_word(dt, AR_OID_ACCOUNT, word(l, BL_LINE_SALES_ACCOUNT));
  set_word(dt, AR_OID_SALESPERSON, word(l, BL_LINE_SALESPERSON));
  set_byte(dt, AR_OID_SALE_CODE, byte(l, BL_LINE_SALES_CODE));
  set(dt, AR_OID_COST, al.extended_cost);
  set(dt, AR_OID_AMOUNT, al.extended);
  set_word(dt, AR_OID_LINE_CODE, word(l, BL_LINE_AR_CODE));
  set_byte(dt, AR_OID_SALE_TYPE, static_cast<std::uint8_t>(al.type));
  set_byte(dt, AR_OID_CODE, byte(h, BL_HDR_CARRIER));
  if (const int rc = bl08_append_detail(); rc != RC_OK) return rc;
  if (const int rc = post_amount(al.type, al.extended, al.extended_cost); rc != RC_OK) return rc;
  // Must follow the line's own detail, which it uses as a pattern through bl08->detail.
  return bl08_post_line_discount();
}
}  // namespace

int bl08_post_line_discount() {
  const double discount = al.qty * al.discount * 0.01 * al.price;
  // Tested before rounding, so a discount that rounds to 0 still gets its records, as count_needs
  // allowed for.
  if (discount == 0) return RC_OK;
  const double amount = round7(-discount);
  const int dt = ar(AR_FILE_OPEN_ITEM_DETAIL);
  // Starts from the line's detail and changes cost, amount, account and type, so the discount
  // keeps the salesperson, sale code and line code of its line.
  if (const int rc = get(dt, bl08->detail); rc != RC_OK) return rc;
  set(dt, AR_OID_COST, 0);
  set(dt, AR_OID_AMOUNT, amount);
  set_word(dt, AR_OID_ACCOUNT, bl08->discount_account);
  set_byte(dt, AR_OID_SALE_TYPE, kTypeDiscount);
  if (const int rc = bl08_append_detail(); rc != RC_OK) return rc;
  return post_amount(kTypeDiscount, amount, 0);
}

// Walks the lines from the header, which must be in its buffer at the start and is read back at
// the end. A failure ends the walk at once, leaving the current line unmarked.
int bl08_post_lines_ar() {
  const int l = lines();
  const int h = headers();
  const char resale = letter(h, BL_HDR_RESALE);
  for (std::int32_t n = lng(h, BL_HDR_FIRST_LINE); n > 0;) {
    if (const int rc = get(l, n); rc != RC_OK) return rc;
    // Taken while the line is in the buffer, before posting uses that buffer again.
    const std::int32_t next = lng(l, BL_LINE_NEXT);
    if (!line_posts(l)) {
      n = next;
      continue;
    }
    al = ArLine{};
    al.record = n;
    al.qty = dbl(l, BL_LINE_QTY_SHIPPED);
    al.price = dbl(l, BL_LINE_PRICE);
    al.discount = dbl(l, BL_LINE_DISCOUNT_PCT);
    al.cost = dbl(l, BL_LINE_COST);
    // A line with nothing shipped writes no records but is still marked, so it counts as dealt
    // with.
    if (al.qty != 0)
      if (const int rc = post_line(resale); rc != RC_OK) return rc;
    if (const int rc = mark_line(n); rc != RC_OK) return rc;
    n = next;
  }
  return get(h, bl08->header);
}

namespace {
// Freight or the charge: one detail of type 5 (taxed) or 6 on `account`.
int post_charge(double amount, std::int16_t account) {
  if (amount == 0) return RC_OK;
  // Both freight and the miscellaneous charge follow the freight tax setting, and an exempt
  // invoice gets type 6 whatever the setting.
  const int type = bl08->freight_taxed == 'Y' && !bl08->exempt ? 5 : 6;
  const int dt = ar(AR_FILE_OPEN_ITEM_DETAIL);
  (void)dd_clear_group(REC_GROUP_DATA, dt);
  set_word(dt, AR_OID_ACCOUNT, account);
  set(dt, AR_OID_AMOUNT, amount);
  set_byte(dt, AR_OID_SALE_TYPE, static_cast<std::uint8_t>(type));
  if (const int rc = bl08_append_detail(); rc != RC_OK) return rc;
  return post_amount(type, amount, 0);
}
}  // namespace

int bl08_post_freight_misc() {
  const int h = headers();
  const double freight = dbl(h, BL_HDR_FREIGHT_TOTAL);
  const double misc = dbl(h, BL_HDR_MISC_CHARGE);
  // The account follows the setting alone, while the type also looks at the exemption. The
  // miscellaneous charge has one account for both cases.
  const std::int16_t account =
      bl08->freight_taxed == 'Y' ? bl08->freight_account_taxed : bl08->freight_account_untaxed;
  if (const int rc = post_charge(freight, account); rc != RC_OK) return rc;
  if (const int rc = post_charge(misc, bl08->misc_account); rc != RC_OK) return rc;
  return get(h, bl08->header);
}

namespace {
// The account of payment kind k (AR 11 control 111 + k).
std::int16_t payment_account(int kind) {
  int s = -1;
  FileListEntry list[] = {{AR_FILE_SALES_ACCOUNTS, DD_LOOKUP, &s}, {0, 0, nullptr}};
  (void)dd_open_files(AR_MODULE, bl08->ar_company, list);
  // Stays 0 when the control record cannot be read. The file is opened for this one lookup and
  // closed again.
  std::int16_t account = 0;
  if (get_control(s) == RC_OK)
    (void)dd_get_field(1, AR_CTL_PAYMENT_ACCOUNT_BASE + kind, &account, s);
  (void)rec_close_list(list);
  return account;
}

// The values that the journal, open item and detail of a payment have in common. The amount has
// the same sign for both customers; the kind, 6 or 7, tells which side it is.
struct PaymentRecord {
  int code;  // k - 1
  double amount;
  char reference[24];
  std::int16_t account;
};

int add_payment_journal(const PaymentRecord& p, std::int32_t customer, std::int32_t due, int type,
                        int kind) {
  // Filled from the payment itself rather than from an open item as in bl08_add_journal, because
  // the payment's items are added after its journal records.
  const int j = ar(AR_FILE_JOURNAL);
  (void)dd_clear_group(REC_GROUP_DATA, j);
  set_byte(j, kJrKind, static_cast<std::uint8_t>(kind));
  set_text(j, kJrSource, kSource);
  set_text(j, kJrReference, p.reference);
  set(j, kJrAmount, p.amount);
  set_byte(j, kJrCode, static_cast<std::uint8_t>(p.code));
  set_long(j, kJrDate, bl08->date);
  set_long(j, kJrDiscountDate, due);
  set_long(j, kJrDueDate, due);
  set_word(j, kJrAccount, p.account);
  set_text(j, kJrInvoice, bl08->number);
  set_byte(j, kJrSaleType, static_cast<std::uint8_t>(type));
  set_long(j, kJrCustomer, customer);
  std::int32_t n = 0;
  return rec_op(REC_GROUP_DATA, &n, j, 'A');
}

// One open item of the payment (kind 6 for the invoice's customer, 7 for
// the customer charged with it) with its single detail; the customer's
// balance moves by `balance`.
int add_payment_item(const PaymentRecord& p, std::int32_t customer, int kind, std::int32_t due,
                     double balance) {
  const int o = ar(AR_FILE_OPEN_ITEMS);
  const int dt = ar(AR_FILE_OPEN_ITEM_DETAIL);
  NewItem it;
  it.customer = customer;
  it.date = bl08->date;
  it.discount_date = it.due_date = due;
  it.kind = kind;
  it.amount = p.amount;
  pf_snprintf(it.reference, sizeof it.reference, "%s", p.reference);
  std::int32_t item = 0;
  // The open item is linked first, because the detail needs its record number; the item is then
  // read again to receive the detail's number.
  if (const int rc = link_open_item(it, false, balance, &item); rc != RC_OK) return rc;
  (void)dd_clear_group(REC_GROUP_DATA, dt);
  set_long(dt, AR_OID_OPEN_ITEM, item);
  set_word(dt, AR_OID_ACCOUNT, p.account);
  set(dt, AR_OID_AMOUNT, p.amount);
  set_byte(dt, AR_OID_CODE, static_cast<std::uint8_t>(p.code));
  // The amount charged to the other customer is typed like an untaxed charge; the payment's own
  // detail keeps the cleared type.
  if (kind == kKindCharge) set_byte(dt, AR_OID_SALE_TYPE, 6);
  std::int32_t d = 0;
  // Appended directly rather than through the chain routine: as the single detail it needs no
  // links, and the item's first and last both point to it.
  if (const int rc = rec_op(REC_GROUP_DATA, &d, dt, 'A'); rc != RC_OK) return rc;
  if (const int rc = get(o, item); rc != RC_OK) return rc;
  set_long(o, AR_OI_FIRST_DETAIL, d);
  set_long(o, AR_OI_LAST_DETAIL, d);
  return put(o, item);
}
}  // namespace

// Run after the invoice has its customer record. Journal records are written first, then the open
// items with their balances, and last the control total if it changes.
int bl08_post_payment() {
  const int h = headers();
  if (const int rc = get(h, bl08->header); rc != RC_OK) return rc;
  const Payment pay = read_payment();
  if (pay.kind == 0) return RC_OK;
  PaymentRecord p{pay.kind - 1, dbl(h, BL_HDR_PAYMENT_AMOUNT), {}, payment_account(pay.kind)};
  text(h, BL_HDR_PAYMENT_REF, p.reference, sizeof p.reference);
  if (const int rc = add_payment_journal(p, bl08->customer_rec, bl08->date, 0, kKindPayment);
      rc != RC_OK)
    return rc;
  if (pay.other != 0)
    if (const int rc = add_payment_journal(p, pay.other, DATE_LAST_DAY, 6, kKindCharge);
        rc != RC_OK)
      return rc;
  // The payment is an item of its own, so the customer's balance falls while the invoice's open
  // amount stays as posted.
  if (const int rc = add_payment_item(p, bl08->customer_rec, kKindPayment, bl08->date, -p.amount);
      rc != RC_OK)
    return rc;
  // What leaves one balance enters the other: for 45.00 the invoice's customer falls by 45.00 and
  // the other rises by 45.00. The total of open items is unchanged, so the control record is left
  // alone.
  if (pay.other != 0) return add_payment_item(p, pay.other, kKindCharge, DATE_LAST_DAY, p.amount);
  const int o = ar(AR_FILE_OPEN_ITEMS);
  // Without another customer the receivable is really reduced, so the control total falls by the
  // payment, for example by 45.00.
  if (const int rc = get_control(o); rc != RC_OK) return rc;
  set(o, AR_OI_CONTROL_TOTAL, round7(dbl(o, AR_OI_CONTROL_TOTAL) - p.amount));
  return put_control(o);
}
