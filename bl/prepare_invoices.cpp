// Prepare Invoices (KXBL04): the billing office takes over the invoices that
// Transfer Orders From OE listed, adds invoices typed from scratch and
// changes those on file: each through its header pages, saved with its
// number from the billing control record, then its line menu.
//
// Screens (kit/screens/KXBL.toml, program 4): group 1 the header screen's
// captions and the carrier range, 3 the hand-over question, 41 the invoice
// number, 2 the order reference, 5, 4 and 13 the customer keys, 57 the
// customer, 7-11 and 59 the header pages, 12 the customer's account and tax
// id, 36 the new-customer question.
// Files, locks and the hand-over: bl/prepare_invoices.h.
#include <cstdint>
#include <cstring>

#include "bl/bl_invoice_numbers.h"
#include "bl/bl_invoice_print.h"
#include "bl/bl_pricing.h"
#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/bl_round.h"
#include "bl/prepare_invoices.h"
#include "bl/transfer_orders.h"
#include "lib/acc.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/lock.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "lib/wk.h"
#include "oe/oe_access.h"
#include "oe/oe_linked.h"
#include "oe/oe_prepare.h"

namespace {

// Runs the invoice entry program: start opens the billing files and the linked receivables and
// inventory files, then bl04_hand_over offers the invoices queued in the station's work file, then
// main_menu loops over Add and Change. These paths meet in bl04_invoice_loop, a state machine
// whose step functions each return the next Step. The invoice in hand lives in the header file's
// record buffer, with its record number and lock flag in bl04 and a copy of the number in
// bl_pricing. A record number of 0 means the invoice is not on file yet, which is how the save
// chooses between adding and rewriting. The lock is kept from the first save or the take-over
// until release_header.
constexpr int kSection = 0;
constexpr int kMsgNumberOnFile = 100;
constexpr char kVersion[] = "03.03";

enum Group {
  kGBackground = 1,
  kGOrderRef = 2,
  kGTake = 3,
  kGAccount = 12,
  kGLines = 15,
  kGInvoice = 41,
  kGCustomer = 57,
};

// Header -> a customer added from the invoice (17 pairs, in order).
constexpr FieldCopy kHeaderToCustomer[] = {
    {6, 18},  {7, 19},  {8, 20},  {9, 21},  {10, 22}, {11, 23}, {12, 25}, {22, 66},  {23, 58},
    {24, 39}, {25, 46}, {26, 44}, {30, 40}, {31, 41}, {32, 42}, {33, 43}, {107, 49},
};

// Where the invoice loop goes next.
enum class Step { Number, RetypeNumber, OrderRef, Customer, Pages, LastPage, Save, LineMenu, End };

// The slot is looked up on each call because it is known only once open_billing_files has filled
// bl_slot.
int bh() { return bl_slot[BL_FILE_INVOICE_HEADERS]; }
int bln() { return bl_slot[BL_FILE_INVOICE_LINES]; }

void header_text(FieldRef f, char (&out)[32]) {
  // Emptied first so that a failed read leaves an empty string for the callers to test, not stack
  // contents.
  out[0] = 0;
  (void)dd_get_field(REC_GROUP_DATA, f.number, out, bh());
}

// ---- start ----

void open_billing_files() {
  // Both slot tables are cleared before anything is opened, since later code takes a negative slot
  // in the linked tables to mean the file is not available.
  bl_clear_slots();
  oe_clear_slots();
  FileListEntry list[BL_FILE_COUNT + 1];
  for (int f = 1; f <= BL_FILE_COUNT; ++f)
    list[f - 1] = {static_cast<std::int16_t>(f), DD_SHARED, &bl_slot[f]};
  // File numbers start at 1 and the list at 0, so file f sits at f - 1 and the extra element holds
  // the zero entry that ends the list.
  list[BL_FILE_COUNT] = {0, 0, nullptr};
  (void)dd_open_files(BL_MODULE, ses_company, list);
}

// Each slot lands in the table at the index of its file number, so files {1, 3, 4} fill table[1],
// table[3] and table[4]. A module other than receivables goes to the inventory table. The list has
// 16 places including the ending entry, so n may be 15 at most.
void open_linked(const char* module, const char* company, const int* files, int n, OpenMode mode) {
  int* table = std::strcmp(module, AR_MODULE) == 0 ? oe_ar_slot : oe_in_slot;
  FileListEntry list[16] = {};
  for (int i = 0; i < n; ++i)
    list[i] = {static_cast<std::int16_t>(files[i]), mode, &table[files[i]]};
  list[n] = {0, 0, nullptr};
  (void)dd_open_files(module, company, list);
}

void read_control() {
  std::int32_t zero = 0;
  // Record 0 of the line file is the billing control record. The program cannot work without it
  // and chains to P00 when it cannot be read.
  if (rec_op(REC_GROUP_CONTROL, &zero, bln(), 'G') != RC_OK) pgm_chain("P00");
  (void)bl_pricing_load_control(bln());
  form_set_decimals(bl_decimals);
  // One buffer serves the three lookups, so each code must be copied out before the next call
  // overwrites it.
  char code[3];
  bl04.ar_linked =
      oe_linked_company(BL_CTL_AR_COMPANY, bln(), code) && ses_company_code_valid(code);
  std::memcpy(bl04.ar_company, code, 3);
  (void)oe_linked_company(BL_CTL_OE_COMPANY, bln(), code);
  std::memcpy(bl04.oe_company, code, 3);
  // Order entry counts as linked on the strength of its company code alone, while receivables and
  // inventory also need the lookup itself to succeed.
  bl04.oe_linked = ses_company_code_valid(code);
  bl04.in_linked =
      oe_linked_company(BL_CTL_IN_COMPANY, bln(), code) && ses_company_code_valid(code);
  std::memcpy(bl04.in_company, code, 3);
}

void open_linked_files() {
  if (bl04.in_linked) {
    static const int kShared[] = {1, 3, 4};
    static const int kLookup[] = {6, 7, 8, 11, 13};
    open_linked(IN_MODULE, bl04.in_company, kShared, 3, DD_SHARED);
    open_linked(IN_MODULE, bl04.in_company, kLookup, 5, DD_LOOKUP);
  }
  // Inventory is opened above this return because it can be linked without receivables. The tax id
  // below comes from the customer file and so needs receivables.
  if (!bl04.ar_linked) return;
  static const int kShared[] = {1, 2, 3, 4, 5};
  static const int kLookup[] = {9, 11, 12, 15};
  open_linked(AR_MODULE, bl04.ar_company, kShared, 5, DD_SHARED);
  open_linked(AR_MODULE, bl04.ar_company, kLookup, 4, DD_LOOKUP);
  // The company's tax id.
  std::int32_t zero = 0;
  char tax_id[32] = {};
  const int customers = oe_ar_slot[AR_FILE_CUSTOMERS];
  if (customers >= 0 && rec_op(REC_GROUP_CONTROL, &zero, customers, 'G') == RC_OK &&
      dd_get_field(REC_GROUP_CONTROL, AR_CTL_COMPANY_TAX_ID.number, tax_id, customers) == RC_OK) {
    int n = static_cast<int>(std::strlen(tax_id));
    while (n > 0 && tax_id[n - 1] == ' ') tax_id[--n] = 0;
    // An id of blanks only has been trimmed to nothing by now. Caption and id then both stay empty
    // from the reset in start, so no caption appears without a value.
    if (n > 0) {
      pf_sprintf(bl04.tax_caption, "Tax ID:");
      pf_sprintf(bl04.tax_id, "%s", tax_id);
    }
  }
}

void bind_line_variables() {
  // The presence of group 22's field stands for the whole set of line groups: without it none of
  // these variables is bound.
  if (form_find_entry(22, FK_FIELD) == nullptr) return;
  (void)form_bind_var('S', 20, 1, bl04l.price_text);
  (void)form_bind_var('S', 22, 1, bl04l.row_text);
  (void)form_bind_var('S', 23, 1, &bl04l.available);
  (void)form_bind_var('S', 31, 1, &bl04l.cost);
  (void)form_bind_var('S', 34, 1, bl04l.box_text);
  (void)form_bind_var('S', 43, 1, bl04l.box_text);
  (void)form_bind_var('S', 52, 1, bl04l.serial_text);
  (void)form_bind_var('S', 37, 1, &bl04l.serial_qty);
  (void)form_bind_var('S', 51, 1, bl04l.consecutive);
  (void)form_bind_var('S', 42, 1, bl04l.work_on_boxes);
  (void)form_bind_var('S', 47, 1, &bl04l.discount_all);
  (void)form_bind_var('S', 48, 1, &bl_pricing.tax_shown);
  (void)form_bind_var('S', 60, 1, bl04l.payment);
}

void bind_variables() {
  (void)form_bind_var('S', kGBackground, 1, bl04.carrier_range);
  // These groups are tested one by one, and the position in the list picks the variable: group 48
  // is at index 1 and shows line_values[1].
  const int kLineGroups[] = {23, 48, 31};
  for (int i = 0; i < 3; ++i)
    if (form_find_entry(kLineGroups[i], FK_FIELD) != nullptr)
      (void)form_bind_var('S', kLineGroups[i], 1, &bl04.line_values[i]);
  (void)form_bind_var('S', kGTake, 1, bl04.handed_order);
  (void)form_bind_var('S', kGTake, 2, bl04.take_answer);
  (void)form_bind_var('S', 5, 1, bl04.keys[0]);
  (void)form_bind_var('S', 4, 1, bl04.keys[1]);
  (void)form_bind_var('S', 13, 1, bl04.keys[2]);
  (void)form_bind_var('S', kGCustomer, 1, bl04.customer_number);
  (void)form_bind_var('S', kGCustomer, 2, bl04.customer_name);
  (void)form_bind_var('S', kGCustomer, 3, bl04.customer_phone);
  (void)form_bind_var('S', kGAccount, 1, &bl04.balance);
  (void)form_bind_var('S', kGAccount, 2, &bl04.credit_limit);
  (void)form_bind_var('S', kGAccount, 3, bl04.tax_caption);
  (void)form_bind_var('S', kGAccount, 4, bl04.tax_id);
  (void)form_bind_var('S', 36, 1, bl04.add_answer);
  bind_line_variables();
}

void load_salespersons() {
  // Stays 0 when receivables are not linked or the file header cannot be read. Otherwise it is the
  // file's capacity, not a count of the records in use.
  bl04.salespersons = 0;
  const int slot = oe_ar_slot[AR_FILE_SALESPERSONS];
  RecordFileHeader h{};
  if (bl04.ar_linked && slot >= 0 && rec_read_header(&h, slot) == RC_OK)
    bl04.salespersons = h.capacity;
}

// The order matters. The state is reset before anything fills it, the billing files are open
// before read_control reads through them, and read_control supplies the company codes that
// open_linked_files needs. The account group is shown after the tax id has been loaded.
void start() {
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "%s", kVersion);
  ses_program_number = BL04_PROGRAM;
  pf_sprintf(ses_title, "Prepare Invoices");
  (void)pgm_startup();
  (void)form_load_screens();
  bl04 = Bl04State{};
  bl04_frame(0, kGBackground);
  open_billing_files();
  // Set to 'N' and then passed through the toggle, the same routine that menu choice 3 calls, so
  // that start needs no code of its own for the first setting.
  bl04.sure = 'N';
  bl04_toggle_sure();
  read_control();
  open_linked_files();
  (void)bl_pricing_load_carriers();
  (void)bl04_load_zone_chart();
  bind_variables();
  (void)form_show_group(kGBackground, 1);
  (void)form_show_group(kGAccount, 1);
  bl04.today = date_to_day(ses_work_date_text);
  load_salespersons();
}

