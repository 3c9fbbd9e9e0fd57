// View Invoices (KXBL09): the user looks at invoices without changing them.
// "Detail" takes one invoice at a time by its number (RTN alone the next),
// its master boxes and its lines nine to a page; a chosen line shows its
// tax, total and freight figures, its boxes and its serial/lot records, and
// a serial/lot record its boxes. "Summary" pages through the invoices 17 to
// a screen in invoice-number order.
//
// Screens (kit/screens/KXBL.toml, program 9): 1 the background, 2 the
// header, 11/9/12 the boxes, lines and serials questions, 3 the line page's
// heading, 4 a line (9 repeats), 5 the line command and the chosen line, 6 a
// box, 13 a serial/lot record, 8 a summary row (17 repeats), 10 the summary
// command.
// Files: billing files 1-9 shared; the control record read with 'G' for the
// decimals (59-62). Writes nothing.
#include "bl/view_invoices.h"

#include <cmath>
#include <cstring>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"

namespace {

constexpr int kProgram = 9;
constexpr int kGBackground = 1, kGHeader = 2, kGLineHead = 3, kGLine = 4, kGCommand = 5;
constexpr int kGBox = 6, kGSummary = 8, kGLinesAsk = 9, kGSummaryCmd = 10, kGBoxesAsk = 11;
constexpr int kGSerialsAsk = 12, kGSerial = 13;
constexpr int kKeySize = 12;
constexpr int kPageLines = 9;
constexpr int kSummaryRows = 17;
constexpr int kNoMore = 5, kInvalid = 62, kSerialNotFound = 72, kNoInvoices = 130;
constexpr long kWalkLimit = 1000000;

struct State {
  std::uint8_t detail_key[kKeySize] = {};
  char number[9] = {};
  char answer[2] = {};
  char command[4] = {};
  double tax = 0, total = 0, freight = 0;
  double box_number = 0, box_weight = 0;
  char serial[22] = {};
  char summary_command[2] = {};
  std::int32_t lines[kPageLines] = {};
  std::int32_t follow = 0;  // the line that starts the next page
  std::uint8_t summary_key[kKeySize] = {};
  std::int32_t rows[kSummaryRows] = {};
  std::int32_t summary_next = 0;  // the invoice that starts the next page
};

State* st = nullptr;
State idle_state;

int slot(int file) { return bl_slot[file]; }

template <typename T>
int field(int file, FieldRef f, T* value) {
  return dd_get_field(f.group, f.number, value, slot(file));
}
std::int32_t link_of(int file, FieldRef f) {
  std::int32_t r = 0;
  return field(file, f, &r) == RC_OK ? r : 0;
}

void report(int code, int file) {
  char name[24];
  pf_snprintf(name, sizeof name, "KXBL%s%02d.DAT", ses_company, file);
  (void)msg_report(0, code, name);
}

// Reads record r of a file for showing ('g'): 0; 1 when it is free (not
// shown, no report); another code after its report.
int read_shown(int file, std::int32_t r) {
  int rc = rec_is_free(r, slot(file));
  if (rc == RC_OK) return 1;
  if (rc == RC_IN_USE) rc = rec_op(REC_GROUP_DATA, &r, slot(file), 'g');
  if (rc != RC_OK) report(rc, file);
  return rc;
}

// Reads record r of a chain search ('G'): 0, or 1 when the walk ends there.
int read_walk(int file, std::int32_t r) {
  if (r <= 0 || rec_is_free(r, slot(file)) != RC_IN_USE) return 1;
  return rec_op(REC_GROUP_DATA, &r, slot(file), 'G') == RC_OK ? RC_OK : 1;
}

// A question of its group (variable 1, one letter): 'Y', 'N'-or-other, or
// 0 on Escape. The question box is blanked after it.
char ask(int group) {
  st->answer[0] = 0;
  form_frame(group);
  (void)form_paint(group);
  int status = 0;
  const int rc = form_enter(-group, 0, &status);
  form_frame(group);
  if (rc == RC_BACK) return 0;
  return st->answer[0] == 'y' ? 'Y' : (st->answer[0] == 0 ? ' ' : st->answer[0]);
}

void bind_variables() {
  (void)form_bind_var('S', kGHeader, 1, st->number);
  (void)form_bind_var('S', kGLineHead, 1, st->number);
  for (int g : {kGBoxesAsk, kGLinesAsk, kGSerialsAsk}) (void)form_bind_var('S', g, 1, st->answer);
  (void)form_bind_var('S', kGCommand, 1, st->command);
  (void)form_bind_var('S', kGCommand, 2, &st->tax);
  (void)form_bind_var('S', kGCommand, 3, &st->total);
  (void)form_bind_var('S', kGCommand, 4, &st->freight);
  (void)form_bind_var('S', kGBox, 1, &st->box_number);
  (void)form_bind_var('S', kGBox, 2, &st->box_weight);
  (void)form_bind_var('S', kGSerial, 1, st->serial);
  (void)form_bind_var('S', kGSummaryCmd, 1, st->summary_command);
}

// ---- boxes ----

void show_box() {
  std::uint8_t number = 0;
  double weight = 0, qty = 0;
  (void)field(BL_FILE_BOXES, BL_BOX_NUMBER, &number);
  (void)field(BL_FILE_BOXES, BL_BOX_WEIGHT, &weight);
  (void)field(BL_FILE_BOXES, BL_BOX_QTY, &qty);
  st->box_number = number;
  st->box_weight = std::round(weight * qty * 100.0) / 100.0;
  (void)form_show_group(kGBox, 0);
}

// The owner's box of number n, walked from its first box: its record or 0.
std::int32_t find_box(std::int32_t first, int n) {
  std::int32_t r = first;
  for (long walked = 0; walked < kWalkLimit && read_walk(BL_FILE_BOXES, r) == RC_OK; ++walked) {
    std::uint8_t number = 0;
    if (field(BL_FILE_BOXES, BL_BOX_NUMBER, &number) == RC_OK && number == n) return r;
    r = link_of(BL_FILE_BOXES, BL_BOX_NEXT);
  }
  return 0;
}

// The caller's screen again after the box browser.
void back_to_caller(int caller) {
  (void)field(BL_FILE_INVOICE_HEADERS, BL_HDR_INVOICE_NUMBER, st->number);
  form_frame(kGBox);
  (void)form_paint(caller);
  if (caller == kGSerial) (void)form_show_group(kGSerial, 0);
}

}  // namespace

