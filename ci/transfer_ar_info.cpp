// KXCI05 "Transfer AR Info. To CI": copies the customers of a receivables
// company into the customer-information records of this company, through a
// map that names for each of the 18 positions the receivables field that
// feeds it (field 24 of the caption records, file 5).
//
// Screens (program 5 of KXCISCFM.DAT), rows 3-20 for positions 1-18: group 1
// the captions, group 2 variable 1 the map entry, group 3 variable 1 the
// caption of its receivables field; group 8 variables 1 and 2 a page of the
// receivables fields (7 rows); group 4 variable 1 the receivables company,
// group 5 variable 1 its name, group 6 variables 1-3 the add flag and the
// first and last customer number; group 9 the notice shown while a run
// writes.
//
// Files: KXCI 1-5 exclusive for the whole program (no other station works on
// the records meanwhile); for one run the receivables company's file
// "%sKXAR%sDS.DAT" (read and closed at once) and its files 1 and 2 for
// look-ups, closed after the run on every way out. No record locks: the
// receivables records are only read.
//
// Writes: file 1 ('A' for a customer without a record when the add flag is
// 'A', else 'P'); file 5 field 24 of records 1-18 (the map, when edited).
#include <cstdint>
#include <cstring>

#include "ci/ci_programs.h"
#include "ci/ci_records.h"
#include "lib/acc.h"
#include "lib/buf.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_linked.h"