// ---- the save ----

void release_header() {
  if (bl04.header_locked && bl04.header_record > 0)
    (void)lock_release_record(bl04.header_record, bh());
  // The flag and both record numbers are cleared together, even when no lock was held. A second
  // call therefore does nothing, and several exits rely on that by releasing again. A record
  // number left behind would make the next save rewrite the old invoice instead of adding one.
  bl04.header_locked = false;
  bl04.header_record = 0;
  bl_pricing.header_record = 0;
}

// Compares the tax areas in the header buffer, which are consecutive fields from BL_HDR_TAX_AREA1,
// and the exempt setting with the values kept in bl04. One difference is enough, for example area
// 2 going from 3 to 5. save_invoice calls bl_pricing_note_exempt before this test.
bool taxes_changed() {
  for (int a = 0; a < BL04_TAX_AREAS; ++a) {
    std::uint8_t v = 0;
    (void)dd_get_field(REC_GROUP_DATA, BL_HDR_TAX_AREA1.number + a, &v, bh());
    if (v != bl04.areas[a]) return true;
  }
  return bl04.exempt_before != bl_pricing.tax_exempt;
}

bool carrier_changed() {
  std::uint8_t v = 0;
  (void)dd_get_field(REC_GROUP_DATA, BL_HDR_CARRIER.number, &v, bh());
  return v != bl04.carrier_before;
}