void bl09_begin() {
  st = &idle_state;
  *st = State{};
  bind_variables();
}

void bl09_box_browser(int owner_file, int caller) {
  form_frame(kGBox);
  (void)form_paint(kGBox);
  const std::int32_t first = link_of(owner_file, BL_HDR_FIRST_BOX);
  std::int32_t current = 0;
  if (first > 0 && read_shown(BL_FILE_BOXES, first) == RC_OK) {
    current = first;
    show_box();
  }
  for (;;) {
    int status = 0;
    if (form_enter(-kGBox, 0, &status) == RC_BACK) break;
    const double typed = st->box_number;
    if (typed > 255 || typed < 0) {
      (void)msg_report(0, kInvalid, nullptr);
      continue;
    }
    std::int32_t r = 0;
    if (typed >= 1) {
      r = find_box(first, static_cast<int>(typed));
      if (r == 0) {
        (void)msg_report(0, RC_KEY_NOT_FOUND, nullptr);
        continue;
      }
    } else {
      r = current > 0 && read_walk(BL_FILE_BOXES, current) == RC_OK
              ? link_of(BL_FILE_BOXES, BL_BOX_NEXT)
              : 0;
      if (r <= 0) {
        report(kNoMore, BL_FILE_BOXES);
        r = first;
      }
    }
    if (r > 0 && read_shown(BL_FILE_BOXES, r) == RC_OK) {
      current = r;
      show_box();
    }
  }
  back_to_caller(caller);
}

// ---- serial/lot records ----

namespace {

void show_serial() {
  (void)field(BL_FILE_LINE_SERIALS, BL_SER_NUMBER, st->serial);
  (void)form_show_group(kGSerial, 0);
}

// The first serial/lot record of the chain from `first` whose number
// begins with `text`: its record or 0.
std::int32_t find_serial(std::int32_t first, const char* text) {
  const std::size_t len = std::strlen(text);
  std::int32_t r = first;
  for (long walked = 0; walked < kWalkLimit && read_walk(BL_FILE_LINE_SERIALS, r) == RC_OK;
       ++walked) {
    char number[24] = {};
    if (field(BL_FILE_LINE_SERIALS, BL_SER_NUMBER, number) == RC_OK &&
        std::strncmp(number, text, len) == 0)
      return r;
    r = link_of(BL_FILE_LINE_SERIALS, BL_SER_NEXT);
  }
  return 0;
}

// The serial record on screen: its boxes on request.
void offer_serial_boxes() {
  if (link_of(BL_FILE_LINE_SERIALS, BL_SER_FIRST_BOX) == 0) return;
  if (ask(kGBoxesAsk) == 'Y') bl09_box_browser(BL_FILE_LINE_SERIALS, kGSerial);
}

void show_line_page();

}  // namespace

