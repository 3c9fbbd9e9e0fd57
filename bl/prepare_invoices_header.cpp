// Prepare Invoices' header phase (bl/prepare_invoices.h): the look-ups of
// customers, items and invoices, the invoice's customer, the header pages
// with their checks, the due dates, and the small routines of locks, chains,
// the zone chart and the frame.
//
//   LOOK-UP   KEYS (index file, screen group)
//   customer  receivables 2 number (5), 3 second key (4), 4 third key (13)
//   item      inventory 3 number (17), 4 second code (18)
//   invoice   billing 6 number (41)
//
// The jump to the end of the form (";0") switches to the kind's next key. An
// empty entry browses: the key after the last one this key found, over the
// key's whole length (index header); a typed key is searched exactly, a
// customer number over its six characters, any other key over the typed
// length. Each key keeps its browsing position for the program's run.
#include <cstdint>
#include <cstring>

#include "bl/bl_chain.h"
#include "bl/bl_invoice_numbers.h"
#include "bl/bl_pricing.h"
#include "bl/bl_records.h"
#include "bl/prepare_invoices.h"
#include "lib/acc.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/look.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "oe/oe_access.h"
#include "oe/oe_linked.h"
#include "oe/oe_prepare.h"

// The one instance the phases share. The routines below pass results through it as well as through
// return codes: bl04_lookup leaves item_found, take_invoice leaves header_record and
// header_locked, and page entry leaves page_status.
Bl04State bl04{};