// NumberAgain leads back to the invoice number alone with the rest of the header kept, while
// LoopEnds gives up the invoice and leaves the loop.
enum class Saved { Ok, NumberAgain, LoopEnds };

// What the save reports once record 0 of the line file is free again (no
// message is shown while another station waits for that lock).
struct Notice {
  int number = 0;
  char text[16] = "";
};

// The invoice number: "    AUTO" takes the next one, a typed one must not be
// on another invoice (checked again here, under the lock).
Saved assign_number(Notice* notice) {
  char number[32];
  header_text(BL_HDR_INVOICE_NUMBER, number);
  // Only an invoice still carrying the automatic text draws a number. The number drawn replaces
  // that text in the header, so saving again after "Edit 1st. Page" takes the other branch and
  // keeps it.
  if (std::strncmp(number, AUTO_NUMBER_TEXT, BL_INVOICE_NUMBER_LEN) == 0) {
    const int rc = bl_take_next_invoice_number(number);
    if (rc != RC_OK) {
      notice->number = rc;
      pf_sprintf(notice->text, "KXBL%s02.DAT", ses_company);
      return Saved::LoopEnds;
    }
    (void)dd_put_field(REC_GROUP_DATA, BL_HDR_INVOICE_NUMBER.number, number, bh());
    return Saved::Ok;
  }
  // The record number goes along so that an invoice already on file can be told from another one
  // holding the same number. It is 0 for a new invoice.
  if (bl_invoice_number_used(number, bl04.header_record)) {
    notice->number = kMsgNumberOnFile;
    return Saved::NumberAgain;
  }
  return Saved::Ok;
}