void bl09_serial_browser() {
  form_frame(kGSerial);
  (void)form_paint(kGSerial);
  const std::int32_t first = link_of(BL_FILE_INVOICE_LINES, BL_LINE_FIRST_SERIAL);
  std::int32_t current = 0;
  if (first > 0 && read_shown(BL_FILE_LINE_SERIALS, first) == RC_OK) {
    current = first;
    show_serial();
    offer_serial_boxes();
  }
  for (;;) {
    st->serial[0] = 0;
    int status = 0;
    if (form_enter(-kGSerial, 0, &status) == RC_BACK) break;
    std::size_t len = std::strlen(st->serial);
    while (len > 0 && st->serial[len - 1] == ' ') st->serial[--len] = 0;
    std::int32_t r = 0;
    if (len == 0) {
      r = current > 0 && read_walk(BL_FILE_LINE_SERIALS, current) == RC_OK
              ? link_of(BL_FILE_LINE_SERIALS, BL_SER_NEXT)
              : 0;
      if (r <= 0) {
        report(kNoMore, BL_FILE_LINE_SERIALS);
        r = first;
      }
    } else {
      r = find_serial(first, st->serial);
      if (r == 0) {
        (void)msg_report(0, kSerialNotFound, nullptr);
        continue;
      }
    }
    if (r > 0 && read_shown(BL_FILE_LINE_SERIALS, r) == RC_OK) {
      current = r;
      show_serial();
      offer_serial_boxes();
    }
  }
  form_frame(kGSerial);
  (void)form_paint(kGLineHead);
  show_line_page();
  (void)form_show_group(kGCommand, 0);
}

// ---- the line page ----

namespace {

void show_line_page() {
  std::int32_t r =
      st->follow > 0 ? st->follow : link_of(BL_FILE_INVOICE_HEADERS, BL_HDR_FIRST_LINE);
  bool full = true;
  std::int32_t next = 0;
  (void)form_show_group(kGLineHead, 0);
  (void)form_paint(kGCommand);
  for (int pos = 1; pos <= kPageLines; ++pos) {
    st->lines[pos - 1] = 0;
    if (r > 0 && read_shown(BL_FILE_INVOICE_LINES, r) == RC_OK) {
      st->lines[pos - 1] = r;
      (void)form_show_group(kGLine, pos);
      next = link_of(BL_FILE_INVOICE_LINES, BL_LINE_NEXT);
      r = next;
      continue;
    }
    r = 0;
    full = false;
    (void)form_blank_group(kGLine, pos);
  }
  st->follow = full ? next : 0;
}

// The command's row 1-9 holding a line, or 0.
int chosen_row(const char* command) {
  if (command[0] < '1' || command[0] > '9' || (command[1] != 0 && command[1] != ' ')) return 0;
  const int row = command[0] - '0';
  return st->lines[row - 1] > 0 ? row : 0;
}

void show_chosen_line() {
  double tax = 0, tax_on_total = 0, line_taxes = 0, freight = 0, misc = 0, discount = 0, merch = 0;
  (void)field(BL_FILE_INVOICE_HEADERS, BL_HDR_TAX_TOTAL, &tax);
  (void)field(BL_FILE_INVOICE_HEADERS, BL_HDR_TAX_ON_TOTAL, &tax_on_total);
  (void)field(BL_FILE_INVOICE_HEADERS, BL_HDR_LINE_TAX_TOTAL, &line_taxes);
  (void)field(BL_FILE_INVOICE_HEADERS, BL_HDR_FREIGHT_TOTAL, &freight);
  (void)field(BL_FILE_INVOICE_HEADERS, BL_HDR_MISC_CHARGE, &misc);
  (void)field(BL_FILE_INVOICE_HEADERS, BL_HDR_DISCOUNT_TOTAL, &discount);
  (void)field(BL_FILE_INVOICE_HEADERS, BL_HDR_MERCH_TOTAL, &merch);
  st->tax = tax + tax_on_total + line_taxes;
  st->freight = freight;
  st->total = st->tax + freight + misc + discount + merch;
  (void)form_show_group(kGCommand, 0);
}

// The chosen line (record `line`, in its buffer): its boxes and serials on
// request.
void offer_line_records(std::int32_t line) {
  if (link_of(BL_FILE_INVOICE_LINES, BL_LINE_FIRST_BOX) != 0) {
    const char a = ask(kGBoxesAsk);
    if (a == 0) return;
    if (a == 'Y') {
      bl09_box_browser(BL_FILE_INVOICE_LINES, kGLineHead);
      show_line_page();
      (void)form_show_group(kGCommand, 0);
      // The page's reads took the line buffer: the chosen line again.
      if (read_shown(BL_FILE_INVOICE_LINES, line) != RC_OK) return;
    }
  }
  if (link_of(BL_FILE_INVOICE_LINES, BL_LINE_FIRST_SERIAL) != 0) {
    const char a = ask(kGSerialsAsk);
    if (a == 'Y') bl09_serial_browser();
  }
}

}  // namespace