namespace {

constexpr int kSection = 0;
constexpr int kMsgRecordEnd = 5;
constexpr int kMsgCustomerMissing = 99;
constexpr int kMsgCashOnly = 174;
constexpr int kCustomerNumberLen = 6;
// Size of every key buffer here. search_key refuses an index whose keys are longer, so the copies
// over the whole key length stay inside the buffers.
constexpr int kKeyMax = 64;
constexpr int kText = 64;

// Screen groups of the header screen.
enum Group {
  kGOrderRef = 2,
  kGCustomerNumber = 5,
  kGBillTo = 7,
  kGShipToNumber = 8,
  kGShipTo = 9,
  kGDates = 10,
  kGTerms = 11,
  kGAccount = 12,
  kGNewCustomer = 36,
  kGInvoice = 41,
  kGCustomer = 57,
  kGCarrier = 59,
  kGItemNumber = 17,
  kGItemCode2 = 18,
};
// Groups repainted by bl04_show_header. The account group 12 is shown but has no entry page, and
// the carrier group 59 has a page but is painted separately, so this is not the order in which
// bl04_header_pages runs.
constexpr int kHeaderPages[] = {kGBillTo, kGShipToNumber, kGShipTo, kGDates, kGTerms, kGAccount};

// Customer -> invoice header when a customer is chosen (24 pairs, in order).
constexpr FieldCopy kCustomerToHeader[] = {
    {18, 6},  {19, 7},  {20, 8},  {21, 9},  {22, 10}, {23, 11}, {25, 12},  {39, 24},
    {40, 30}, {41, 31}, {42, 32}, {43, 33}, {44, 26}, {46, 25}, {49, 107}, {58, 23},
    {63, 42}, {19, 13}, {20, 14}, {21, 15}, {22, 16}, {23, 17}, {25, 108}, {66, 22},
};

// Ship-to 0: the bill-to address as the ship-to, and with a known customer
// the customer's tax areas, ship via and carrier.
constexpr FieldCopy kBillToAsShipTo[] = {{7, 13}, {8, 14}, {9, 15}, {10, 16}, {11, 17}, {12, 108}};
// These six pairs also stand in kCustomerToHeader; keep both tables in step, so that going back to
// ship-to 0 restores what choosing the customer gave.
constexpr FieldCopy kCustomerShipping[] = {{40, 30}, {41, 31}, {42, 32},
                                           {43, 33}, {44, 26}, {58, 23}};

int bh() { return bl_slot[BL_FILE_INVOICE_HEADERS]; }
int customers() { return oe_ar_slot[AR_FILE_CUSTOMERS]; }

// The zero start value is what callers get when the field read stores nothing, because the read's
// code is dropped.
std::uint8_t header_byte(int field) {
  std::uint8_t v = 0;
  (void)dd_get_field(REC_GROUP_DATA, field, &v, bh());
  return v;
}
std::int32_t header_long(FieldRef f) {
  std::int32_t v = 0;
  (void)dd_get_field(REC_GROUP_DATA, f.number, &v, bh());
  return v;
}
void put_header(int field, const void* v) { (void)dd_put_field(REC_GROUP_DATA, field, v, bh()); }

// An empty string counts as blank too.
bool blank_text(const char* t) {
  for (; *t != 0; ++t)
    if (*t != ' ') return false;
  return true;
}

// The exemption is a text, not a flag: anything but blanks in it makes the invoice exempt.
bool header_exempt() {
  char v[32] = "";
  (void)dd_get_field(REC_GROUP_DATA, BL_HDR_TAX_EXEMPT.number, v, bh());
  return !blank_text(v);
}

// ---- look-up keys ----

enum class Module { Receivables, Inventory, Billing };

// key_file is an index into the slot array of the kind's own module, not a slot itself; group is
// the screen group where this key is typed.
struct Key {
  int key_file;
  int group;
};

struct Kind {
  Module module;
  int count;
  Key key[3];
};

// Indexed by the BL04_LOOK_ constants (customer 0, item 1, invoice 2), so the rows must keep that
// order. The first key of a row is special: search_key reports a miss on it as "not on file" for
// customers and items.
const Kind kKinds[3] = {
    {Module::Receivables, 3, {{2, kGCustomerNumber}, {3, 4}, {4, 13}}},
    {Module::Inventory, 2, {{3, kGItemNumber}, {4, kGItemCode2}}},
    {Module::Billing, 1, {{BL_IDX_INVOICE_NUMBER, kGInvoice}}},
};

struct LookState {
  // The key in use for each kind. It outlives a look-up, so the next one of that kind opens on the
  // key the user last switched to.
  int current[3] = {};
  // Last key found, by kind, then by key within the kind. search_key hands these bytes to the
  // index search as the starting point for an empty entry.
  std::uint8_t browse[3][3][kKeyMax] = {};
};
LookState look;

int* slots_of(Module m) {
  switch (m) {
    case Module::Receivables:
      return oe_ar_slot;
    case Module::Inventory:
      return oe_in_slot;
    default:
      return bl_slot;
  }
}

// The name serves messages only. Linked modules use their own company code, billing the session's;
// receivables company "00" gives "KXAR0001.DAT".
void data_file_name(Module m, char (&out)[16]) {
  switch (m) {
    case Module::Receivables:
      pf_sprintf(out, "KXAR%s01.DAT", bl04.ar_company);
      break;
    case Module::Inventory:
      pf_sprintf(out, "KXIN%s01.DAT", bl04.in_company);
      break;
    default:
      pf_sprintf(out, "KXBL%s01.DAT", ses_company);
      break;
  }
}

// The key text of a look-up group: the invoice number from the header
// buffer (group 41 enters field 124), the others from their variables;
// trailing blanks cut (a right-justified number keeps its leading blanks).
void typed_text(int kind, const Key& k, char (&out)[kText]) {
  out[0] = 0;
  if (kind == BL04_LOOK_INVOICE) {
    (void)dd_get_field(REC_GROUP_DATA, BL_HDR_INVOICE_NUMBER.number, out, bh());
    // A field holding only blanks must become an empty text, since search_key takes emptiness as
    // the request to browse.
    if (blank_text(out)) out[0] = 0;
    return;
  }
  if (kind == BL04_LOOK_ITEM) {
    const int field =
        k.group == kGItemNumber ? BL_LINE_ITEM_NUMBER.number : BL_LINE_ITEM_CODE2.number;
    (void)dd_get_field(REC_GROUP_DATA, field, out, bl_slot[BL_FILE_INVOICE_LINES]);
    int n = static_cast<int>(std::strlen(out));
    while (n > 0 && out[n - 1] == ' ') out[--n] = 0;
    return;
  }
  void* p = nullptr;
  if (form_variable_ptr('S', k.group, 1, &p) == 0 && p != nullptr)
    pf_sprintf(out, "%s", static_cast<const char*>(p));
  int n = static_cast<int>(std::strlen(out));
  while (n > 0 && out[n - 1] == ' ') out[--n] = 0;
}

// Empties the same place typed_text reads for this kind and key. Without it the text of the
// previous try would still be there and an empty entry could not be told from a repeated one.
void clear_entry(int kind, const Key& k) {
  if (kind == BL04_LOOK_INVOICE) {
    put_header(BL_HDR_INVOICE_NUMBER.number, "");
    return;
  }
  if (kind == BL04_LOOK_ITEM) {
    const int field =
        k.group == kGItemNumber ? BL_LINE_ITEM_NUMBER.number : BL_LINE_ITEM_CODE2.number;
    (void)dd_put_field(REC_GROUP_DATA, field, "", bl_slot[BL_FILE_INVOICE_LINES]);
    return;
  }
  void* p = nullptr;
  if (form_variable_ptr('S', k.group, 1, &p) == 0 && p != nullptr) *static_cast<char*>(p) = 0;
}

// Reads the record found without waiting; an invoice is locked first. 0, or
// the code after its message naming the file (an invoice's lock given back).
int read_found(Module m, std::int32_t recno, int data_slot) {
  if (m == Module::Billing) {
    // The lock comes before the read so that the header in the buffer cannot be changed by another
    // station between reading and editing it.
    const int rc = lock_acquire_record(recno, data_slot);
    if (rc != RC_OK) {
      char name[16];
      data_file_name(m, name);
      (void)msg_report(kSection, rc, name);
      return rc;
    }
  }
  std::int32_t at = recno;
  const int rc = rec_op(REC_GROUP_DATA, &at, data_slot, 'g');
  if (rc != RC_OK) {
    if (rc == RC_LOCKED) {
      char name[16];
      data_file_name(m, name);
      (void)msg_report(kSection, rc, name);
    }
    // Gives back the lock taken above, since the caller treats any failure as "nothing in hand"
    // and simply asks again.
    if (m == Module::Billing) (void)lock_release_record(recno, data_slot);
  }
  return rc;
}

// Group 36 for a typed customer number that receivables does not hold: true
// when the user added it (the Add code of receivables passed), false when the
// key is to be entered again.
bool ask_new_customer(const char* number) {
  for (;;) {
    // Reset on each pass, so the answer must be given anew after a refused access check and the
    // preset choice stays "N".
    pf_sprintf(bl04.add_answer, "N");
    (void)form_paint(kGNewCustomer);
    (void)form_show_group(kGNewCustomer, 1);
    int status = 0;
    const int rc = form_enter(kGNewCustomer, 1, &status);
    if (rc == RC_BACK || bl04.add_answer[0] == 'N') {
      form_frame(kGNewCustomer);
      return false;
    }
    if (acc_check(AR_MODULE, bl04.ar_company, ACC_ADD) != RC_OK) {
      (void)msg_report(kSection, RC_ACCESS, nullptr);
      continue;
    }
    form_frame(kGNewCustomer);
    // The number goes in first and survives the next call: mode -1 clears the fields derived from
    // the customer but leaves the customer number alone.
    put_header(BL_HDR_CUSTOMER_NUMBER.number, number);
    (void)bl04_read_customer(-1);
    (void)dd_clear_group(REC_GROUP_DATA, customers());
    put_header(BL_HDR_COD.number, "N");
    // From here on ship-to codes are refused and ship-to 0 copies no customer shipping fields,
    // because there is no customer record behind the number until the save.
    bl04.new_customer = true;
    pf_sprintf(bl04.customer_number, "%s", number);
    bl04.customer_name[0] = 0;
    bl04.customer_phone[0] = 0;
    (void)form_show_group(kGCustomer, 1);
    bl04_show_header();
    return true;
  }
}

void note_customer_for_screen() {
  const int c = customers();
  (void)dd_get_field(REC_GROUP_DATA, AR_CUST_NUMBER.number, bl04.customer_number, c);
  (void)dd_get_field(REC_GROUP_DATA, AR_CUST_NAME.number, bl04.customer_name, c);
  (void)dd_get_field(REC_GROUP_DATA, AR_CUST_PHONE.number, bl04.customer_phone, c);
  (void)form_show_group(kGCustomer, 1);
}

void clear_customer_keys() {
  for (auto& k : bl04.keys) k[0] = 0;
}

// After a customer: its fields into the header, C.O.D. for a cash-only one,
// the customer loaded. 0, or -1 when it cannot be read.
int take_customer() {
  (void)oe_copy_fields(kCustomerToHeader, static_cast<int>(std::size(kCustomerToHeader)),
                       customers(), bh());
  // Read while the chosen customer is still in the slot's buffer from read_found;
  // bl04_read_customer below searches and reads the record again.
  std::uint8_t cash_only = 0;
  (void)dd_get_field(REC_GROUP_DATA, AR_CUST_CASH_ONLY.number, &cash_only, customers());
  put_header(BL_HDR_COD.number, cash_only != 0 ? "Y" : "N");
  if (cash_only != 0) (void)msg_report(kSection, kMsgCashOnly, nullptr);
  clear_customer_keys();
  bl04.new_customer = false;
  // Mode 0 looks the customer up by the number in the header, so the field copy above must have
  // run first; its pair 18 to 6 supplies that number.
  if (bl04_read_customer(0) != 1) return -1;
  note_customer_for_screen();
  return RC_OK;
}

// After an invoice: its customer loaded; -1 when it is missing in Change mode.
int take_invoice(std::int32_t recno) {
  // Recorded before the customer is read. When -1 is returned these values stay set and the lock
  // taken by read_found is still held.
  bl04.header_record = recno;
  bl04.header_locked = true;
  bl_pricing.header_record = recno;
  bl_pricing_note_exempt();
  clear_customer_keys();
  bl04.new_customer = false;
  // Only Change mode fails on a missing customer. In the other modes the invoice goes on, with
  // whatever the customer buffer holds shown on the screen.
  if (bl04_read_customer(0) != 1 && bl04.mode == BL04_MODE_CHANGE) {
    (void)form_show_group(kGOrderRef, 1);
    return -1;
  }
  note_customer_for_screen();
  bl04_show_header();
  return RC_OK;
}

// Searches the key: the record number found, or <= 0 after its message (0
// with *not_on_file for a typed customer number receivables does not hold).
std::int32_t search_key(int kind, int cur, const char* text, bool* not_on_file) {
  const Kind& k = kKinds[kind];
  const int key_slot = slots_of(k.module)[k.key[cur].key_file];
  const int key_len = oe_key_length(key_slot);
  // The last four bytes of a key are kept out of the typed part, so an index with no room beyond
  // them cannot be searched.
  if (key_len <= 4 || key_len > kKeyMax) return 0;
  if (text[0] == 0) {
    std::uint8_t* key = look.browse[kind][cur];
    // The search updates the stored key in place, which moves the browsing position on; the next
    // empty entry continues from there.
    const std::int32_t recno = idx_search(key, key_len, 1, key_slot);
    if (recno > 0) return recno;
    char name[16];
    data_file_name(k.module, name);
    (void)msg_report(kSection, kMsgRecordEnd, name);
    // Past the last key the position is wiped, so the next empty entry starts the browse over
    // instead of reporting the end again.
    std::memset(key, 0, kKeyMax);
    return 0;
  }
  std::uint8_t key[kKeyMax] = {};
  int sig = static_cast<int>(std::strlen(text));
  // A customer number is compared over all six characters, padded with blanks: "AB12" is searched
  // as "AB12" and two blanks and so does not match "AB1234". Other keys match on the typed length,
  // so "SMI" finds the first key beginning with it.
  if (kind == BL04_LOOK_CUSTOMER && cur == 0) {
    std::memset(key, ' ', kCustomerNumberLen);
    sig = kCustomerNumberLen;
  }
  // Limits the comparison to the part before the last four bytes: with a key of 10 bytes and a
  // text of 8 characters, only the first 6 are searched and compared.
  if (sig > key_len - 4) sig = key_len - 4;
  const std::size_t n = std::strlen(text);
  std::memcpy(key, text, n < static_cast<std::size_t>(sig) ? n : static_cast<std::size_t>(sig));
  std::uint8_t want[kKeyMax];
  // The search overwrites key with what it found, so the wanted bytes are saved to tell an exact
  // hit from a mere neighbour.
  std::memcpy(want, key, sizeof want);
  std::int32_t recno = idx_search(key, sig, 0, key_slot);
  if (recno > 0 && std::memcmp(key, want, static_cast<std::size_t>(sig)) != 0) recno = 0;
  if (recno > 0) {
    // A typed hit also sets the browsing position, over the whole key, so an empty entry
    // afterwards goes on from this record.
    std::memcpy(look.browse[kind][cur], key, static_cast<std::size_t>(key_len));
    return recno;
  }
  // A miss on the first key is passed back without a message, for item numbers as well as customer
  // numbers: bl04_lookup turns the one into a non-inventory line and offers to add the other.
  if ((kind == BL04_LOOK_CUSTOMER || kind == BL04_LOOK_ITEM) && cur == 0) {
    *not_on_file = true;
    return 0;
  }
  (void)msg_report(kSection, RC_KEY_NOT_FOUND, nullptr);
  return 0;
}

// ---- header pages ----

enum class Page { BillTo, ShipToNumber, ShipTo, Carrier, Dates, Terms, Done };

// Any code other than Escape counts as accepted. A status of 0 opens the page normally and -2 puts
// the user on its last field.
int enter_page(int group, int status) {
  bl04.page_status = status;
  (void)form_show_group(group, 1);
  return form_enter(group, 1, &bl04.page_status) == RC_BACK ? RC_BACK : RC_OK;
}

// For a nonzero number the ship-to record must already be in its slot's buffer, which
// ship_to_number_page arranges by calling oe_find_ship_to first. For 0 the header is copied onto
// itself; sources 7-12 and targets 13-17 and 108 do not overlap.
void refill_ship_to(std::uint8_t number) {
  if (number != 0) {
    (void)oe_copy_fields(OE_COPY_SHIP_TO_TO_HEADER,
                         static_cast<int>(std::size(OE_COPY_SHIP_TO_TO_HEADER)),
                         oe_ar_slot[AR_FILE_SHIP_TO], bh());
  } else {
    (void)oe_copy_fields(kBillToAsShipTo, static_cast<int>(std::size(kBillToAsShipTo)), bh(), bh());
    if (!bl04.new_customer)
      (void)oe_copy_fields(kCustomerShipping, static_cast<int>(std::size(kCustomerShipping)),
                           customers(), bh());
  }
  bl04_show_header();
}

// Page 8: 0 or one of the customer's ship-to codes (a new customer has none).
int ship_to_number_page(int status) {
  // Taken once before the loop, so a rejected number typed in between does not count as the old
  // value.
  const std::uint8_t before = header_byte(BL_HDR_SHIP_TO_NUMBER.number);
  for (;;) {
    if (enter_page(kGShipToNumber, status) == RC_BACK) return RC_BACK;
    const std::uint8_t number = header_byte(BL_HDR_SHIP_TO_NUMBER.number);
    const bool known = number == 0 || (!bl04.new_customer && oe_find_ship_to(number) > 0);
    if (!known) {
      (void)msg_report(kSection, RC_INVALID, nullptr);
      status = 0;
      continue;
    }
    // An unchanged number leaves the address alone, which keeps one edited by hand when the user
    // pages back and forth. A new customer is always refilled, since the bill-to address may just
    // have been typed on the page before.
    if (number != before || bl04.new_customer) refill_ship_to(number);
    return RC_OK;
  }
}

void carrier_from_zip() {
  if (oe_carrier_from_zip(bl04.carriers, true, bh())) (void)form_show_group(kGCarrier, 1);
}

int ship_to_page(int status) {
  if (enter_page(kGShipTo, status) == RC_BACK) return RC_BACK;
  // Runs after the ship-to address is accepted, so that the carrier page which follows opens with
  // the carrier for that address.
  carrier_from_zip();
  return RC_OK;
}

// Page 59: 255 takes the zone's carrier; 0 or a carrier in use passes.
int carrier_page(int status) {
  for (;;) {
    if (enter_page(kGCarrier, status) == RC_BACK) return RC_BACK;
    std::uint8_t carrier = header_byte(BL_HDR_CARRIER.number);
    if (carrier == 255) {
      // The 255 is only a request and must not stay in the header. After the 0 is stored, the
      // check below sees the carrier the zone look-up put in, or 0 if it put in none.
      carrier = 0;
      put_header(BL_HDR_CARRIER.number, &carrier);
      carrier_from_zip();
      (void)form_show_group(kGCarrier, 1);
      carrier = header_byte(BL_HDR_CARRIER.number);
    }
    CarrierRecord car{};
    if (carrier == 0 ||
        bl_carrier_get(carrier, bl04.carriers, bl_slot[BL_FILE_CARRIERS], &car) == RC_OK)
      return RC_OK;
    (void)msg_report(kSection, RC_INVALID, nullptr);
    status = 0;
  }
}

// Page 10: the dates and the salesperson; a changed invoice date (or no due
// date yet) gives the due and discount dates.
int dates_page(int status) {
  // The date at page entry, noted outside the loop: a date changed in a pass that failed on the
  // salesperson still counts as changed.
  const std::int32_t before = header_long(BL_HDR_INVOICE_DATE);
  for (;;) {
    if (enter_page(kGDates, status) == RC_BACK) return RC_BACK;
    std::int16_t sp = 0;
    (void)dd_get_field(REC_GROUP_DATA, BL_HDR_SALESPERSON.number, &sp, bh());
    // Salesperson numbers run from 1 to bl04.salespersons; 0 passes as well.
    if (sp < 0 || sp > bl04.salespersons) {
      (void)msg_report(kSection, RC_INVALID, nullptr);
      status = -2;
      continue;
    }
    break;
  }
  // With the invoice date unchanged and a due date present, due and discount dates typed by hand
  // are kept.
  if (header_long(BL_HDR_DUE_DATE) == 0 || header_long(BL_HDR_INVOICE_DATE) != before) {
    bl04_due_dates();
    (void)form_show_group(kGDates, 1);
  }
  return RC_OK;
}

int terms_page(int status) {
  for (;;) {
    if (enter_page(kGTerms, status) == RC_BACK) return RC_BACK;
    // With Sure off the page is accepted at once; with it on, any answer but 1 reopens the page at
    // its last field.
    if (bl04.sure != 'Y' || msg_are_you_sure() == 1) return RC_OK;
    status = -2;
  }
}

int run_page(Page page, int status) {
  switch (page) {
    case Page::BillTo:
      return enter_page(kGBillTo, status);
    case Page::ShipToNumber:
      return ship_to_number_page(status);
    case Page::ShipTo:
      return ship_to_page(status);
    case Page::Carrier:
      return carrier_page(status);
    case Page::Dates:
      return dates_page(status);
    case Page::Terms:
      return terms_page(status);
    default:
      return RC_OK;
  }
}

}  // namespace