// The new customer into receivables before the invoice: false when the
// customer file is full (message 31) or the addition failed.
bool add_new_customer(Notice* notice) {
  const int customers = oe_ar_slot[AR_FILE_CUSTOMERS];
  const int numbers = oe_ar_slot[AR_IDX_CUSTOMER_NUMBER];
  const int n = static_cast<int>(std::size(kHeaderToCustomer));
  // The call with 0 is used only to detect a full file, which it reports as 1. The call with 1
  // below must return RC_OK for the addition to count. If that one fails, the notice stays empty
  // and this program adds no message of its own.
  if (oe_add_customer(0, bh(), kHeaderToCustomer, n, customers, numbers) == 1) {
    notice->number = RC_FULL;
    pf_sprintf(notice->text, "KXAR%s01.DAT", bl04.ar_company);
    return false;
  }
  if (oe_add_customer(1, bh(), kHeaderToCustomer, n, customers, numbers) != RC_OK) return false;
  // Cleared at once, because the same invoice can be saved again from the line menu and would
  // otherwise add its customer a second time.
  bl04.new_customer = false;
  return true;
}

// Writes the header: an existing one put after the recomputes its changes
// need, a new one added and locked.
Saved write_header() {
  if (bl04.header_record > 0) {
    std::int32_t recno = bl04.header_record;
    bl_pricing.header_record = recno;
    // Done before the put, so whatever the recompute places in the header buffer goes to the file
    // with that same write.
    if (taxes_changed()) (void)bl04_recompute_taxes();
    if (rec_op(REC_GROUP_DATA, &recno, bh(), 'P') != RC_OK) return Saved::LoopEnds;
    if (carrier_changed()) (void)bl04_recompute_freight();
    return Saved::Ok;
  }
  // A new invoice starts from record number 0, and the add returns the record it was given. That
  // number must reach bl04 before the next save, which then takes the branch above and rewrites
  // the record instead of adding another.
  std::int32_t recno = 0;
  if (rec_op(REC_GROUP_DATA, &recno, bh(), 'A') != RC_OK) return Saved::LoopEnds;
  bl04.header_record = recno;
  bl_pricing.header_record = recno;
  // The flag records whether the lock was really obtained, so release_header does not free a lock
  // this station does not hold.
  bl04.header_locked = bl04_lock_wait(recno, BL_FILE_INVOICE_HEADERS) == RC_OK;
  return Saved::Ok;
}

Saved save_invoice() {
  // The lock on record 0 of the line file covers the number check, the customer and the header
  // write as one unit. Without it two stations could both find the same typed number unused and
  // both store it.
  int rc = bl04_lock_wait(0, BL_FILE_INVOICE_LINES);
  if (rc != RC_OK) {
    (void)msg_report(kSection, rc, rec_file_name(bln()));
    return Saved::LoopEnds;
  }
  Notice notice;
  Saved out = assign_number(&notice);
  bl_pricing_note_exempt();
  // Each stage runs only if the one before it succeeded: a number already on file stops the save
  // before a customer is added, and a failed customer addition stops it before the header is
  // written.
  if (out == Saved::Ok && bl04.new_customer && !add_new_customer(&notice)) out = Saved::LoopEnds;
  if (out == Saved::Ok) out = write_header();
  (void)lock_release_record(0, bln());
  if (notice.number != 0)
    (void)msg_report(kSection, notice.number, notice.text[0] != 0 ? notice.text : nullptr);
  // By here the lock is free and any message has been shown, whichever stage failed.
  if (out != Saved::Ok) return out;
  // Reads the stored header back, so the line menu starts from the record on file after the
  // customer and recompute work above.
  std::int32_t recno = bl04.header_record;
  (void)rec_op(REC_GROUP_DATA, &recno, bh(), 'G');
  return Saved::Ok;
}

// ---- the line menu ----

void fill_print_files() {
  Bl10Files& f = bl10.files;
  f.headers = bh();
  f.lines = bln();
  f.serials = bl_slot[BL_FILE_LINE_SERIALS];
  f.boxes = bl_slot[BL_FILE_BOXES];
  f.items = oe_in_slot[IN_FILE_ITEMS];
  f.item_texts = oe_in_slot[IN_FILE_ITEM_TEXT];
  f.unit_classes = oe_in_slot[IN_FILE_UNIT_CLASSES];
  f.customers = oe_ar_slot[AR_FILE_CUSTOMERS];
  f.customer_index = oe_ar_slot[AR_IDX_CUSTOMER_NUMBER];
  f.tax_codes = oe_ar_slot[AR_FILE_TAX_CODES];
  f.inventory = bl04.in_linked;
  f.receivables = bl04.ar_linked;
  std::memcpy(f.in_company, bl04.in_company, 3);
  // The lines file's control buffer is not kept current while the invoice
  // is worked on: the setting is read from the control record itself.
  std::int32_t zero = 0;
  // Preset to zero, so a control record that cannot be read leaves the tax totals setting at 0.
  char totals[2] = {};
  if (rec_op(REC_GROUP_CONTROL, &zero, bln(), 'G') == RC_OK)
    (void)dd_get_field(REC_GROUP_CONTROL, BL_CTL_TAX_TOTALS.number, totals, bln());
  f.tax_totals = totals[0];
}