void bl09_line_page() {
  (void)field(BL_FILE_INVOICE_HEADERS, BL_HDR_INVOICE_NUMBER, st->number);
  form_frame(kGLineHead);
  (void)form_paint(kGLineHead);
  for (std::int32_t& r : st->lines) r = 0;
  st->follow = 0;
  show_line_page();
  for (;;) {
    st->command[0] = 0;
    int status = 0;
    if (form_enter(-kGCommand, 0, &status) == RC_BACK) break;
    const char c = st->command[0] == 'q' ? 'Q' : (st->command[0] == 'r' ? 'R' : st->command[0]);
    if (c == 'Q') break;
    if (c == 'R') {
      show_line_page();
      continue;
    }
    const int row = chosen_row(st->command);
    if (row == 0) {
      (void)msg_report(0, kInvalid, nullptr);
      continue;
    }
    if (read_shown(BL_FILE_INVOICE_LINES, st->lines[row - 1]) != RC_OK) continue;
    show_chosen_line();
    offer_line_records(st->lines[row - 1]);
  }
  form_frame(kGBackground);
  (void)form_paint(kGBackground);
  (void)form_paint(kGHeader);
  (void)form_show_group(kGHeader, 0);
}

// ---- Detail ----

namespace {

// The header of the entry: 0 found and read, else after its message.
int find_header() {
  std::size_t len = std::strlen(st->number);
  bool blank = true;
  for (std::size_t i = 0; i < len; ++i)
    if (st->number[i] != ' ') blank = false;
  std::int32_t found = 0;
  if (blank) {
    found = idx_search(st->detail_key, kKeySize, 1, slot(BL_IDX_INVOICE_NUMBER));
    if (found <= 0) {
      report(found == -RC_KEY_NOT_FOUND ? kNoMore : static_cast<int>(-found),
             BL_FILE_INVOICE_HEADERS);
      return 1;
    }
  } else {
    std::memset(st->detail_key, 0, kKeySize);
    std::memcpy(st->detail_key, st->number, len + 1 < kKeySize ? len + 1 : kKeySize);
    found = idx_search(st->detail_key, static_cast<int>(len), 0, slot(BL_IDX_INVOICE_NUMBER));
    if (found <= 0) {
      report(found < 0 ? static_cast<int>(-found) : RC_KEY_NOT_FOUND, BL_FILE_INVOICE_HEADERS);
      return 1;
    }
  }
  const int rc = read_shown(BL_FILE_INVOICE_HEADERS, found);
  if (rc == 1) (void)msg_report(0, RC_KEY_NOT_FOUND, nullptr);
  return rc;
}

}  // namespace

void bl09_detail() {
  std::memset(st->detail_key, 0, kKeySize);
  form_frame(kGBackground);
  (void)form_paint(kGBackground);
  (void)form_paint(kGHeader);
  for (;;) {
    st->number[0] = 0;
    int status = 0;
    if (form_enter(-kGHeader, 0, &status) == RC_BACK) break;
    if (find_header() != RC_OK) continue;
    (void)field(BL_FILE_INVOICE_HEADERS, BL_HDR_INVOICE_NUMBER, st->number);
    (void)form_show_group(kGHeader, 0);
    if (link_of(BL_FILE_INVOICE_HEADERS, BL_HDR_FIRST_BOX) != 0) {
      const char a = ask(kGBoxesAsk);
      if (a == 0) continue;
      if (a == 'Y') {
        bl09_box_browser(BL_FILE_INVOICE_HEADERS, kGBackground);
        (void)form_paint(kGHeader);
        (void)form_show_group(kGHeader, 0);
      }
    }
    if (link_of(BL_FILE_INVOICE_HEADERS, BL_HDR_FIRST_LINE) != 0 && ask(kGLinesAsk) == 'Y')
      bl09_line_page();
  }
  form_frame(0);
  (void)form_paint(kGBackground);
}