// ---- frame, Sure, zone chart, locks, chains ----

void bl04_frame(int frame, int form) {
  form_frame(frame);
  // A form without a header entry is skipped, so the frame is then drawn alone.
  if (form_find_entry(form, FK_HEADER) != nullptr) (void)form_paint(form);
}

void bl04_toggle_sure() {
  // The menu text names what the next choice will do, so it is the opposite of the state just set:
  // 'Y' shows "Turn Sure Off".
  bl04.sure = bl04.sure == 'Y' ? 'N' : 'Y';
  pf_sprintf(bl04.sure_item, "%s", bl04.sure == 'Y' ? "Turn Sure Off" : "Turn Sure On");
}

int bl04_load_zone_chart() {
  bl04.carriers = CarrierControl{};
  const int rc = bl_carrier_get_control(bl_slot[BL_FILE_CARRIERS], &bl04.carriers);
  // Cleared again after a failed read, so no half-filled chart is left for the carrier checks. The
  // range text is still made, as "0)"; a count of 12 gives "12)".
  if (rc != RC_OK) bl04.carriers = CarrierControl{};
  pf_sprintf(bl04.carrier_range, "%ld)", static_cast<long>(bl04.carriers.count));
  return rc;
}

int bl04_lock_wait(std::int32_t record, int file) {
  return lock_acquire_record_wait(record, bl_slot[file]);
}