namespace {

constexpr int kPositions = CI_POSITIONS;
constexpr int kArEntries = 29;  // 0 no transfer, 1..28
constexpr int kListRows = 7;
constexpr int kNumberLen = 6;
constexpr int kArKey = 10;
constexpr int kText = 64;
constexpr double kIntLimit = 32767.0;

// Screen groups.
constexpr int kCaptions = 1;
constexpr int kMapEntry = 2;
constexpr int kMapCaption = 3;
constexpr int kCompany = 4;
constexpr int kCompanyName = 5;
constexpr int kRange = 6;
constexpr int kFieldList = 8;
constexpr int kNotice = 9;

constexpr int kEdit = 1;
constexpr int kTransfer = 2;

// The receivables customer fields a position may take, by map entry.
struct ArField {
  int field;
  const char* caption;
  char type;
};
const ArField kArFields[kArEntries] = {
    {0, "No Transfer", 0},
    {AR_CUST_NUMBER.number, "Customer Number", 'T'},
    {AR_CUST_NAME.number, "Customer Name  ", 'T'},
    {AR_CUST_ADDR1.number, "Address 1", 'T'},
    {AR_CUST_ADDR2.number, "Address 2", 'T'},
    {AR_CUST_ADDR3.number, "Address 3", 'T'},
    {AR_CUST_ZIP.number, "Zip Code", 'T'},
    {AR_CUST_CONTACT.number, "Key Contact", 'T'},
    {AR_CUST_PHONE.number, "Telephone", 'T'},
    {AR_CUST_CATEGORY.number, "Category Code", 'T'},
    {AR_CUST_CREDIT_LIMIT.number, "Credit Limit", 'D'},
    {AR_CUST_COST_CURRENT.number, "Current Costs", 'D'},
    {AR_CUST_COST_ACCUM.number, "Accum. Costs", 'D'},
    {AR_CUST_SALES_CURRENT.number, "Current Sales", 'D'},
    {AR_CUST_SALES_ACCUM.number, "Accum. Sales", 'D'},
    {AR_CUST_CHARGES_CURRENT.number, "Current Other", 'D'},
    {AR_CUST_CHARGES_ACCUM.number, "Accum. Other", 'D'},
    {AR_CUST_DISCOUNTS_CURRENT.number, "Current Discs.", 'D'},
    {AR_CUST_DISCOUNTS_ACCUM.number, "Accum. Discs.", 'D'},
    {AR_CUST_PAYMENTS_CURRENT.number, "Current Pymts", 'D'},
    {AR_CUST_PAYMENTS_ACCUM.number, "Accum. Pymts", 'D'},
    {AR_CUST_RESALE_CURRENT.number, "Current Resale", 'D'},
    {AR_CUST_RESALE_ACCUM.number, "Accum. Resale", 'D'},
    {AR_CUST_LAST_INVOICE_DATE.number, "Last Act. Date", 'J'},
    {AR_CUST_SALESPERSON.number, "Salesperson No.", 'I'},
    {AR_CUST_BALANCE.number, "Current Balance", 'D'},
    {AR_CUST_TAX_EXEMPT.number, "Tax Exempt No.", 'T'},
    {AR_CUST_PRICE_CLASS.number, "Pricing Class", 'Y'},
    {AR_CUST_TERMS.number, "Terms", 'T'},
};

// The customer-information field and type of each position (entry 0 empty).
struct CiField {
  int field;
  char type;
};
const CiField kCiFields[kPositions + 1] = {{0, 0},    {5, 'T'},  {6, 'T'},  {7, 'T'},  {8, 'T'},
                                           {9, 'T'},  {10, 'T'}, {11, 'T'}, {12, 'T'}, {13, 'T'},
                                           {14, 'I'}, {15, 'I'}, {16, 'I'}, {17, 'I'}, {18, 'D'},
                                           {19, 'T'}, {20, 'T'}, {21, 'T'}, {22, 'J'}};

// A value read from one record, as its type holds it.
struct Value {
  double d = 0;
  std::int16_t i = 0;
  std::int32_t j = 0;
  std::uint8_t y = 0;
  char t[kText] = {};
};

struct Transfer {
  int records = -1;  // file 1 and its key areas
  int by_number = -1;
  int by_name = -1;
  int sequence = -1;
  int captions = -1;  // file 5
  std::int16_t map[kPositions + 1] = {};
  int page = 0;
  alignas(8) char entry[8] = {};
  alignas(8) char ar_caption[kText] = {};
  alignas(8) char list_number[8] = {};
  alignas(8) char list_caption[kText] = {};
  alignas(8) char company[8] = {};
  alignas(8) char company_name[kText] = {};
  alignas(8) char add_flag[4] = {};
  alignas(8) char first[kNumberLen + 2] = {};
  alignas(8) char last[kNumberLen + 2] = {};
  std::uint8_t company_record[SES_COMPANY_RECORD_SIZE] = {};
  int ar_customers = -1;
  int ar_index = -1;
  std::uint8_t cost_decimals = 2;
  std::uint8_t amount_decimals = 2;
};

// --- the map -------------------------------------------------------------

void show_map_row(Transfer& st, int n) {
  int e = st.map[n];
  if (e < 0 || e >= kArEntries) e = 0;
  pf_sprintf(st.entry, "%-3d", e);
  pf_sprintf(st.ar_caption, "%s", kArFields[e].caption);
  (void)form_show_group(kMapEntry, n);
  (void)form_show_group(kMapCaption, n);
}

void ci05_show_map(Transfer& st) {
  for (int n = 1; n <= kPositions; ++n) {
    if (st.map[n] < 0 || st.map[n] >= kArEntries) st.map[n] = 0;
    show_map_row(st, n);
  }
}

void ci05_load_map(Transfer& st) {
  st.map[1] = 1;
  for (std::int32_t n = 1; n <= kPositions; ++n) {
    if (rec_op(REC_GROUP_DATA, &n, st.captions, 'G') != RC_OK) continue;
    std::int16_t e = 0;
    if (n > 1 && dd_get_field(REC_GROUP_DATA, CI_DESC_AR_SOURCE, &e, st.captions) == RC_OK)
      st.map[n] = e;
    (void)form_show_group(kCaptions, n);
  }
}

// The frame, the form and the map as the file holds it.
void repaint(Transfer& st) {
  form_frame(0);
  (void)form_paint(kCaptions);
  ci05_load_map(st);
  ci05_show_map(st);
}

// The next page of the receivables fields (pages 0-3 in turn).
void ci05_show_ar_fields(Transfer& st) {
  for (int row = 1; row <= kListRows; ++row) {
    const int e = st.page * kListRows + row;
    if (e >= kArEntries) {
      (void)form_blank_group(kFieldList, row);
      continue;
    }
    pf_sprintf(st.list_number, "%2d", e);
    pf_sprintf(st.list_caption, "%s", kArFields[e].caption);
    (void)form_show_group(kFieldList, row);
  }
  st.page = (st.page + 1) % 4;
}

void store_map(Transfer& st) {
  for (std::int32_t n = 1; n <= kPositions; ++n) {
    if (rec_op(REC_GROUP_DATA, &n, st.captions, 'G') != RC_OK) continue;
    if (dd_put_field(REC_GROUP_DATA, CI_DESC_AR_SOURCE, &st.map[n], st.captions) != RC_OK) continue;
    (void)rec_op(REC_GROUP_DATA, &n, st.captions, 'P');
  }
}

void ci05_edit_map(Transfer& st) {
  (void)form_paint(kFieldList);
  st.page = 0;
  ci05_show_ar_fields(st);
  int n = 2;
  while (n <= kPositions) {
    pf_sprintf(st.entry, "%-3d", st.map[n]);
    int status = 0;
    if (form_enter(kMapEntry, n, &status) == RC_BACK) {
      if (n == 2) {
        repaint(st);
        return;
      }
      --n;
      continue;
    }
    const char* t = st.entry;
    while (*t == ' ') ++t;
    if (*t == 'R') {
      ci05_show_ar_fields(st);
      continue;
    }
    if (*t == 'Q') break;
    std::int32_t v = -1;
    if (num_parse_long(t, &v) != RC_OK || v < 0 || v >= kArEntries) {
      (void)msg_report(0, RC_INVALID, nullptr);
      continue;
    }
    st.map[n] = static_cast<std::int16_t>(v);
    show_map_row(st, n);
    ++n;
  }
  store_map(st);
  repaint(st);
}

// --- converting one value -------------------------------------------------

[[nodiscard]] int get_value(char type, int field, int slot, Value* v) {
  switch (type) {
    case 'D':
      return dd_get_field(REC_GROUP_DATA, field, &v->d, slot);
    case 'I':
      return dd_get_field(REC_GROUP_DATA, field, &v->i, slot);
    case 'J':
      return dd_get_field(REC_GROUP_DATA, field, &v->j, slot);
    case 'Y':
      return dd_get_field(REC_GROUP_DATA, field, &v->y, slot);
    default:
      return dd_get_field(REC_GROUP_DATA, field, v->t, slot);
  }
}

// The source as a number (a text read as a decimal number, 0 when it is none).
double number_of(char type, const Value& v) {
  switch (type) {
    case 'D':
      return v.d;
    case 'I':
      return v.i;
    case 'J':
      return v.j;
    case 'Y':
      return v.y;
    default: {
      double d = 0;
      if (num_parse_double(v.t, &d) != RC_OK) d = 0;
      return d;
    }
  }
}

// The day number of a text made a full date (day 0 for a text that is none).
std::int32_t day_of_text(const char* text) {
  pf_sprintf(ses_scratch_text, "%s", text);
  (void)date_check();
  return date_to_day(ses_scratch_text);
}

// The target's value from the source of map entry e (types per the matrix).
void convert(Transfer& st, char from, const Value& src, char to, int e, Value* out) {
  if (to == 'T') {
    if (from == 'T') {
      pf_sprintf(out->t, "%s", src.t);
    } else if (from == 'D') {
      const int places = e == 11 || e == 12 ? st.cost_decimals : st.amount_decimals;
      pf_sprintf(out->t, "%.*lf", places, src.d);
    } else if (from == 'J') {
      pf_sprintf(out->t, "%s", date_from_day(src.j));
    } else {
      pf_sprintf(out->t, "%d", from == 'I' ? src.i : src.y);
    }
    return;
  }
  if (to == 'J' && from == 'T') {
    out->j = day_of_text(src.t);
    return;
  }
  const double n = number_of(from, src);
  if (to == 'D') out->d = n;
  if (to == 'J') out->j = static_cast<std::int32_t>(n);
  if (to == 'I') {
    const double limited = n > kIntLimit ? kIntLimit : n < -kIntLimit ? -kIntLimit : n;
    out->i = static_cast<std::int16_t>(limited);
  }
}

[[nodiscard]] int put_value(char type, int field, int slot, const Value& v) {
  switch (type) {
    case 'D':
      return dd_put_field(REC_GROUP_DATA, field, &v.d, slot);
    case 'I':
      return dd_put_field(REC_GROUP_DATA, field, &v.i, slot);
    case 'J':
      return dd_put_field(REC_GROUP_DATA, field, &v.j, slot);
    default:
      return dd_put_field(REC_GROUP_DATA, field, v.t, slot);
  }
}

// --- a transfer run --------------------------------------------------------

// Transfers the receivables customer in the buffer: 0 go on, 1 stop.
int ci05_transfer_customer(Transfer& st) {
  char number[kText] = {};
  if (dd_get_field(REC_GROUP_DATA, AR_CUST_NUMBER.number, number, st.ar_customers) != RC_OK)
    return 0;
  std::uint8_t key[kArKey + 4] = {};
  std::memset(key, ' ', kNumberLen);
  std::memcpy(key, number, std::strlen(number) < kNumberLen ? std::strlen(number) : kNumberLen);
  std::int32_t recno = idx_search(key, kNumberLen, 0, st.by_number);
  int start = 2;
  if (recno < 1) {
    if (st.add_flag[0] != 'A') return 0;
    if (dd_clear_group(REC_GROUP_DATA, st.records) != RC_OK) return 1;
    start = 1;
    recno = 0;
  } else if (rec_op(REC_GROUP_DATA, &recno, st.records, 'G') != RC_OK) {
    return 1;
  }
  for (int p = start; p <= kPositions; ++p) {
    const int e = p == 1 ? 1 : st.map[p];
    if (e <= 0 || e >= kArEntries) continue;
    Value src;
    Value out;
    if (get_value(kArFields[e].type, kArFields[e].field, st.ar_customers, &src) != RC_OK) continue;
    convert(st, kArFields[e].type, src, kCiFields[p].type, e, &out);
    (void)put_value(kCiFields[p].type, kCiFields[p].field, st.records, out);
  }
  const int rc = rec_op(REC_GROUP_DATA, &recno, st.records, recno == 0 ? 'A' : 'P');
  return rc >= 1 && rc <= 29 ? 1 : 0;
}

// Step 2: the receivables company, refused unless it may name a file. 0
// with its company record read, or 45.
int enter_company(Transfer& st) {
  for (;;) {
    int status = 0;
    if (form_enter(kCompany, 1, &status) == RC_BACK) return RC_BACK;
    if (!ses_company_code_valid(st.company) || std::strlen(st.company) < 2) {
      (void)msg_report(0, RC_INVALID, nullptr);
      continue;
    }
    char name[24];
    char path[512];
    pf_sprintf(name, "KXAR%sDS.DAT", st.company);
    pf_sprintf(path, "%s%s", ses_env_dir("QUSER"), name);
    int slot = -1;
    int rc = rec_open(path, 0, &slot);
    if (rc == RC_OK) {
      rc = rec_read(st.company_record, 0, SES_COMPANY_RECORD_SIZE, slot);
      (void)rec_close(slot);
      if (rc == RC_NOT_FOUND) rc = 28;
    }
    if (rc != RC_OK) {
      (void)msg_report(0, rc, name);
      continue;
    }
    pf_sprintf(st.company_name, "%.30s",
               reinterpret_cast<const char*>(st.company_record + SES_CO_NAME));
    (void)form_show_group(kCompanyName, 1);
    return RC_OK;
  }
}

// Opens the receivables customers and their index: 0, or the failure
// (reported).
int open_receivables(Transfer& st) {
  FileListEntry files[] = {
      {static_cast<std::int16_t>(-AR_FILE_CUSTOMERS), DD_LOOKUP, &st.ar_customers},
      {AR_IDX_CUSTOMER_NUMBER, DD_LOOKUP, &st.ar_index},
      {0, 0, nullptr}};
  const int rc = dd_open_files(AR_MODULE, st.company, files);
  if (rc > 0) {
    char name[24];
    pf_sprintf(name, "KXAR%sFR.DAT", st.company);
    (void)msg_report(0, rc, name);
  }
  return rc;
}

void close_receivables(Transfer& st) {
  if (st.ar_index >= 0) (void)rec_close(st.ar_index);
  if (st.ar_customers >= 0) (void)rec_close(st.ar_customers);
  st.ar_index = -1;
  st.ar_customers = -1;
}

// Steps 5 and 6: the customers of the range, in number order.
void transfer_range(Transfer& st) {
  (void)form_paint(kNotice);
  std::int32_t zero = 0;
  if (rec_op(REC_GROUP_CONTROL, &zero, st.ar_customers, 'G') == RC_OK) {
    (void)dd_get_field(REC_GROUP_CONTROL, AR_CTL_COST_DECIMALS.number, &st.cost_decimals,
                       st.ar_customers);
    (void)dd_get_field(REC_GROUP_CONTROL, AR_CTL_AMOUNT_DECIMALS.number, &st.amount_decimals,
                       st.ar_customers);
  }
  char last[kNumberLen + 1];
  std::memset(last, ' ', kNumberLen);
  std::memcpy(last, st.last, std::strlen(st.last) < kNumberLen ? std::strlen(st.last) : kNumberLen);
  std::uint8_t key[13] = {};
  std::memset(key, ' ', kNumberLen);
  std::memcpy(key, st.first,
              std::strlen(st.first) < kNumberLen ? std::strlen(st.first) : kNumberLen);
  std::memset(key + kNumberLen, 0, sizeof key - kNumberLen);
  for (;;) {
    std::int32_t recno = idx_search(key, kArKey, 1, st.ar_index);
    if (recno < 1 || std::memcmp(key, last, kNumberLen) > 0) break;
    if (rec_op(REC_GROUP_DATA, &recno, st.ar_customers, 'G') != RC_OK) continue;
    if (ci05_transfer_customer(st) == 1) break;
  }
}

void ci05_transfer(Transfer& st) {
  (void)form_paint(kCompany);
  (void)form_paint(kRange);
  (void)form_blank_group(kCompany, 1);
  (void)form_blank_group(kCompanyName, 1);
  (void)form_blank_group(kRange, 1);
  st.add_flag[0] = 0;
  st.company[0] = 0;
  st.company_name[0] = 0;
  (void)form_show_group(kCompany, 1);
  (void)form_show_group(kRange, 1);
  for (;;) {
    if (enter_company(st) == RC_BACK) {
      repaint(st);
      return;
    }
    if (open_receivables(st) != RC_OK) continue;
    bool run = false;
    for (;;) {
      int status = 0;
      if (form_enter(kRange, 1, &status) == RC_BACK) break;
      if (msg_are_you_sure() == 1) {
        run = true;
        break;
      }
    }
    if (run) transfer_range(st);
    close_receivables(st);
    if (run) break;
  }
  if (!msg_shown) form_frame(0);
  (void)form_paint(kCaptions);
  ci05_load_map(st);
  ci05_show_map(st);
}

// --- the menu -----------------------------------------------------------

void bind_variables(Transfer& st) {
  (void)form_bind_var('S', kMapEntry, 1, st.entry);
  (void)form_bind_var('S', kMapCaption, 1, st.ar_caption);
  (void)form_bind_var('S', kFieldList, 1, st.list_number);
  (void)form_bind_var('S', kFieldList, 2, st.list_caption);
  (void)form_bind_var('S', kCompany, 1, st.company);
  (void)form_bind_var('S', kCompanyName, 1, st.company_name);
  (void)form_bind_var('S', kRange, 1, st.add_flag);
  (void)form_bind_var('S', kRange, 2, st.first);
  (void)form_bind_var('S', kRange, 3, st.last);
}

[[noreturn]] void run_menu(Transfer& st) {
  static const char* const kItems[] = {"", "Edit", "Transfer"};
  for (;;) {
    const int choice = menu_select(kItems, kTransfer, 0);
    if (choice == kEdit) {
      const int rc = acc_check(ses_module_code, ses_company, ACC_CHANGE);
      if (rc != RC_OK)
        (void)msg_report(0, rc, nullptr);
      else
        ci05_edit_map(st);
    } else if (choice == kTransfer) {
      ci05_transfer(st);
    }
  }
}

}  // namespace

void KXCI05() {
  pf_sprintf(ses_module_code, "%s", "KXCI");
  pf_sprintf(ses_version, "%s", "03.00");
  ses_program_number = 5;
  pf_sprintf(ses_title, "%s", "Transfer AR Info. To CI");
  (void)pgm_startup();
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(kCaptions);
  Transfer st;
  FileListEntry files[] = {{CI_FILE_RECORDS, DD_EXCLUSIVE, &st.records},
                           {CI_IDX_NUMBER, DD_EXCLUSIVE, &st.by_number},
                           {CI_IDX_NAME, DD_EXCLUSIVE, &st.by_name},
                           {CI_IDX_PROCESS_SEQUENCE, DD_EXCLUSIVE, &st.sequence},
                           {CI_FILE_FIELD_DESCS, DD_EXCLUSIVE, &st.captions},
                           {0, 0, nullptr}};
  (void)dd_open_files("KXCI", ses_company, files);
  bind_variables(st);
  pf_sprintf(st.first, "%s", "      ");
  pf_sprintf(st.last, "%s", "zzzzzz");
  ci05_load_map(st);
  ci05_show_map(st);
  run_menu(st);
}