// ---- Summary ----

namespace {

// The next invoice after the summary key that is not free: its record
// (read, or -1 after a read failure's report) or 0 when none follows.
std::int32_t next_invoice() {
  for (long walked = 0; walked < kWalkLimit; ++walked) {
    const std::int32_t r = idx_search(st->summary_key, kKeySize, 1, slot(BL_IDX_INVOICE_NUMBER));
    if (r <= 0) return 0;
    const int rc = read_shown(BL_FILE_INVOICE_HEADERS, r);
    if (rc == 1) continue;  // deleted since: the next key
    return rc == RC_OK ? r : -1;
  }
  return 0;
}

void show_summary_page() {
  std::int32_t r = 0;
  if (st->summary_next > 0) {
    r = st->summary_next;
    const int rc = read_shown(BL_FILE_INVOICE_HEADERS, r);
    if (rc == 1) r = next_invoice();
    if (rc != RC_OK && rc != 1) r = -1;
  } else {
    std::memset(st->summary_key, 0, kKeySize);
    r = next_invoice();
    if (r == 0) {
      (void)msg_report(0, kNoInvoices, nullptr);
      for (int pos = 1; pos <= kSummaryRows; ++pos) (void)form_blank_group(kGSummary, pos);
      st->summary_next = 0;
      return;
    }
  }
  bool full = true;
  for (int pos = 1; pos <= kSummaryRows; ++pos) {
    if (pos > 1 && full) r = next_invoice();
    st->rows[pos - 1] = r > 0 ? r : 0;
    if (r > 0) {
      (void)form_show_group(kGSummary, pos);
    } else {
      (void)form_blank_group(kGSummary, pos);
      if (r == 0) full = false;
    }
  }
  st->summary_next = full ? next_invoice() : 0;
  if (st->summary_next < 0) st->summary_next = 0;
}

}  // namespace

void bl09_summary() {
  form_frame(kGSummary);
  (void)form_paint(kGSummary);
  (void)form_paint(kGSummaryCmd);
  show_summary_page();
  for (;;) {
    st->summary_command[0] = 0;
    int status = 0;
    if (form_enter(-kGSummaryCmd, 0, &status) == RC_BACK) break;
    const char c = st->summary_command[0];
    if (c == 'Q' || c == 'q') break;
    if (c == 'R' || c == 'r') show_summary_page();
  }
  form_frame(kGBackground);
  (void)form_paint(kGBackground);
}

// ---- the program ----

namespace {

void start() {
  pf_sprintf(ses_title, "View Invoices");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.01");
  ses_program_number = kProgram;
  (void)pgm_startup();
  (void)form_load_screens();
  form_frame(0);
  (void)form_paint(kGBackground);
  bl_clear_slots();
  FileListEntry list[BL_FILE_COUNT + 1];
  for (int f = 1; f <= BL_FILE_COUNT; ++f)
    list[f - 1] = {static_cast<std::int16_t>(f), DD_SHARED, &bl_slot[f]};
  list[BL_FILE_COUNT] = {0, 0, nullptr};
  (void)dd_open_files(BL_MODULE, ses_company, list);
  std::int32_t zero = 0;
  if (rec_op(REC_GROUP_CONTROL, &zero, slot(BL_FILE_INVOICE_LINES), 'G') == RC_OK) {
    int settings[11] = {};
    const FieldRef f[4] = {BL_CTL_DECIMALS1, BL_CTL_DECIMALS2, BL_CTL_DECIMALS3, BL_CTL_DECIMALS4};
    for (int i = 0; i < 4; ++i) {
      std::uint8_t d = 0;
      (void)field(BL_FILE_INVOICE_LINES, f[i], &d);
      settings[i] = d;
    }
    form_set_decimals(settings);
  }
  bind_variables();
}

}  // namespace

void KXBL09() {
  State state;
  st = &state;
  start();
  static const char* const kItems[] = {"", "Detail", "Summary"};
  for (;;) {
    const int choice = menu_select(kItems, 2, 0);
    if (choice == 1) bl09_detail();
    if (choice == 2) bl09_summary();
  }
}
