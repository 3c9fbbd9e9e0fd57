// Department Summary (KXBL06): the billed invoice lines summed by sales
// account, gross (quantity shipped x price) and net (less the line's
// discount), with a "Sales Discounts" line and the total; with the breakdown,
// the same again by department, each department's accounts inside it. For the
// breakdown the chosen lines go into the station work file (department_summary.h),
// SORT00 orders them, and the program, started again by SORT00, resumes from
// the work file's header. It only reads the billing and receivables files.
//
// Screens (kit/screens/KXBL.toml, program 6): group 1 the texts, 2 the list
// of layouts and 3 the layout chosen (lib/rpt.h), 4 the first and last sales
// account, 5 variable 1 'Y' for the breakdown and variable 3 'N' for the
// lines of printed invoices only, 6 the first and last department.
//
// Report (layouts of program 6): section 1 the page heading (1 date, 2 page,
// 3 company code, 4 company name), 2 a department (1 its number, the
// department record of receivables file 9), 3 an account (1 gross, 2 net,
// 3 its number, the account record of receivables file 11), 4 a department's
// total, 5 the breakdown's total, 6 the summary's total (1 gross, 2 net).
//
// Every sum is rounded to 2 places after each change.
#include "bl/department_summary.h"

#include <cstdint>
#include <cstring>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/bl_reports.h"
#include "bl/bl_round.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/menu.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/wk.h"
#include "oe/oe_linked.h"
#include "sort/sort_request.h"

// --- the work file's codec ---------------------------------------------------------

namespace {

void put_le16(std::uint8_t* b, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  b[0] = static_cast<std::uint8_t>(u);
  b[1] = static_cast<std::uint8_t>(u >> 8);
}

std::int16_t get_le16(const std::uint8_t* b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
}

void put_be16(std::uint8_t* b, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  b[0] = static_cast<std::uint8_t>(u >> 8);
  b[1] = static_cast<std::uint8_t>(u);
}

std::int16_t get_be16(const std::uint8_t* b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((b[0] << 8) | b[1]));
}

}  // namespace

void bl06_encode_header(const Bl06WorkHeader& h, std::uint8_t* out) {
  std::memset(out, 0, BL06_WORK_RECORD);
  const auto n = static_cast<std::uint32_t>(h.count);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(n >> (8 * i));
  put_le16(out + 4, h.first_account);
  put_le16(out + 6, h.last_account);
  put_le16(out + 8, h.first_department);
  out[12] = h.layout;
  out[13] = h.program;
  out[14] = static_cast<std::uint8_t>(h.printed_only);
}

void bl06_decode_header(const std::uint8_t* in, Bl06WorkHeader* h) {
  std::uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | in[i];
  h->count = static_cast<std::int32_t>(n);
  h->first_account = get_le16(in + 4);
  h->last_account = get_le16(in + 6);
  h->first_department = get_le16(in + 8);
  h->layout = in[12];
  h->program = in[13];
  h->printed_only = static_cast<char>(in[14]);
}

void bl06_encode_record(const Bl06WorkRecord& r, std::uint8_t* out) {
  std::memset(out, 0, BL06_WORK_RECORD);
  put_be16(out, r.department);
  put_be16(out + 2, r.account);
  const auto n = static_cast<std::uint32_t>(r.line);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
}

void bl06_decode_record(const std::uint8_t* in, Bl06WorkRecord* r) {
  r->department = get_be16(in);
  r->account = get_be16(in + 2);
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n = (n << 8) | in[4 + i];
  r->line = static_cast<std::int32_t>(n);
}