int bl04_chain_insert(OrderChain* chain, int add_flag) {
  if (add_flag == 1) return oe_chain_append(chain);
  return oe_chain_insert(chain);
}

int bl04_chain_unlink(OrderChain* chain, std::int32_t recno, int delete_flag) {
  if (delete_flag == 1) return oe_chain_remove(chain, recno);
  return oe_chain_unlink(chain, recno);
}

// ---- header ----

void bl04_new_header() {
  // Protects an invoice being edited: with a header record in hand the buffer is left as it is.
  if (bl04.header_record != 0) return;
  (void)dd_clear_group(REC_GROUP_DATA, bh());
  put_header(BL_HDR_INVOICE_NUMBER.number, AUTO_NUMBER_TEXT);
  put_header(BL_HDR_INVOICE_DATE.number, &bl04.today);
  put_header(BL_HDR_SHIP_DATE.number, &bl04.today);
  for (FieldRef f :
       {BL_HDR_RESALE, BL_HDR_DROP_SHIP, BL_HDR_COD, BL_HDR_EXTRA_CHARGE, BL_HDR_INSURED})
    put_header(f.number, "N");
  bl04.new_customer = false;
  // The pricing state is shared with other routines and would otherwise keep the previous
  // invoice's record and exemption.
  bl_pricing.header_record = 0;
  bl_pricing.tax_exempt = false;
}