// "Print": a printed invoice only with the Reprint code; the header read
// again afterwards (the print wrote its status).
void print_invoice() {
  char status[32];
  header_text(BL_HDR_STATUS, status);
  // The status decides whether this is a reprint. An invoice not yet printed needs no special
  // access code here.
  if (status[0] == BL_STATUS_PRINTED && acc_check(BL_MODULE, ses_company, ACC_REPRINT) != RC_OK) {
    (void)msg_report(kSection, RC_ACCESS, nullptr);
    return;
  }
  fill_print_files();
  bl10.header_record = bl04.header_record;
  (void)bl04_print_invoice();
  std::int32_t recno = bl04.header_record;
  (void)rec_op(REC_GROUP_DATA, &recno, bh(), 'G');
}

}  // namespace

namespace {

// Step 1 of the line menu: the control and linked values the lines use,
// and order entry's item routines set for the invoice (they read oe_prep).
void prepare_lines() {
  // Runs each time the line menu is entered, so a header page change to the tax exemption reaches
  // oe_prep before more lines are worked on. The control record is read again first because its
  // buffer may be out of date.
  const int lines = bln();
  std::int32_t zero = 0;
  (void)rec_op(REC_GROUP_CONTROL, &zero, lines, 'G');
  (void)dd_get_field(1, BL_CTL_DEFAULT_WAREHOUSE.number, &bl04l.default_warehouse, lines);
  char flag[4] = {};
  (void)dd_get_field(1, BL_CTL_COST_EDIT.number, flag, lines);
  bl04l.cost_edit = flag[0];
  (void)dd_get_field(1, BL_CTL_COST_ON_LINES.number, flag, lines);
  bl04l.cost_on_lines = flag[0];
  (void)dd_get_field(1, BL_CTL_NI_ITEM.number, oe_prep.ni_item, lines);
  (void)dd_get_field(1, BL_CTL_NI_DESCRIPTION.number, oe_prep.ni_description, lines);
  (void)dd_get_field(1, BL_CTL_NI_ACCOUNT.number, &oe_prep.ni_account, lines);
  (void)dd_get_field(1, BL_CTL_NI_TAX_FLAG.number, oe_prep.ni_tax_flag, lines);
  oe_prep.exempt = bl_pricing.tax_exempt;
  oe_prep.in_linked = bl04.in_linked;
  // The inventory settings are turned off first and set only if the module is linked and its
  // control record can be read. Otherwise values from an earlier invoice would remain.
  oe_prep.in_commitments = 0;
  bl04l.in_warehouses = false;
  const int items = oe_in_slot[IN_FILE_ITEMS];
  if (bl04.in_linked && items >= 0 && rec_op(REC_GROUP_CONTROL, &zero, items, 'G') == RC_OK) {
    std::uint8_t v = 0;
    (void)dd_get_field(1, IN_CTL_USE_COMMITMENTS.number, &oe_prep.in_commitments, items);
    (void)dd_get_field(1, IN_CTL_USE_WAREHOUSES.number, &v, items);
    bl04l.in_warehouses = v != 0;
  }
  bl04l.sales_accounts = 0;
  RecordFileHeader h{};
  const int accounts = oe_ar_slot[AR_FILE_SALES_ACCOUNTS];
  if (bl04.ar_linked && accounts >= 0 && rec_read_header(&h, accounts) == RC_OK)
    bl04l.sales_accounts = h.capacity;
  (void)form_bind_var('S', 28, 1, &bl04l.ordered);
}

bool allowed(int op) {
  if (acc_check(BL_MODULE, ses_company, op) == RC_OK) return true;
  (void)msg_report(kSection, RC_ACCESS, nullptr);
  return false;
}

}  // namespace