namespace {

constexpr int kGAccounts = 4, kGBreakdown = 5, kGDepartments = 6;
constexpr int kSecHeading = 1, kSecDepartment = 2, kSecAccount = 3, kSecDepartmentTotal = 4;
constexpr int kSecBreakdownTotal = 5, kSecSummaryTotal = 6;
constexpr std::int16_t kLastNumber = 32767;
constexpr char kDiscountCaption[] = "Sales Discounts";

struct Sums {
  double gross = 0, net = 0;
  void add(double amount, double discount) {
    gross += amount;
    (void)num_round(&gross, 2, 'N');
    net += amount;
    (void)num_round(&net, 2, 'N');
    net -= discount;
    (void)num_round(&net, 2, 'N');
  }
  bool any() const { return gross != 0 || net != 0; }
};

struct Summary {
  int headers = -1, lines = -1, by_account = -1;
  int departments = -1, accounts = -1;  // receivables 9 and 11, -1 when not linked
  // The selection (groups 4-6).
  std::int16_t account_from = 1, account_to = kLastNumber;
  std::int16_t department_from = 1, department_to = kLastNumber;
  char breakdown[2] = {}, printed_only[2] = {};
  // The status of the header read last (the printed test).
  std::int32_t status_of = 0;
  char status = 0;
  // The report's variables.
  BlPage page;
  BlHeadingTexts texts;
  std::int16_t department = 0, account = 0;
  Sums line_sums;  // section 3's values: the account in hand
  Sums department_sums, total;
  double discounts = 0;
  bool printed = false;
};

Summary* st = nullptr;

// The record into the slot's buffer when it is in use, else a cleared buffer.
void read_or_clear(int slot, std::int32_t record) {
  if (slot < 0) return;
  if (rec_op_read_in_use(slot, record)) return;
  (void)dd_clear_group(2, slot);
}

void paint() {
  form_frame(0);
  (void)form_paint(1);
}

void print(int section) {
  (void)bl_page_fit(&st->page, section);
  (void)rpt_print_section(section, 0, 'N');
  st->printed = true;
}

// --- the lines -----------------------------------------------------------------

// The amount (quantity shipped x price) and the discount of the line in the
// lines slot, each rounded to 2 places.
void bl06_line_amounts(double* amount, double* discount) {
  *amount =
      dd_field<double>(BL_LINE_QTY_SHIPPED, st->lines) * dd_field<double>(BL_LINE_PRICE, st->lines);
  (void)num_round(amount, 2, 'N');
  *discount = dd_field<double>(BL_LINE_DISCOUNT_PCT, st->lines) * 0.01 * *amount;
  (void)num_round(discount, 2, 'N');
}

// Whether the line's invoice passes the printed test ('N': printed ones
// only); the header's status is read once per invoice.
bool bl06_invoice_passes(char printed_only) {
  if (printed_only != 'N') return true;
  const std::int32_t header = dd_field<std::int32_t>(BL_LINE_HEADER_REC, st->lines);
  if (header != st->status_of) {
    st->status_of = header;
    st->status = 0;
    char s[2] = {};
    if (rec_op_read(st->headers, header))
      (void)dd_get_field(2, BL_HDR_STATUS.number, s, st->headers);
    st->status = s[0];
  }
  return st->status == BL_STATUS_PRINTED;
}

// Section 3 for the account in hand with its sums.
void bl06_print_account(std::int16_t account, const Sums& sums) {
  read_or_clear(st->accounts, account);
  st->account = account;
  st->line_sums = sums;
  print(kSecAccount);
}

// The discount line: the discount account of the sales-account control
// record, or account 0 named "Sales Discounts"; printed when there were
// discounts.
void bl06_print_discounts() {
  std::int16_t account = 0;
  std::int32_t zero = 0;
  if (st->accounts >= 0 && rec_op(REC_GROUP_CONTROL, &zero, st->accounts, 'G') == RC_OK)
    (void)dd_get_field(AR_CTL_DISCOUNT_ACCOUNT.group, AR_CTL_DISCOUNT_ACCOUNT.number, &account,
                       st->accounts);
  if (account == 0 || st->accounts < 0 || rec_is_free(account, st->accounts) != RC_IN_USE ||
      !rec_op_read(st->accounts, account)) {
    account = 0;
    if (st->accounts >= 0) {
      (void)dd_clear_group(2, st->accounts);
      (void)dd_put_field(AR_ACCT_NAME.group, AR_ACCT_NAME.number, kDiscountCaption, st->accounts);
    }
  }
  if (st->discounts == 0) return;
  st->account = account;
  st->line_sums = Sums{0, st->discounts};
  print(kSecAccount);
}

// The account summary over the lines-by-account index.
void bl06_account_summary(char printed_only) {
  st->total = Sums{};
  st->discounts = 0;
  st->status_of = 0;
  BlKeyRange range;
  const auto put_account = [](bool last) {
    const std::int16_t a = last ? st->account_to : st->account_from;
    (void)dd_put_field(BL_LINE_SALES_ACCOUNT.group, BL_LINE_SALES_ACCOUNT.number, &a, st->lines);
  };
  if (bl_key_range(st->lines, st->by_account, put_account, &range) != RC_OK) return;
  char name[16];
  pf_sprintf(name, "KXBL%s02.DAT", ses_company);
  std::int16_t current = 0;
  Sums sums;
  bool any = false;
  (void)bl_walk_key_range(st->by_account, range, name, [&](std::int32_t record) {
    if (!rec_op_read(st->lines, record) || !bl06_invoice_passes(printed_only)) return 0;
    const auto account = dd_field<std::int16_t>(BL_LINE_SALES_ACCOUNT, st->lines);
    if (account == 0) return 0;
    if (account > st->account_to) return 1;
    if (any && account != current) {
      bl06_print_account(current, sums);
      sums = Sums{};
    }
    current = account;
    any = true;
    double amount = 0, discount = 0;
    bl06_line_amounts(&amount, &discount);
    sums.add(amount, discount);
    st->total.add(amount, discount);
    st->discounts += discount;
    (void)num_round(&st->discounts, 2, 'N');
    return 0;
  });
  if (any) {
    bl06_print_account(current, sums);
    bl06_print_discounts();
  }
  if (st->printed) print(kSecSummaryTotal);
}

// --- the breakdown -------------------------------------------------------------

void set_department(std::int16_t department) {
  st->department = department;
  read_or_clear(st->departments, department);
}

// The breakdown over the sorted work file's records 1..count.
void bl06_breakdown(int work, std::int32_t count) {
  if (st->page.started) (void)rpt_end_page();
  st->page = BlPage{};
  st->department_sums = Sums{};
  Sums grand, account_sums;
  std::int16_t account = 0, department = 0;
  bool heading = false;
  const auto account_line = [&] {
    if (!account_sums.any()) return;
    if (!heading) print(kSecDepartment);
    heading = true;
    bl06_print_account(account, account_sums);
  };
  for (std::int32_t n = 1; n <= count; ++n) {
    std::uint8_t bytes[BL06_WORK_RECORD];
    Bl06WorkRecord r;
    if (rec_read(bytes, n, BL06_WORK_RECORD, work) != RC_OK) break;
    bl06_decode_record(bytes, &r);
    if (r.line <= 0) break;
    if (!rec_op_read(st->lines, r.line)) continue;
    const auto a = dd_field<std::int16_t>(BL_LINE_SALES_ACCOUNT, st->lines);
    const auto d = dd_field<std::int16_t>(BL_LINE_SALESPERSON, st->lines);
    if (n == 1) {
      account = a;
      department = d;
      set_department(d);
    }
    if (a != account || d != department) {
      account_line();
      account = a;
      account_sums = Sums{};
    }
    if (d != department) {
      const Sums& ds = st->department_sums;
      if (ds.gross > 0 && ds.net > 0) print(kSecDepartmentTotal);
      department = d;
      set_department(d);
      st->department_sums = Sums{};
      heading = false;
    }
    double amount = 0, discount = 0;
    bl06_line_amounts(&amount, &discount);
    account_sums.add(amount, discount);
    st->department_sums.add(amount, discount);
    grand.add(amount, discount);
  }
  account_line();
  const Sums& ds = st->department_sums;
  if (ds.gross != 0 && ds.net != 0) print(kSecDepartmentTotal);
  st->total = grand;
  print(kSecBreakdownTotal);
}

// --- the report ------------------------------------------------------------------

void bind_report() {
  bl_heading_texts(&st->texts);
  (void)form_bind_var('R', kSecHeading, 1, st->texts.date);
  (void)form_bind_var('R', kSecHeading, 2, &st->page.page);
  (void)form_bind_var('R', kSecHeading, 3, st->texts.company);
  (void)form_bind_var('R', kSecHeading, 4, st->texts.company_name);
  (void)form_bind_var('R', kSecDepartment, 1, &st->department);
  (void)form_bind_var('R', kSecAccount, 1, &st->line_sums.gross);
  (void)form_bind_var('R', kSecAccount, 2, &st->line_sums.net);
  (void)form_bind_var('R', kSecAccount, 3, &st->account);
  (void)form_bind_var('R', kSecDepartmentTotal, 1, &st->department_sums.gross);
  (void)form_bind_var('R', kSecDepartmentTotal, 2, &st->department_sums.net);
  (void)form_bind_var('R', kSecBreakdownTotal, 1, &st->total.gross);
  (void)form_bind_var('R', kSecBreakdownTotal, 2, &st->total.net);
  (void)form_bind_var('R', kSecSummaryTotal, 1, &st->total.gross);
  (void)form_bind_var('R', kSecSummaryTotal, 2, &st->total.net);
}

void start_report() {
  st->page = BlPage{};
  st->printed = false;
  (void)rpt_start_output();
  bind_report();
}

void end_report() {
  (void)rpt_end_page();
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
  paint();
}

// --- the work file -----------------------------------------------------------------

// Writes the chosen lines into the work file and hands it to SORT00, which
// starts the program again; returns when there is nothing to sort or the
// hand-over failed (the work file then deleted).
void bl06_build_work_file() {
  Bl06WorkHeader h;
  std::uint8_t bytes[BL06_WORK_RECORD];
  bl06_encode_header(h, bytes);
  int work = -1;
  if (wk_create(bytes, BL06_WORK_RECORD, &work) != RC_OK) return;
  std::int32_t zero = 0, highest = 0;
  if (rec_op(REC_GROUP_CONTROL, &zero, st->lines, 'G') == RC_OK)
    (void)dd_get_field(BL_CTL_HIGHEST.group, BL_CTL_HIGHEST.number, &highest, st->lines);
  st->status_of = 0;
  const char printed_only = st->printed_only[0];
  int rc = RC_OK;
  for (std::int32_t line = 1; line <= highest && rc == RC_OK; ++line) {
    if (rec_is_free(line, st->lines) != RC_IN_USE || !rec_op_read(st->lines, line)) continue;
    if (!bl06_invoice_passes(printed_only)) continue;
    Bl06WorkRecord r{dd_field<std::int16_t>(BL_LINE_SALESPERSON, st->lines),
                     dd_field<std::int16_t>(BL_LINE_SALES_ACCOUNT, st->lines), line};
    if (r.account < st->account_from || r.account > st->account_to) continue;
    if (r.department < st->department_from || r.department > st->department_to) continue;
    bl06_encode_record(r, bytes);
    rc = rec_write(bytes, ++h.count, BL06_WORK_RECORD, work);
  }
  if (rc != RC_OK) (void)wk_error(3, rc);
  if (rc != RC_OK || h.count == 0) {
    (void)rec_close(work);
    (void)wk_delete();
    return;
  }
  h.first_account = st->account_from;
  h.last_account = st->account_to;
  h.first_department = st->department_from;
  h.layout = static_cast<std::uint8_t>(rpt_layout_number);
  h.printed_only = printed_only;
  bl06_encode_header(h, bytes);
  rc = rec_write(bytes, 0, BL06_WORK_RECORD, work);
  char path[256] = {};
  const int named = wk_name(path);
  (void)rec_close(work);
  if (rc != RC_OK || named != RC_OK) {
    if (rc != RC_OK) (void)wk_error(3, rc);
    (void)wk_delete();
    return;
  }
  SortRequest req;
  pf_snprintf(req.data_path, sizeof req.data_path, "%s", path);
  pf_sprintf(req.next_program, "PKXBL06");
  req.first = 1;
  req.end = h.count + 1;
  req.rec_len = BL06_WORK_RECORD;
  req.key_len = BL06_WORK_RECORD;
  req.key_offset = 0;
  const SortRequest* requests[] = {&req, nullptr};
  (void)scr_set_cursor(15, 0);
  (void)sort_request(requests);
  (void)wk_delete();
}

// The work file of this station, opened exclusively, and its header: true
// when it is this program's (resume), else the file is closed and deleted.
bool bl06_open_work_file(int* work, Bl06WorkHeader* h) {
  *work = -1;
  char path[256];
  if (wk_name(path) != RC_OK) return false;
  if (rec_open(path, 1, work) != RC_OK) {
    *work = -1;
    return false;
  }
  std::uint8_t bytes[BL06_WORK_RECORD];
  if (rec_read(bytes, 0, BL06_WORK_RECORD, *work) == RC_OK) {
    bl06_decode_header(bytes, h);
    if (h->program == BL06_PROGRAM) return true;
  }
  (void)rec_close(*work);
  *work = -1;
  (void)wk_delete();
  return false;
}

// The run SORT00 starts: the selection from the header, the destination,
// the account summary, the breakdown; the work file deleted at the end.
void bl06_resume(int work, const Bl06WorkHeader& h) {
  st->account_from = h.first_account;
  st->account_to = h.last_account;
  st->department_from = h.first_department;
  rpt_layout_number = h.layout;
  bool go = rpt_load_layout() == RC_OK;
  if (go && rpt_select_destination() != RC_OK) {
    rpt_release_layout();
    go = false;
  }
  if (go) {
    start_report();
    bl06_account_summary(h.printed_only);
    bl06_breakdown(work, h.count);
    end_report();
  }
  (void)rec_close(work);
  (void)wk_delete();
}

// --- the selection --------------------------------------------------------------

void bl06_defaults() {
  st->account_from = 1;
  st->account_to = kLastNumber;
  st->department_from = 1;
  st->department_to = kLastNumber;
  st->breakdown[0] = st->printed_only[0] = '\0';
  for (const int g : {kGAccounts, kGBreakdown}) {
    (void)form_paint(g);
    (void)form_show_group(g, 0);
  }
}

// The steps of a run: the layout, the accounts, the breakdown and printed
// answers, the departments (to the sort) or the destination (the summary).
void bl06_print_run() {
  int position = -1;
  int step = 1;
  int status = 0;
  for (;;) {
    if (step == 1) {
      if (rpt_choose_layout(&position) == RC_BACK) {
        paint();
        return;
      }
      bl06_defaults();
      status = 0;
      step = 2;
    } else if (step == 2) {
      step = form_enter(kGAccounts, 0, &status) == RC_BACK ? 1 : 3;
      status = 0;
    } else if (step == 3) {
      if (form_enter(kGBreakdown, 0, &status) == RC_BACK) {
        (void)form_blank_group(kGBreakdown, 0);
        form_frame(kGDepartments);
        status = -2;
        step = 2;
        continue;
      }
      status = 0;
      if (st->breakdown[0] == 'Y') {
        (void)form_paint(kGDepartments);
        (void)form_show_group(kGDepartments, 0);
        step = 4;
      } else {
        step = 5;
      }
    } else if (step == 4) {
      if (form_enter(kGDepartments, 0, &status) == RC_BACK) {
        status = -2;
        step = 3;
        continue;
      }
      bl06_build_work_file();
      paint();
      return;
    } else {
      if (rpt_load_layout() != RC_OK) {
        step = 1;
        continue;
      }
      if (rpt_select_destination() == RC_BACK) {
        rpt_release_layout();
        status = -2;
        step = 3;
        continue;
      }
      start_report();
      bl06_account_summary(st->printed_only[0]);
      end_report();
      return;
    }
  }
}

void open_files(Summary& s) {
  FileListEntry list[] = {{BL_FILE_INVOICE_HEADERS, DD_LOOKUP, &s.headers},
                          {BL_FILE_INVOICE_LINES, DD_LOOKUP, &s.lines},
                          {BL_IDX_LINE_ACCOUNT, DD_LOOKUP, &s.by_account},
                          {0, 0, nullptr}};
  (void)dd_open_files(BL_MODULE, ses_company, list);
  std::int32_t zero = 0;
  char ar[3] = {};
  if (rec_op(REC_GROUP_CONTROL, &zero, s.lines, 'G') == RC_OK) {
    (void)bl_load_decimals(s.lines);
    (void)dd_get_field(BL_CTL_AR_COMPANY.group, BL_CTL_AR_COMPANY.number, ar, s.lines);
  }
  form_set_decimals(bl_decimals);
  if (!ses_company_code_valid(ar)) return;
  FileListEntry ar_list[] = {{AR_FILE_SALESPERSONS, DD_LOOKUP, &s.departments},
                             {AR_FILE_SALES_ACCOUNTS, DD_LOOKUP, &s.accounts},
                             {0, 0, nullptr}};
  (void)dd_open_files(AR_MODULE, ar, ar_list);
}

void bind_screen(Summary& s) {
  (void)form_bind_var('S', kGAccounts, 1, &s.account_from);
  (void)form_bind_var('S', kGAccounts, 2, &s.account_to);
  (void)form_bind_var('S', kGBreakdown, 1, s.breakdown);
  (void)form_bind_var('S', kGBreakdown, 3, s.printed_only);
  (void)form_bind_var('S', kGDepartments, 1, &s.department_from);
  (void)form_bind_var('S', kGDepartments, 2, &s.department_to);
}

}  // namespace

void KXBL06() {
  pf_sprintf(ses_title, "Department Summary");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.02");
  ses_program_number = BL06_PROGRAM;
  (void)pgm_startup();
  Summary summary;
  st = &summary;
  (void)form_load_screens();
  open_files(summary);
  bind_screen(summary);
  int work = -1;
  Bl06WorkHeader header;
  if (bl06_open_work_file(&work, &header)) bl06_resume(work, header);
  paint();
  static const char* const kItems[] = {"", "Print"};
  for (;;) {
    if (menu_select(kItems, 1, 0) == 1) bl06_print_run();
  }
}