int bl04_read_customer(int mode) {
  if (mode == -1) {
    for (int f : {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 108, 26, 107, 22}) put_header(f, "");
    const std::uint8_t zero_byte = 0;
    // dd_put_field takes an untyped pointer, so the zeros are grouped by the width of the fields:
    // bytes here, then a double, 32-bit dates and a 16-bit salesperson. A field added to the wrong
    // group would be stored from a variable of the wrong size.
    for (int f : {49, 23, 25, 30, 31, 32, 33}) put_header(f, &zero_byte);
    const double zero = 0;
    put_header(BL_HDR_DISCOUNT_PCT.number, &zero);
    const std::int32_t no_date = 0;
    put_header(BL_HDR_DUE_DATE.number, &no_date);
    put_header(BL_HDR_DISCOUNT_DATE.number, &no_date);
    const std::int16_t zero_int = 0;
    put_header(BL_HDR_SALESPERSON.number, &zero_int);
    bl04.balance = bl04.credit_limit = 0;
    bl_pricing.credit_limit = bl_pricing.exposure = 0;
    bl_pricing.tax_exempt = false;
    bl04.tax_caption[0] = bl04.tax_id[0] = 0;
    (void)form_show_group(kGAccount, 1);
    // Reported as found although no record was read, so a new customer does not raise message 99.
    return 1;
  }
  char number[kText] = {};
  if (mode == 1) {
    int status = 0;
    if (form_enter(kGCustomerNumber, 1, &status) == RC_BACK) return RC_BACK;
    pf_sprintf(number, "%s", bl04.keys[0]);
  } else {
    (void)dd_get_field(REC_GROUP_DATA, BL_HDR_CUSTOMER_NUMBER.number, number, bh());
  }
  std::uint8_t key[kKeyMax] = {};
  // The same blank padding to six characters as in search_key; both must agree or a customer found
  // by the look-up would be missed here.
  std::memset(key, ' ', kCustomerNumberLen);
  const std::size_t n = std::strlen(number);
  std::memcpy(key, number, n < kCustomerNumberLen ? n : kCustomerNumberLen);
  std::uint8_t want[kCustomerNumberLen];
  std::memcpy(want, key, kCustomerNumberLen);
  const int numbers = oe_ar_slot[AR_IDX_CUSTOMER_NUMBER];
  // An index that is not open, a key that only comes near and a record that cannot be read all end
  // as "not found" with message 99, and the credit values are then left untouched.
  std::int32_t recno = numbers >= 0 ? idx_search(key, kCustomerNumberLen, 0, numbers) : 0;
  if (recno > 0 && std::memcmp(key, want, kCustomerNumberLen) != 0) recno = 0;
  if (recno > 0 && rec_op(REC_GROUP_DATA, &recno, customers(), 'G') != RC_OK) recno = 0;
  if (recno <= 0) {
    (void)msg_report(kSection, kMsgCustomerMissing, nullptr);
    return 0;
  }
  const int c = customers();
  char exempt[32] = {};
  (void)dd_get_field(REC_GROUP_DATA, AR_CUST_TAX_EXEMPT.number, exempt, c);
  bl_pricing.tax_exempt = !blank_text(exempt);
  double balance = 0, open = 0, limit = 0;
  (void)dd_get_field(REC_GROUP_DATA, AR_CUST_BALANCE.number, &balance, c);
  (void)dd_get_field(REC_GROUP_DATA, AR_CUST_OPEN_AMOUNT.number, &open, c);
  (void)dd_get_field(REC_GROUP_DATA, AR_CUST_CREDIT_LIMIT.number, &limit, c);
  // Credit is judged on both amounts together: a balance of 500 and an open amount of 200 give
  // 700, stored for the screen and as the pricing exposure alike.
  bl04.balance = balance + open;
  bl04.credit_limit = limit;
  bl_pricing.exposure = bl04.balance;
  bl_pricing.credit_limit = limit;
  char tax_id[32] = {};
  (void)dd_get_field(REC_GROUP_DATA, AR_CUST_TAX_ID.number, tax_id, c);
  if (!blank_text(tax_id)) {
    pf_sprintf(bl04.tax_caption, "Tax ID:");
    pf_sprintf(bl04.tax_id, "%s", tax_id);
  }
  (void)form_show_group(kGAccount, 1);
  return 1;
}