int bl04_line_menu() {
  // The blank first entry makes a choice equal to its index, leaving 0 for going out of the menu.
  static const char* items[] = {"", "Add", "Change", "Delete", "Edit 1st. Page", "Totals", "Print"};
  prepare_lines();
  // No line is in hand yet. Values from the previous invoice's lines must not carry over.
  bl04l.record = 0;
  bl04l.locked = false;
  bl04l.charge_pending = false;
  // Add mode goes straight to typing lines without an access check here, as main_menu has already
  // checked ACC_ADD. Change and handed-over invoices first show the lines they have.
  if (bl04.mode == BL04_MODE_ADD) {
    bl04_add_lines();
  } else {
    bl04_show_line_page(0);
  }
  for (;;) {
    const int choice = menu_select(items, 6, 1);
    switch (choice) {
      case 0:
        return RC_OK;
      case 1:
        if (allowed(ACC_ADD)) bl04_add_lines();
        break;
      case 2:
        if (allowed(ACC_CHANGE)) bl04_change_lines();
        break;
      case 3:
        if (allowed(ACC_DELETE)) bl04_delete_lines();
        break;
      case 4:
        // RC_BACK tells line_menu_step to reopen the last header page with the invoice still
        // locked. RC_OK means the invoice is finished.
        return RC_BACK;
      case 5:
        bl04_totals_page();
        break;
      case 6:
        print_invoice();
        // Printing uses the screen, so the frame and the line page are drawn again before the menu
        // returns.
        bl04_frame(0, kGLines);
        bl04_show_line_page(1);
        break;
      default:
        break;
    }
  }
}

// ---- the invoice loop ----

namespace {

void leave_loop() {
  bl04_frame(0, kGBackground);
  (void)bl04_load_zone_chart();
  (void)form_show_group(kGBackground, 1);
}

Step number_step() {
  // A handed-over invoice was locked by take_invoice just before the loop, so its lock must
  // survive this step. In the other modes a new round starts with no invoice in hand.
  if (bl04.mode != BL04_MODE_HANDED_OVER) release_header();
  bl04_new_header();
  if (bl04.mode == BL04_MODE_CHANGE) {
    const int rc = bl04_lookup(BL04_LOOK_INVOICE);
    if (rc == RC_BACK) return Step::End;
    // On -1 the customer is shown and the header pages follow directly, skipping the order
    // reference. Other results except RC_BACK go through the order reference first.
    if (rc == -1) {
      (void)form_show_group(kGCustomer, 1);
      return Step::Pages;
    }
    return Step::OrderRef;
  }
  if (bl04.mode == BL04_MODE_ADD) {
    bl04.customer_number[0] = bl04.customer_name[0] = bl04.customer_phone[0] = 0;
    (void)form_show_group(kGOrderRef, 1);
    bl04_show_header();
  }
  (void)form_show_group(kGInvoice, 1);
  int status = 0;
  if (form_enter(kGInvoice, 1, &status) == RC_BACK) {
    release_header();
    return Step::End;
  }
  return Step::OrderRef;
}

// A typed number another invoice holds: the number again, the rest kept.
Step retype_number_step() {
  int status = 0;
  // A new number goes straight back to the save, which checks it again under the lock, so a second
  // duplicate returns here.
  if (form_enter(kGInvoice, 1, &status) != RC_BACK) return Step::Save;
  if (bl04.mode != BL04_MODE_HANDED_OVER) release_header();
  return Step::End;
}

Step order_ref_step() {
  int status = 0;
  (void)form_show_group(kGOrderRef, 1);
  // Only Add has to ask for a customer. In the other modes the invoice already has one, and the
  // pages come next.
  if (form_enter(kGOrderRef, 1, &status) != RC_BACK)
    return bl04.mode == BL04_MODE_ADD ? Step::Customer : Step::Pages;
  if (bl04.mode != BL04_MODE_HANDED_OVER) release_header();
  (void)form_blank_group(kGCustomer, 1);
  return Step::Number;
}

// Add: the customer, and its first ship-to as the invoice's.
Step customer_step() {
  if (bl04_lookup(BL04_LOOK_CUSTOMER) == RC_BACK) return Step::OrderRef;
  // Both start at 0, the result for a new customer or one without a ship-to. The read is then
  // skipped, and code 0 is still written to the header below, replacing any ship-to number from an
  // earlier customer.
  std::uint8_t code = 0;
  std::int32_t first = 0;
  const int customers = oe_ar_slot[AR_FILE_CUSTOMERS];
  if (!bl04.new_customer)
    (void)dd_get_field(REC_GROUP_DATA, AR_CUST_FIRST_SHIP_TO.number, &first, customers);
  const int ship_tos = oe_ar_slot[AR_FILE_SHIP_TO];
  if (first > 0 && ship_tos >= 0 && rec_op(REC_GROUP_DATA, &first, ship_tos, 'G') == RC_OK) {
    (void)dd_get_field(REC_GROUP_DATA, AR_SHIP_CODE.number, &code, ship_tos);
    (void)oe_copy_fields(OE_COPY_SHIP_TO_TO_HEADER,
                         static_cast<int>(std::size(OE_COPY_SHIP_TO_TO_HEADER)), ship_tos, bh());
  }
  (void)dd_put_field(REC_GROUP_DATA, BL_HDR_SHIP_TO_NUMBER.number, &code, bh());
  bl04_show_header();
  return Step::Pages;
}

Step pages_step(bool last_page) {
  // The header must be noted before the pages can change it. For the last page line_menu_step has
  // already done so.
  if (!last_page) bl04_note_header();
  const int first = last_page ? BL04_PAGE_TERMS : BL04_PAGE_BILL_TO;
  if (bl04_header_pages(first, last_page) == RC_OK) return Step::Save;
  return bl04.mode == BL04_MODE_ADD ? Step::Customer : Step::OrderRef;
}

Step save_step() {
  switch (save_invoice()) {
    case Saved::Ok:
      return Step::LineMenu;
    case Saved::NumberAgain:
      return Step::RetypeNumber;
    default:
      // A handed-over invoice is left for edit_handed_over to release once the loop has returned.
      if (bl04.mode != BL04_MODE_HANDED_OVER) release_header();
      return Step::End;
  }
}

// The header screen again, with the invoice in hand.
void header_screen() {
  bl04_frame(0, kGBackground);
  (void)form_show_group(kGBackground, 1);
  (void)form_show_group(kGInvoice, 1);
  (void)form_show_group(kGOrderRef, 1);
  bl04_show_header();
}

Step line_menu_step() {
  bl04_frame(0, kGLines);
  // When the screens define no header for the line group, the header screen is drawn so that the
  // line menu does not start on an empty frame.
  if (form_find_entry(kGLines, FK_HEADER) == nullptr) header_screen();
  if (bl04_line_menu() == RC_BACK) {
    (void)bl04_read_customer(0);
    header_screen();
    bl04_note_header();
    return Step::LastPage;
  }
  release_header();
  if (bl04.mode == BL04_MODE_HANDED_OVER) return Step::End;
  bl04_frame(0, kGBackground);
  (void)form_show_group(kGBackground, 1);
  // After a finished invoice Add and Change go round for the next one, while a handed-over invoice
  // returns to bl04_hand_over for the next entry.
  return Step::Number;
}

}  // namespace

