// Prepare Orders (KXOE01): order takers add and change order headers, add a
// customer on the spot, and see what a customer owes.
//
// The program opens the order files of the company and the files of the
// linked receivables, billing and inventory companies, then offers Add,
// Change and the Sure switch. An order's cycle: its number (add) or its
// look-up (change), the customer, the header pages, the save. The order's
// header record stays locked from its look-up or addition until the cycle
// leaves it; record 0 of the order-line file is locked only while a number
// is taken and the header written. A saved header goes on to the line menu
// (oe/prepare_orders_lines.cpp), which returns to the header pages or to the
// next order.
#include <cstdint>
#include <cstring>

#include "bl/bl_carrier.h"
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
#include "oe/oe_access.h"
#include "oe/oe_form.h"
#include "oe/oe_prepare.h"
#include "oe/oe_programs.h"
#include "oe/oe_round.h"
#include "oe/prepare_orders.h"

namespace {

constexpr int kProgram = 1;
constexpr int kTaxAreas = 4;
constexpr int kShipToPairs = 11;

// Screen groups of the header.
constexpr int kBackground = 1;
constexpr int kNumberGroup = 2;
constexpr int kBillTo = 7;
constexpr int kShipToNumber = 8;
constexpr int kShipTo = 9;
constexpr int kDates = 10;
constexpr int kTerms = 11;
constexpr int kViewQuestion = 14;
constexpr int kCarrierGroup = 28;
constexpr int kAddQuestion = 38;
constexpr int kShipDate = 53;
constexpr int kSalesperson = 54;
constexpr int kTaxGroup = 57;
constexpr int kClosing = 58;
// Groups blanked when a header add fails.
constexpr int kBlankedOnFailure[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 57, 58};

// The pages of the header in their order; escape on one goes back a page.
enum class Page {
  View,
  BillTo,
  ShipToNumber,
  ShipTo,
  Carrier,
  Dates,
  ShipDate,
  Salesperson,
  Terms,
  TaxAreas,
  Closing,
  Done
};

// Where an order's cycle goes next.
enum class Step { Number, Customer, Pages, FirstPage, Save, Lines, End };

struct PrepareOrders {
  char sure_item[16] = "";
  char carrier_range[8] = "";
  std::int16_t tax_code = 0;  // group 57 var 1
  char view_answer[2] = "N";
  char add_answer[2] = "N";
  bool added = false;             // the order in hand was added in this cycle
  bool drop_ship_notice = false;  // 208 to tell on the line screen
  // remembered when the header pages start
  std::uint8_t areas[kTaxAreas] = {};
  bool exempt_before = false;
  std::int32_t ship_date_before = 0;
  char drop_ship_before = 'N';
  OeNumberTaken taken{};
  int tax_area = 1;  // the area group 57 enters
};

PrepareOrders p;

int header_slot() { return oe_slot[OE_FILE_ORDER_HEADERS]; }
int line_slot() { return oe_slot[OE_FILE_ORDER_LINES]; }

// ---- start ----

void open_order_files() {
  static const int kFiles[] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
  FileListEntry list[std::size(kFiles) + 1] = {};
  for (std::size_t i = 0; i < std::size(kFiles); ++i)
    list[i] = {static_cast<std::int16_t>(kFiles[i]), DD_SHARED, &oe_slot[kFiles[i]]};
  list[std::size(kFiles)] = {0, 0, nullptr};
  (void)dd_open_files(OE_MODULE, ses_company, list);
}

// Opens the files of a linked module into its slot table.
void open_linked(const char* module, const char* company, const int* files, std::size_t n,
                 OpenMode mode, int* table) {
  FileListEntry list[16] = {};
  for (std::size_t i = 0; i < n; ++i)
    list[i] = {static_cast<std::int16_t>(files[i]), mode, &table[files[i]]};
  list[n] = {0, 0, nullptr};
  (void)dd_open_files(module, company, list);
}

// Whether a link field names a linked company whose code may name files.
bool linked(FieldRef field, char (&code)[3]) {
  return oe_linked_company(field, line_slot(), code) && ses_company_code_valid(code);
}

void load_control() {
  std::int32_t zero = 0;
  (void)rec_op(OE_GROUP_CONTROL, &zero, line_slot(), 'G');
  oe_prep.ar_linked = linked(OE_CTL_AR_COMPANY, oe_prep.ar_company);
  oe_prep.bl_linked = linked(OE_CTL_BL_COMPANY, oe_prep.bl_company);
  oe_prep.in_linked = linked(OE_CTL_IN_COMPANY, oe_prep.in_company);
  oe_prep.po_linked = linked(OE_CTL_PO_COMPANY, oe_prep.po_company);
  char freight[2] = "N";
  const OeFieldLoad fields[] = {
      {58, freight, &oe_slot[2]},
      {109, &oe_prep.default_warehouse, &oe_slot[2]},
      {110, &oe_prep.ship_days, &oe_slot[2]},
      {117, oe_prep.ni_item, &oe_slot[2]},
      {118, oe_prep.ni_description, &oe_slot[2]},
      {119, &oe_prep.ni_account, &oe_slot[2]},
      {120, oe_prep.ni_tax_flag, &oe_slot[2]},
      {133, oe_prep.cost_edit, &oe_slot[2]},
      {181, oe_prep.cost_on_lines, &oe_slot[2]},
  };
  (void)oe_load_fields(fields, -static_cast<int>(std::size(fields)));
  oe_prep.freight_taxable = freight[0];
  (void)oe_load_decimals(line_slot());
  form_set_decimals(oe_decimals);
}

void open_linked_files() {
  if (oe_prep.bl_linked) {
    static const int kFiles[] = {BL_FILE_CARRIERS};
    int table[OE_SLOT_TABLE];
    for (int& s : table) s = -1;
    open_linked(BL_MODULE, oe_prep.bl_company, kFiles, 1, DD_SHARED, table);
    oe01.carriers.slot = table[BL_FILE_CARRIERS];
  }
  if (oe_prep.in_linked) {
    static const int kFiles[] = {1, 3, 4, 6, 11, 13};
    open_linked(IN_MODULE, oe_prep.in_company, kFiles, std::size(kFiles), DD_SHARED, oe_in_slot);
  }
  if (oe_prep.ar_linked) {
    static const int kFiles[] = {1, 2, 3, 4, 5, 9, 11, 12, 15};
    open_linked(AR_MODULE, oe_prep.ar_company, kFiles, std::size(kFiles), DD_LOOKUP, oe_ar_slot);
  }
}

void load_linked_values() {
  oe_prep.carriers = CarrierControl{};
  oe_prep.carriers.count = 255;
  if (oe_prep.bl_linked && oe01.carriers.slot >= 0)
    (void)bl_carrier_get_control(oe01.carriers.slot, &oe_prep.carriers);
  oe01.carriers.control = oe_prep.carriers;
  if (oe_prep.in_linked && oe_in_slot[IN_FILE_ITEMS] >= 0) {
    std::int32_t zero = 0;
    const int items = oe_in_slot[IN_FILE_ITEMS];
    if (rec_op(OE_GROUP_CONTROL, &zero, items, 'G') == RC_OK) {
      (void)dd_get_field(1, IN_CTL_USE_COMMITMENTS.number, &oe_prep.in_commitments, items);
      (void)dd_get_field(1, IN_CTL_USE_WAREHOUSES.number, &oe_prep.in_warehouses, items);
    }
  }
  oe_prep.highest_salesperson = 0;
  if (oe_prep.ar_linked && oe_ar_slot[AR_FILE_SALESPERSONS] >= 0) {
    RecordFileHeader h{};
    if (rec_read_header(&h, oe_ar_slot[AR_FILE_SALESPERSONS]) == RC_OK)
      oe_prep.highest_salesperson = h.capacity;
  }
  oe_prep.today = date_to_day(ses_work_date_text);
}

void bind_variables() {
  pf_sprintf(p.carrier_range, "%ld)", static_cast<long>(oe_prep.carriers.count));
  (void)form_bind_var('S', kBackground, 1, p.carrier_range);
  (void)form_bind_var('S', kTaxGroup, 1, &p.tax_code);
  (void)form_bind_var('S', kViewQuestion, 1, p.view_answer);
  (void)form_bind_var('S', kAddQuestion, 1, p.add_answer);
  oe_bind_line_variables();
  oe_bind_totals_variables();
}

void paint_header_screen() {
  form_frame(0);
  (void)form_paint(kBackground);
  (void)form_show_group(kBackground, 1);
}

void start() {
  pf_sprintf(ses_title, "Prepare Orders");
  pf_sprintf(ses_module_code, "%s", OE_MODULE);
  pf_sprintf(ses_version, "03.02");
  ses_program_number = kProgram;
  (void)pgm_startup();
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(kBackground);
  oe_clear_slots();
  oe_lookup_reset();
  oe_prep = OePrepState{};
  open_order_files();
  load_control();
  open_linked_files();
  load_linked_values();
  bind_variables();
  (void)form_show_group(kBackground, 1);
}

// ---- the order menu ----

void toggle_sure() {
  oe01.sure = oe01.sure == 'Y' ? 'N' : 'Y';
  pf_sprintf(p.sure_item, "%s", oe01.sure == 'Y' ? "Turn Sure Off" : "Turn Sure On");
}

bool sure_on() { return oe01.sure == 'Y'; }

// ---- header values ----

char header_char(FieldRef f) {
  char v[2] = " ";
  (void)oe_get_header_field(f.number, v);
  return v[0];
}

void put_header_char(FieldRef f, char c) {
  const char v[2] = {c, 0};
  (void)oe_put_header_field(f.number, v);
}

std::uint8_t header_byte(int field) {
  std::uint8_t v = 0;
  (void)oe_get_header_field(field, &v);
  return v;
}

std::int32_t header_long(FieldRef f) {
  std::int32_t v = 0;
  (void)oe_get_header_field(f.number, &v);
  return v;
}

bool header_exempt() {
  char v[32] = "";
  (void)oe_get_header_field(OE_HDR_TAX_EXEMPT.number, v);
  for (const char* c = v; *c != 0; ++c)
    if (*c != ' ') return true;
  return false;
}

// The defaults of a new order in a cleared header buffer.
void new_order_defaults() {
  (void)dd_clear_group(OE_GROUP_DATA, header_slot());
  (void)oe_put_header_field(OE_HDR_ORDER_NUMBER.number, AUTO_NUMBER_TEXT);
  const std::int32_t today = oe_prep.today;
  const std::int32_t ship = today + oe_prep.ship_days;
  (void)oe_put_header_field(OE_HDR_ORDER_DATE.number, &today);
  (void)oe_put_header_field(OE_HDR_SHIP_DATE.number, &ship);
  for (FieldRef f : {OE_HDR_SHIP_COMPLETE, OE_HDR_RESALE, OE_HDR_DROP_SHIP, OE_HDR_PRINT_FLAG,
                     OE_HDR_COD, OE_HDR_EXTRA_CHARGE, OE_HDR_INSURED})
    put_header_char(f, 'N');
  oe_prep.order_rec = 0;
  oe_prep.new_customer = false;
  oe_prep.credit_limit = 0;
  oe_prep.exposure = 0;
}

// The header fields of a customer added on the spot.
void new_customer_defaults(const char* number) {
  oe_prep.new_customer = true;
  (void)dd_clear_group(OE_GROUP_DATA, oe_ar_slot[AR_FILE_CUSTOMERS]);
  (void)oe_put_header_field(OE_HDR_CUSTOMER_NUMBER.number, number);
  for (int f : {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 108, 26, 107, 22})
    (void)oe_put_header_field(f, "");
  const std::uint8_t zero_byte = 0;
  for (int f : {49, 23, 25, 30, 31, 32, 33}) (void)oe_put_header_field(f, &zero_byte);
  const double zero = 0;
  (void)oe_put_header_field(OE_HDR_DISCOUNT_PCT.number, &zero);
  const std::int16_t zero_int = 0;
  for (int f : {40, 41, 24}) (void)oe_put_header_field(f, &zero_int);
  put_header_char(OE_HDR_COD, 'N');
  oe_prep.credit_limit = 0;
  oe_prep.exposure = 0;
  (void)form_blank_group(kBillTo, 1);
  oe_show_header_pages();
}

// ---- asking the order and the customer ----

// Asks a Y/N question of its own group (default "N"): true for Y, false for
// N; 45 in *rc on escape.
bool ask_yes_no(int group, char (&answer)[2], int* rc) {
  pf_sprintf(answer, "N");
  (void)form_paint(group);
  (void)form_show_group(group, 1);
  oe_page_status = 0;
  *rc = form_enter(group, 1, &oe_page_status);
  form_frame(group);
  return *rc == RC_OK && answer[0] == 'Y';
}

// Add mode: the order number in group 2, refused while another order holds it.
int enter_order_number() {
  for (;;) {
    oe_page_status = 0;
    if (form_enter(kNumberGroup, 1, &oe_page_status) == RC_BACK) return RC_BACK;
    char number[OE_ORDER_NUMBER_LEN + 1] = {};
    (void)oe_get_header_field(OE_HDR_ORDER_NUMBER.number, number);
    if (std::strncmp(number, AUTO_NUMBER_TEXT, OE_ORDER_NUMBER_LEN) == 0 ||
        !oe_order_number_on_file(number, oe_prep.order_rec))
      return RC_OK;
    (void)msg_report(0, OE_MSG_NUMBER_ON_FILE, nullptr);
  }
}

// A customer found: its fields into the header, the customer loaded, C.O.D.
// for a cash-only customer.
int take_customer() {
  const int customers = oe_ar_slot[AR_FILE_CUSTOMERS];
  (void)oe_copy_fields(OE_COPY_CUSTOMER_TO_HEADER, 28, customers, header_slot());
  const int rc = oe_load_customer();
  if (rc != RC_OK) return rc;
  std::uint8_t cash_only = 0;
  (void)dd_get_field(OE_GROUP_DATA, AR_CUST_CASH_ONLY.number, &cash_only, customers);
  put_header_char(OE_HDR_COD, cash_only != 0 ? 'Y' : 'N');
  if (cash_only != 0) (void)msg_report(0, OE_MSG_CASH_ONLY, nullptr);
  (void)form_show_group(kClosing, 1);
  return RC_OK;
}

// The customer look-up of add mode, with the quick addition: 0 with a
// customer in the header, 45 on escape.
int ask_customer() {
  for (;;) {
    OeLookResult found{};
    if (oe_lookup(OE_LOOK_CUSTOMER, &found) == RC_BACK) return RC_BACK;
    if (!found.not_on_file) {
      if (take_customer() == RC_OK) return RC_OK;
      continue;
    }
    int rc = RC_OK;
    if (!ask_yes_no(kAddQuestion, p.add_answer, &rc)) continue;
    if (acc_check(AR_MODULE, oe_prep.ar_company, ACC_ADD) != RC_OK) {
      (void)msg_report(0, RC_ACCESS, nullptr);
      continue;
    }
    new_customer_defaults(found.typed);
    return RC_OK;
  }
}

void release_order() {
  if (oe_prep.order_rec > 0) (void)lock_release_record(oe_prep.order_rec, header_slot());
  oe_prep.order_rec = 0;
}

// Change mode: an order found (and locked) with its customer: 0, 45 on escape.
int ask_order() {
  for (;;) {
    OeLookResult found{};
    if (oe_lookup(OE_LOOK_ORDER, &found) == RC_BACK) return RC_BACK;
    if (found.recno <= 0) continue;
    oe_prep.order_rec = found.recno;
    oe_prep.new_customer = false;
    if (oe_load_customer() == RC_OK) return RC_OK;
    release_order();
  }
}

// ---- the header pages ----

void remember_header() {
  for (int a = 0; a < kTaxAreas; ++a) p.areas[a] = header_byte(OE_HDR_TAX_AREA1.number + a);
  p.exempt_before = header_exempt();
  p.ship_date_before = header_long(OE_HDR_SHIP_DATE);
  p.drop_ship_before = header_char(OE_HDR_DROP_SHIP);
}

bool taxes_changed() {
  for (int a = 0; a < kTaxAreas; ++a)
    if (p.areas[a] != header_byte(OE_HDR_TAX_AREA1.number + a)) return true;
  return p.exempt_before != header_exempt();
}

// Group 14: the account view on request. 45 on escape.
int view_page() {
  if (oe_prep.new_customer) return RC_OK;
  int rc = RC_OK;
  if (ask_yes_no(kViewQuestion, p.view_answer, &rc)) {
    (void)oe_account_view();
    paint_header_screen();
    oe_show_header_pages();
  }
  return rc == RC_BACK ? RC_BACK : RC_OK;
}

void bill_to_as_ship_to() {
  static const FieldCopy kBillToShip[] = {{7, 13}, {8, 14}, {9, 15}, {10, 16}, {11, 17}, {12, 108}};
  (void)oe_copy_fields(kBillToShip, 6, header_slot(), header_slot());
}

// Group 8: the ship-to number must be one of the customer's; a changed number
// brings its address (or the bill-to address and the customer's taxes).
int ship_to_number_page() {
  const std::uint8_t before = header_byte(OE_HDR_SHIP_TO_NUMBER.number);
  for (;;) {
    if (oe_enter_page(-kShipToNumber) == RC_BACK) return RC_BACK;
    const std::uint8_t number = header_byte(OE_HDR_SHIP_TO_NUMBER.number);
    if (oe_prep.new_customer && number == 0) {
      bill_to_as_ship_to();
      (void)form_show_group(kShipTo, 1);
    }
    const std::int32_t ship_to = oe_find_ship_to(number);
    if (number != 0 && ship_to == 0) {
      (void)msg_report(0, RC_INVALID, nullptr);
      oe_page_status = 0;
      continue;
    }
    if (number == before) return RC_OK;
    if (number != 0) {
      (void)oe_copy_fields(OE_COPY_SHIP_TO_TO_HEADER, kShipToPairs, oe_ar_slot[AR_FILE_SHIP_TO],
                           header_slot());
    } else {
      static const FieldCopy kCustomerTaxes[] = {{40, 30}, {41, 31}, {42, 32},
                                                 {43, 33}, {44, 26}, {58, 23}};
      bill_to_as_ship_to();
      (void)oe_copy_fields(kCustomerTaxes, 6, oe_ar_slot[AR_FILE_CUSTOMERS], header_slot());
    }
    oe_show_header_pages();
    return RC_OK;
  }
}

void carrier_from_zip() {
  if (oe_carrier_from_zip(oe_prep.carriers, oe_prep.bl_linked, header_slot()))
    (void)form_show_group(kCarrierGroup, 1);
}

int ship_to_page() {
  if (oe_enter_page(kShipTo) == RC_BACK) return RC_BACK;
  carrier_from_zip();
  return RC_OK;
}

// Group 28: 255 takes the carrier of the ship-to ZIP code; with billing
// linked a carrier must be one in use of the carrier file (0 always passes).
int carrier_page() {
  for (;;) {
    if (oe_enter_page(-kCarrierGroup) == RC_BACK) return RC_BACK;
    std::uint8_t carrier = header_byte(OE_HDR_CARRIER.number);
    if (carrier == 255) {
      carrier = 0;
      (void)oe_put_header_field(OE_HDR_CARRIER.number, &carrier);
      carrier_from_zip();
      (void)form_show_group(kCarrierGroup, 1);
      carrier = header_byte(OE_HDR_CARRIER.number);
    }
    if (!oe_prep.bl_linked || carrier == 0) return RC_OK;
    if (carrier <= oe_prep.carriers.count && rec_is_free(carrier, oe01.carriers.slot) == RC_IN_USE)
      return RC_OK;
    (void)msg_report(0, RC_KEY_NOT_FOUND, nullptr);
    oe_page_status = 0;
  }
}

// Group 10: a changed order date moves the ship date with it.
int dates_page() {
  const std::int32_t before = header_long(OE_HDR_ORDER_DATE);
  if (oe_enter_page(kDates) == RC_BACK) return RC_BACK;
  const std::int32_t order_date = header_long(OE_HDR_ORDER_DATE);
  if (order_date != before) {
    const std::int32_t ship = order_date + oe_prep.ship_days;
    (void)oe_put_header_field(OE_HDR_SHIP_DATE.number, &ship);
    (void)form_show_group(kShipDate, 1);
  }
  return RC_OK;
}

int salesperson_page() {
  for (;;) {
    if (oe_enter_page(kSalesperson) == RC_BACK) return RC_BACK;
    std::int16_t sp = 0;
    (void)oe_get_header_field(OE_HDR_SALESPERSON.number, &sp);
    if (sp >= 0 && sp <= oe_prep.highest_salesperson) return RC_OK;
    (void)msg_report(0, RC_INVALID, nullptr);
    oe_page_status = -2;
  }
}

// Group 57 at each tax area; escape on area 1 goes back to group 11.
int tax_areas_page(bool from_end) {
  int area = from_end ? kTaxAreas : 1;
  const int taxes = oe_ar_slot[AR_FILE_TAX_CODES];
  while (area <= kTaxAreas) {
    const int field = OE_HDR_TAX_AREA1.number + area - 1;
    p.tax_code = header_byte(field);
    (void)form_show_group(kTaxGroup, area);
    int status = 0;
    if (form_enter(kTaxGroup, area, &status) == RC_BACK) {
      if (area == 1) return RC_BACK;
      --area;
      continue;
    }
    const int code = p.tax_code;
    if (code != 0 &&
        (code < 0 || code > 255 || taxes < 0 || rec_is_free(code, taxes) != RC_IN_USE)) {
      (void)msg_report(0, OE_MSG_TAX_CODE_MISSING, "");
      continue;
    }
    const auto b = static_cast<std::uint8_t>(code);
    (void)oe_put_header_field(field, &b);
    ++area;
  }
  return RC_OK;
}

int closing_page() {
  for (;;) {
    if (oe_enter_page(kClosing) == RC_BACK) return RC_BACK;
    if (!sure_on() || msg_are_you_sure() == 1) return RC_OK;
    oe_page_status = -2;
  }
}

int enter_page(Page page, bool back) {
  switch (page) {
    case Page::View:
      return view_page();
    case Page::BillTo:
      return oe_enter_page(kBillTo);
    case Page::ShipToNumber:
      return ship_to_number_page();
    case Page::ShipTo:
      return ship_to_page();
    case Page::Carrier:
      return carrier_page();
    case Page::Dates:
      return dates_page();
    case Page::ShipDate:
      return oe_enter_page(-kShipDate);
    case Page::Salesperson:
      return salesperson_page();
    case Page::Terms:
      return oe_enter_page(kTerms);
    case Page::TaxAreas:
      return tax_areas_page(back);
    case Page::Closing:
      return closing_page();
    default:
      return RC_OK;
  }
}

// The header pages from group 14 (or group 7): 0 when the closing page was
// accepted, 45 when the user backed out of the first page.
int header_pages(Page first) {
  remember_header();
  int page = static_cast<int>(first);
  bool back = false;
  oe_page_status = 0;
  while (page < static_cast<int>(Page::Done)) {
    const int rc = enter_page(static_cast<Page>(page), back);
    if (rc == RC_BACK) {
      back = true;
      if (page == static_cast<int>(first) ||
          (page == static_cast<int>(Page::BillTo) && oe_prep.new_customer))
        return RC_BACK;
      --page;
      if (page == static_cast<int>(Page::View)) oe_page_status = 0;
      continue;
    }
    back = false;
    oe_page_status = 0;
    ++page;
  }
  return RC_OK;
}

// ---- saving ----

// Every line of the order, deleted ones too, gets the new ship date.
void ship_date_to_lines(std::int32_t ship_date) {
  std::int32_t recno = header_long(OE_HDR_FIRST_LINE);
  for (int n = 0; recno > 0 && n < 100000; ++n) {
    if (oe_put_field_locked(recno, line_slot(), OE_LINE_SHIP_DATE.number, &ship_date) != RC_OK)
      return;
    if (oe_get_line_field(OE_LINE_NEXT.number, &recno) != RC_OK) return;
  }
}

enum class Saved { Ok, NumberAgain, NewOrder, CycleEnds };

// What the save has to tell once record 0 of the order-line file is free
// again (no message is shown while another station waits for that lock).
struct SaveNotice {
  int number = 0;
  char text[16] = "";
};

// The new customer written before the order: false (the cycle ends) when the
// customer file is full or the addition failed.
bool add_new_customer(SaveNotice* notice) {
  const int customers = oe_ar_slot[AR_FILE_CUSTOMERS];
  const int numbers = oe_ar_slot[AR_IDX_CUSTOMER_NUMBER];
  const FieldCopy* pairs = OE_COPY_HEADER_TO_CUSTOMER;
  const int n = static_cast<int>(std::size(OE_COPY_HEADER_TO_CUSTOMER));
  if (oe_add_customer(0, header_slot(), pairs, n, customers, numbers) == 1) {
    notice->number = RC_FULL;
    pf_sprintf(notice->text, "KXAR%s01.DAT", oe_prep.ar_company);
    return false;
  }
  if (oe_add_customer(1, header_slot(), pairs, n, customers, numbers) != RC_OK) return false;
  oe_prep.new_customer = false;
  return true;
}

// Writes the header: an existing order put, a new one added (and locked).
Saved write_header(SaveNotice* notice) {
  if (oe_prep.order_rec > 0) {
    std::int32_t recno = oe_prep.order_rec;
    if (oe_put_record(&recno, header_slot()) != RC_OK) return Saved::CycleEnds;
    if (header_char(OE_HDR_DROP_SHIP) != p.drop_ship_before && header_long(OE_HDR_FIRST_LINE) != 0)
      notice->number = OE_MSG_DROP_SHIP_CHANGED;
    const std::int32_t ship = header_long(OE_HDR_SHIP_DATE);
    if (ship != p.ship_date_before) ship_date_to_lines(ship);
    return Saved::Ok;
  }
  std::int32_t recno = 0;
  if (rec_op(OE_GROUP_DATA, &recno, header_slot(), 'A') != RC_OK) {
    (void)oe_give_back_number(p.taken);
    return Saved::NewOrder;
  }
  oe_prep.order_rec = recno;
  p.added = true;
  (void)lock_acquire_record_wait(recno, header_slot());
  return Saved::Ok;
}

// Steps 3 and 4 of the save: the number, a new customer, the header written
// under record 0 of the order-line file; then the taxes when the tax areas or
// the exemption changed.
Saved save_header() {
  oe_prep.exempt = header_exempt();
  int rc = lock_acquire_record_wait(0, line_slot());
  if (rc != RC_OK) {
    (void)msg_report(0, rc, rec_file_name(line_slot()));
    return Saved::CycleEnds;
  }
  SaveNotice notice;
  rc = oe_assign_order_number(&p.taken);
  Saved out = Saved::Ok;
  if (rc == OE_MSG_NUMBER_ON_FILE) {
    notice.number = rc;
    out = Saved::NumberAgain;
  } else if (rc != RC_OK) {
    notice.number = rc;
    pf_sprintf(notice.text, "%s", rec_file_name(line_slot()));
    out = Saved::CycleEnds;
  } else if (oe_prep.new_customer && !add_new_customer(&notice)) {
    out = Saved::CycleEnds;
  } else {
    out = write_header(&notice);
  }
  (void)lock_release_record(0, line_slot());
  // 208 is told on the line screen, which the line menu paints next.
  if (notice.number == OE_MSG_DROP_SHIP_CHANGED && out == Saved::Ok)
    p.drop_ship_notice = true;
  else if (notice.number != 0)
    (void)msg_report(0, notice.number, notice.text[0] ? notice.text : nullptr);
  if (out != Saved::Ok) return out;
  std::int32_t recno = oe_prep.order_rec;
  (void)oe_get_record(&recno, header_slot());
  if (taxes_changed()) {
    (void)oe_recompute_taxes();
    (void)oe_put_record(&recno, header_slot());
    (void)oe_get_record(&recno, header_slot());
  }
  return Saved::Ok;
}

void blank_after_failure() {
  for (int g : kBlankedOnFailure) {
    if (g == kTaxGroup) {
      for (int a = 1; a <= kTaxAreas; ++a) (void)form_blank_group(g, a);
    } else if (form_find_entry(g, FK_FIELD) != nullptr) {
      (void)form_blank_group(g, 1);
    }
  }
}

// ---- the order cycle ----

// The line menu of the order in hand: Quit leaves the order and asks the
// next; "Edit 1st. Page" shows the header pages again with the customer
// loaded again (its ship-to kept).
Step line_menu() {
  const bool added = p.added;
  p.added = false;
  oe_paint_line_screen();
  if (p.drop_ship_notice) (void)msg_report(0, OE_MSG_DROP_SHIP_CHANGED, nullptr);
  p.drop_ship_notice = false;
  if (oe_line_menu(added) == RC_OK) {
    release_order();
    return Step::Number;
  }
  paint_header_screen();
  const int mode = oe_prep.mode;
  oe_prep.mode = OE_MODE_CHANGE;
  (void)oe_load_customer();
  oe_prep.mode = mode;
  oe_show_header_pages();
  return Step::FirstPage;
}

// One order after another until the user escapes from the first question.
void order_cycle(int mode) {
  oe_prep.mode = mode;
  Step step = Step::Number;
  while (step != Step::End) {
    switch (step) {
      case Step::Number:
        if (mode == OE_MODE_CHANGE) {
          step = ask_order() == RC_BACK ? Step::End : Step::Pages;
          break;
        }
        new_order_defaults();
        oe_show_header_pages();
        (void)form_blank_group(3, 1);
        step = enter_order_number() == RC_BACK ? Step::End : Step::Customer;
        break;
      case Step::Customer:
        step = ask_customer() == RC_BACK ? Step::Number : Step::Pages;
        break;
      case Step::Pages:
        if (header_pages(Page::View) == RC_BACK) {
          if (mode == OE_MODE_CHANGE) release_order();
          step = mode == OE_MODE_CHANGE ? Step::Number : Step::Customer;
          break;
        }
        step = Step::Save;
        break;
      case Step::Save:
        switch (save_header()) {
          case Saved::Ok:
            step = Step::Lines;
            break;
          case Saved::NumberAgain:
            step = enter_order_number() == RC_BACK ? Step::End : Step::Save;
            break;
          case Saved::NewOrder:
            blank_after_failure();
            step = Step::Number;
            break;
          default:
            release_order();
            step = Step::End;
            break;
        }
        break;
      case Step::Lines:
        step = line_menu();
        break;
      case Step::FirstPage:
        // "Edit 1st. Page": back to the line menu through the save.
        (void)header_pages(Page::BillTo);
        step = Step::Save;
        break;
      default:
        step = Step::End;
        break;
    }
  }
  paint_header_screen();
}

[[noreturn]] void order_menu() {
  static const char* items[] = {"", "Add", "Change", p.sure_item};
  oe01.sure = 'N';
  toggle_sure();
  if (!oe_prep.ar_linked) (void)msg_report(0, OE_MSG_AR_NOT_LINKED, nullptr);
  for (;;) {
    const int choice = menu_select(items, 3, 0);
    if (!oe_prep.ar_linked) {
      (void)msg_report(0, OE_MSG_AR_NOT_LINKED, nullptr);
      continue;
    }
    if (choice == 3) {
      toggle_sure();
      continue;
    }
    if (choice != 1 && choice != 2) continue;
    const int op = choice == 1 ? ACC_ADD : ACC_CHANGE;
    if (acc_check(OE_MODULE, ses_company, op) != RC_OK) {
      (void)msg_report(0, RC_ACCESS, nullptr);
      continue;
    }
    order_cycle(choice == 1 ? OE_MODE_ADD : OE_MODE_CHANGE);
  }
}

}  // namespace

Oe01Shared oe01;

void KXOE01() {
  start();
  order_menu();
}