// Works from the customer buffer, so the header's customer must be the one loaded there.
void bl04_due_dates() {
  const std::int32_t invoice_date = header_long(BL_HDR_INVOICE_DATE);
  const FieldRef days[2] = {AR_CUST_DUE_DAYS, AR_CUST_DISCOUNT_DAYS};
  const FieldRef rules[2] = {AR_CUST_DUE_DAY_OF_MONTH, AR_CUST_DISCOUNT_DAY_OF_MONTH};
  const FieldRef dates[2] = {BL_HDR_DUE_DATE, BL_HDR_DISCOUNT_DATE};
  for (int i = 0; i < 2; ++i) {
    std::int16_t d = 0;
    char rule[4] = {};
    // Without a customer file the days stay 0 and no rule applies, so both dates equal the invoice
    // date.
    if (customers() >= 0) {
      (void)dd_get_field(REC_GROUP_DATA, days[i].number, &d, customers());
      (void)dd_get_field(REC_GROUP_DATA, rules[i].number, rule, customers());
    }
    // With 30 days and no 'Y' the date is the invoice date plus 30. With 'Y' the same number is
    // handed over as a day of the month, so 10 asks for the 10th of the next month.
    const std::int32_t date =
        rule[0] == 'Y' ? bl_day_of_next_month(invoice_date, d) : invoice_date + d;
    put_header(dates[i].number, &date);
  }
}