void bl04_invoice_loop() {
  // Callers set bl04.mode before calling, since this test and the steps depend on it.
  if (bl04.mode != BL04_MODE_HANDED_OVER) release_header();
  form_frame(kGTake);
  bl04.typed_customer[0] = 0;
  for (auto& k : bl04.keys) k[0] = 0;
  Step step = Step::Number;
  while (step != Step::End) {
    switch (step) {
      case Step::Number:
        step = number_step();
        break;
      case Step::RetypeNumber:
        step = retype_number_step();
        break;
      case Step::OrderRef:
        step = order_ref_step();
        break;
      case Step::Customer:
        step = customer_step();
        break;
      case Step::Pages:
      case Step::LastPage:
        step = pages_step(step == Step::LastPage);
        break;
      case Step::Save:
        step = save_step();
        break;
      case Step::LineMenu:
        step = line_menu_step();
        break;
      default:
        step = Step::End;
        break;
    }
  }
  leave_loop();
}

// ---- the hand-over ----

namespace {

// Reads a big-endian number whatever the machine's byte order: bytes 00 00 01 2C give 1 * 256 + 44
// = 300. The shifts are unsigned so that a high first byte does not overflow a signed int.
std::int32_t be32(const std::uint8_t* b) {
  return static_cast<std::int32_t>((std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                                   (std::uint32_t(b[2]) << 8) | b[3]);
}

// Opens this station's work file: the slot, or -1 when there is none.
int open_work_file() {
  char path[256];
  if (wk_name(path) != 0) return -1;
  int slot = -1;
  if (rec_open(path, 1, &slot) != RC_OK) return -1;
  return slot;
}

// The number of entries: 0 unless record 0 is whole and names Transfer.
std::int32_t handoff_count(int slot) {
  // Record 0 holds the count in bytes 0 to 3 and the writing program's id in bytes 4 to 9. The id
  // test keeps a work file left by another program from being read as a list of invoices, and a
  // negative count is treated as 0.
  std::uint8_t head[BL03_HANDOFF_RECORD] = {};
  if (rec_read(head, 0, BL03_HANDOFF_RECORD, slot) != RC_OK) return 0;
  if (std::memcmp(head + 4, BL03_PROGRAM_ID, 6) != 0) return 0;
  const std::int32_t n = be32(head);
  return n > 0 ? n : 0;
}

enum class Answer { Take, Pass, End };

Answer ask_take(const std::uint8_t* entry) {
  // An entry holds the invoice's record number in bytes 0 to 3 and the order number in the next 8.
  // The order number has no ending zero in the file, so one is added.
  std::memcpy(bl04.handed_order, entry + 4, 8);
  bl04.handed_order[8] = 0;
  pf_sprintf(bl04.take_answer, "Y");
  (void)form_paint(kGTake);
  (void)form_show_group(kGTake, 1);
  int status = 0;
  const int rc = form_enter(kGTake, 1, &status);
  form_frame(kGTake);
  if (rc == RC_BACK || bl04.take_answer[0] == 'Q') return Answer::End;
  // Y is filled in beforehand, and an answer other than N or Q takes the invoice.
  return bl04.take_answer[0] == 'N' ? Answer::Pass : Answer::Take;
}

// The handed-over invoice locked and read; false (passed over) when another
// station holds it or it is no longer on file.
bool take_invoice(std::int32_t recno) {
  // The lock comes before the check that the record is in use. In the other order another station
  // could delete the invoice between the check and the lock.
  const int rc = lock_acquire_record(recno, bh());
  if (rc != RC_OK) {
    char name[16];
    pf_sprintf(name, "KXBL%s01.DAT", ses_company);
    (void)msg_report(kSection, rc, name);
    return false;
  }
  std::int32_t at = recno;
  if (rec_is_free(recno, bh()) != RC_IN_USE || rec_op(REC_GROUP_DATA, &at, bh(), 'g') != RC_OK) {
    (void)lock_release_record(recno, bh());
    // This refusal shows no message, unlike a failed lock: an invoice no longer on file is just
    // passed over.
    return false;
  }
  bl04.header_record = recno;
  bl04.header_locked = true;
  bl_pricing.header_record = recno;
  return true;
}

void edit_handed_over() {
  for (auto& k : bl04.keys) k[0] = 0;
  bl04.new_customer = false;
  if (bl04_read_customer(0) == 1) {
    const int c = oe_ar_slot[AR_FILE_CUSTOMERS];
    (void)dd_get_field(REC_GROUP_DATA, AR_CUST_NUMBER.number, bl04.customer_number, c);
    (void)dd_get_field(REC_GROUP_DATA, AR_CUST_NAME.number, bl04.customer_name, c);
    (void)dd_get_field(REC_GROUP_DATA, AR_CUST_PHONE.number, bl04.customer_phone, c);
  }
  bl_pricing_note_exempt();
  bl04_show_header();
  // Must be set before the loop starts, or the loop would release the invoice that take_invoice
  // has just locked.
  bl04.mode = BL04_MODE_HANDED_OVER;
  bl04_invoice_loop();
  release_header();
}

}  // namespace

void bl04_hand_over() {
  int slot = open_work_file();
  const std::int32_t count = slot >= 0 ? handoff_count(slot) : 0;
  for (std::int32_t n = 1; slot >= 0 && n <= count; ++n) {
    std::uint8_t entry[BL03_HANDOFF_RECORD] = {};
    if (rec_read(entry, n, BL03_HANDOFF_RECORD, slot) != RC_OK) break;
    const std::int32_t recno = be32(entry);
    // A zero record number marks an entry already taken.
    if (recno == 0) continue;
    const Answer a = ask_take(entry);
    if (a == Answer::End) break;
    if (a == Answer::Pass) continue;
    // The entry is cleared on file before the invoice is opened, so a run broken off during
    // editing does not offer it again. If the clearing cannot be written, the hand-over stops
    // without taking the invoice.
    const std::uint8_t zero[BL03_HANDOFF_RECORD] = {};
    if (rec_write(zero, n, BL03_HANDOFF_RECORD, slot) != RC_OK) break;
    (void)rec_close(slot);
    // The work file is closed while the invoice is edited and opened again afterwards. Setting the
    // slot to -1 keeps a closed slot from being used, and if the reopening fails the loop
    // condition ends the hand-over.
    slot = -1;
    if (take_invoice(recno)) edit_handed_over();
    slot = open_work_file();
  }
  // However the loop ended, the work file is then deleted, so entries passed over or not reached
  // are not offered again.
  if (slot >= 0) (void)rec_close(slot);
  (void)wk_delete();
}

// ---- the main menu ----

namespace {

[[noreturn]] void main_menu() {
  // The list is built only once, so the toggle has to change the third caption in place in
  // bl04.sure_item for the menu to show it.
  static const char* items[] = {"", "Add", "Change", bl04.sure_item};
  for (;;) {
    const int choice = menu_select(items, 3, 0);
    if (choice == 3) {
      bl04_toggle_sure();
      continue;
    }
    // Other choices, 0 included, just show the menu again. The loop has no exit of its own, which
    // is why the function is marked as not returning.
    if (choice != 1 && choice != 2) continue;
    if (acc_check(BL_MODULE, ses_company, choice == 1 ? ACC_ADD : ACC_CHANGE) != RC_OK) {
      (void)msg_report(kSection, RC_ACCESS, nullptr);
      continue;
    }
    bl04.mode = choice == 1 ? BL04_MODE_ADD : BL04_MODE_CHANGE;
    bl04_invoice_loop();
  }
}

}  // namespace

void KXBL04() {
  // The hand-over needs the files and bound screen variables that start sets up, and it finishes
  // before the menu first appears.
  start();
  bl04_hand_over();
  main_menu();
}