int bl04_lookup(int kind) {
  const Kind& k = kKinds[kind];
  const int data_slot = slots_of(k.module)[1];
  bl04.item_found = 0;
  for (;;) {
    // A reference into the lasting look-up state, so the switch of keys below is remembered after
    // the return.
    int& cur = look.current[kind];
    const Key& key = k.key[cur];
    const int position = kind == BL04_LOOK_ITEM ? bl04.lookup_row : 1;
    clear_entry(kind, key);
    // Must be zero before entry: a record picked during the entry leaves its number here, and a
    // stale one would be taken instead of the typed text.
    look_selected_record = 0;
    bl04.page_status = 0;
    (void)form_show_group(key.group, position);
    const int rc = form_enter(key.group, position, &bl04.page_status);
    if (rc == RC_BACK) return RC_BACK;
    if (rc != RC_OK) continue;
    // The jump to the form's end moves to the next key and wraps round: customers go 0, 1, 2, 0.
    // An invoice has one key, so it comes back to itself.
    if (bl04.page_status == -1) {
      if (kind == BL04_LOOK_ITEM && !bl04.in_linked) {
        (void)msg_report(kSection, RC_INVALID, nullptr);
        continue;
      }
      (void)form_blank_group(key.group, position);
      cur = (cur + 1) % k.count;
      continue;
    }
    char text[kText];
    typed_text(kind, key, text);
    // Without inventory there is nothing to search, so whatever was typed is accepted as a
    // non-inventory line.
    if (kind == BL04_LOOK_ITEM && (!bl04.in_linked || data_slot < 0)) {
      bl04.item_found = ITEM_REC_NON_INVENTORY;
      return RC_OK;
    }
    bool not_on_file = false;
    std::int32_t recno = look_selected_record;
    // A picked record skips the search, so it does not move the key's browsing position.
    if (recno <= 0) recno = search_key(kind, cur, text, &not_on_file);
    if (not_on_file && kind == BL04_LOOK_ITEM) {
      bl04.item_found = ITEM_REC_NON_INVENTORY;
      return RC_OK;
    }
    if (not_on_file) {
      pf_sprintf(bl04.typed_customer, "%.6s", text);
      if (ask_new_customer(bl04.typed_customer)) return RC_OK;
      continue;
    }
    if (recno <= 0 || data_slot < 0) continue;
    // A record that is locked or unreadable sends the user back to the entry instead of ending the
    // look-up.
    if (read_found(k.module, recno, data_slot) != RC_OK) continue;
    if (kind == BL04_LOOK_CUSTOMER) return take_customer();
    if (kind == BL04_LOOK_INVOICE) return take_invoice(recno);
    bl04.item_found = recno;
    return RC_OK;
  }
}

namespace {

// One field of the current record of billing file 1-4 through its group: at
// the line's row for the row groups of the line screen, else at the group's
// first position; the field must be the group's own on that file.
int enter_one(int group, int field, int file, char type) {
  // Groups 16-21 repeat down the line screen, so the entry must address the row in hand; elsewhere
  // only position 1 exists for this purpose.
  const int position = group >= 16 && group <= 21 ? bl04l.row : 1;
  FormElement* e = nullptr;
  // Checks the request against the form itself: the group's element must be a data field with this
  // number on this file. Otherwise the entry would store into a different field than the caller
  // meant.
  if (file < 1 || file > BL_FILE_BOXES || bl_slot[file] < 0 ||
      form_find_group(group, position, &e, nullptr, nullptr) != 0 || e == nullptr ||
      e->ch(FE_VARDATA) != 'D' || e->number() != field || e->b[FE_FILE] != file)
    return RC_NO_FIELD;
  // Type 0 accepts any field; bl04_enter_amount passes 'D' to rule out fields that are not
  // amounts.
  if (type != 0 && e->type() != type) return RC_NO_FIELD;
  bl04.page_status = 0;
  (void)form_show_group(group, position);
  return form_enter(group, position, &bl04.page_status) == RC_BACK ? RC_BACK : RC_OK;
}

}  // namespace

int bl04_enter_field(int group, int field, int file) { return enter_one(group, field, file, 0); }

int bl04_enter_amount(int group, int field, int file) { return enter_one(group, field, file, 'D'); }

void bl04_note_header() {
  // Relies on the four tax area fields having consecutive numbers from the first one.
  for (int a = 0; a < BL04_TAX_AREAS; ++a) bl04.areas[a] = header_byte(BL_HDR_TAX_AREA1.number + a);
  bl04.carrier_before = header_byte(BL_HDR_CARRIER.number);
  bl04.exempt_before = header_exempt();
}

void bl04_show_header() {
  for (int g : kHeaderPages) (void)form_show_group(g, 1);
  (void)form_show_group(kGCarrier, 1);
  (void)form_show_group(kGCustomer, 1);
}

// Walks the pages by number, so the Page values must stay in running order and agree with
// BL04_PAGE_BILL_TO and BL04_PAGE_TERMS. Escape on page 3 reopens page 2 at its last field, while
// accepting a page opens the next at its first. Started at 5 with from_end, it enters only the
// terms page and ends once that is accepted.
int bl04_header_pages(int first_page, bool from_end) {
  int page = first_page;
  int status = from_end ? -2 : 0;
  while (page < static_cast<int>(Page::Done)) {
    if (run_page(static_cast<Page>(page), status) == RC_BACK) {
      // Only the first page has nothing before it, so Escape there leaves the header, even when
      // the walk began on a later page.
      if (page == 0) return RC_BACK;
      --page;
      status = -2;
      continue;
    }
    status = 0;
    ++page;
  }
  return RC_OK;
}
