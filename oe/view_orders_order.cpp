// View Orders (KXOE06), the orders view: one order found by number,
// customer, name, salesperson or customer P.O., then its boxes ("Boxes
// (Y/N)"), and its lines page ("Lines (Y/N)"): 17 lines a page, "R" the next
// page, "T" the order's totals with all its taxes, a row number the chosen
// line with its serial records (the serial list, each record's boxes) and
// its boxes.
//
// Screens (kit/screens/KXOE.toml, program 6): 6 the order, 7 and 8 the
// questions, 9 and 10 the order's boxes, 11-14 the lines page with 39 and
// 38 (the warehouse and serial parts), 15 and 16 the line's questions, 34
// the totals, 20-22 the serial list, 35-37 a serial record's boxes, 17-19 a
// line's boxes. Nothing is written: "T" adds the taxes in the header
// buffer only, and puts the stored tax back before the header is read
// again.
#include <cstring>

#include "bl/bl_reports.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/rc.h"
#include "oe/oe_records.h"
#include "oe/view_orders.h"

namespace {

constexpr int kMsgInvalid = 62;
constexpr int kGOrder = 6, kGBoxesAsk = 7, kGLinesAsk = 8, kGBoxes = 9, kGBoxesCmd = 10;
constexpr int kGLineHead = 11, kGLineCmd = 12, kGLines = 13, kGChosen = 14, kGSerialsAsk = 15;
constexpr int kGLineBoxesAsk = 16, kGLineBoxesHead = 17, kGLineBoxes = 18, kGLineBoxesCmd = 19;
constexpr int kGSerialHead = 20, kGSerials = 21, kGSerialCmd = 22, kGTotals = 34;
constexpr int kGSerialBoxesHead = 35, kGSerialBoxes = 36, kGSerialBoxesCmd = 37;
constexpr int kGSerialPart = 38, kGWarehousePart = 39;
constexpr int kLineCmdPosition = 9;

int slot(int file) { return oe06.oe[file]; }

template <typename T>
T field(FieldRef f, int file) {
  T v{};
  (void)dd_get_field(f.group, f.number, &v, slot(file));
  return v;
}

void put(FieldRef f, double v, int file) { (void)dd_put_field(f.group, f.number, &v, slot(file)); }

void view_frame(int group) {
  form_frame(group);
  (void)form_paint(group);
}

void view_show(int group) {
  view_frame(group);
  (void)form_show_group(group, 0);
}

// A question: 'Y', another letter (' ' for none), or 45 on Escape.
int ask(int group) {
  oe06.answer[0] = '\0';
  (void)form_paint(group);
  int status = 0;
  if (form_enter(-group, 0, &status) == RC_BACK) return RC_BACK;
  const char c = oe06_letter(oe06.answer);
  return c == 0 ? ' ' : c;
}

// A command of a list, its text cleared first unless `keep`: 45 on Escape,
// else 0 with the text in oe06.command.
int command(int group, int position, bool keep) {
  if (!keep) oe06.command[0] = '\0';
  int status = 0;
  return form_enter(-group, position, &status) == RC_BACK ? RC_BACK : RC_OK;
}

// The order's screen again, with its questions as the key entry paints them.
void order_again() {
  view_show(kGOrder);
  if (oe06.first_line != 0) (void)form_paint(kGLinesAsk);
  if (oe06.first_box != 0) (void)form_paint(kGBoxesAsk);
}

// ---- pages of a chain (boxes) ----

// Shows the page of the chain that begins at *next (0: at `first`) in rows
// 1..rows of group; a record that cannot be read ends the page. *next
// becomes the record after the page, 0 when the chain ran out (the next page
// begins with the first again).
void chain_page(int file, std::int32_t first, std::int32_t* next, int group, int rows) {
  std::int32_t r = *next != 0 ? *next : first;
  int row = 1;
  for (; row <= rows && r > 0; ++row) {
    if (oe06_read(file, r) != RC_OK) break;
    (void)form_show_group(group, row);
    r = field<std::int32_t>(OE_BOX_NEXT, file);
  }
  for (int n = row; n <= rows; ++n) (void)form_blank_group(group, n);
  *next = r > 0 ? r : 0;
}

// A list of boxes until "Q" (0) or Escape (45); `keep` keeps the command
// typed last (the order's list), else it is cleared before each entry.
int box_list(std::int32_t first, int rows_group, int rows, int cmd_group, bool keep) {
  std::int32_t next = 0;
  for (;;) {
    chain_page(OE_FILE_BOXES, first, &next, rows_group, rows);
    if (command(cmd_group, 0, keep) == RC_BACK) return RC_BACK;
    if (oe06_letter(oe06.command) == 'Q') return RC_OK;
  }
}

// ---- the lines page ----

void show_line_parts() {
  (void)form_paint(kGChosen);
  if (oe06.warehouses) (void)form_paint(kGWarehousePart);
  if (oe06.serials) (void)form_paint(kGSerialPart);
}

// The page of lines from `start` in rows 1-17 with the row table; deleted
// lines take no row; a line that cannot be read ends the page.
void lines_page(std::int32_t start) {
  const int lines = slot(OE_FILE_ORDER_LINES);
  std::int32_t steps = bl_chain_steps(lines);
  std::int32_t r = start;
  int row = 1;
  while (row <= OE06_LINE_ROWS && r > 0 && steps-- > 0) {
    if (oe06_read(OE_FILE_ORDER_LINES, r) != RC_OK) break;
    const std::int32_t next = field<std::int32_t>(OE_LINE_NEXT, OE_FILE_ORDER_LINES);
    if (field<std::int32_t>(OE_LINE_ITEM_REC, OE_FILE_ORDER_LINES) != ITEM_REC_DELETED_LINE) {
      oe06.line_rows[row] = r;
      (void)form_show_group(kGLines, row++);
    }
    r = next;
  }
  for (; row <= OE06_LINE_ROWS; ++row) {
    oe06.line_rows[row] = 0;
    (void)form_blank_group(kGLines, row);
  }
}

// The next page: after row 17's line, else from the order's first line.
void next_lines_page() {
  std::int32_t start = oe06.first_line;
  const std::int32_t last = oe06.line_rows[OE06_LINE_ROWS];
  if (last > 0) {
    if (oe06_read(OE_FILE_ORDER_LINES, last) != RC_OK) return;
    const std::int32_t next = field<std::int32_t>(OE_LINE_NEXT, OE_FILE_ORDER_LINES);
    if (next > 0) start = next;
  }
  lines_page(start);
}

// The lines page drawn again after a list: the heading, the parts, the
// chosen line's questions and values, then every row with its own line.
void lines_again() {
  view_show(kGLineHead);
  (void)form_paint(kGLineCmd);
  show_line_parts();
  if (oe06.line_serial != 0 && oe06.serials) (void)form_paint(kGSerialsAsk);
  if (oe06.line_box != 0) (void)form_paint(kGLineBoxesAsk);
  if (oe06.line > 0 && oe06_read(OE_FILE_ORDER_LINES, oe06.line) == RC_OK) {
    (void)form_show_group(kGChosen, 0);
    if (oe06.warehouses) (void)form_show_group(kGWarehousePart, 0);
    if (oe06.serials) (void)form_show_group(kGSerialPart, 0);
  }
  for (int row = 1; row <= OE06_LINE_ROWS; ++row) {
    const std::int32_t r = oe06.line_rows[row];
    if (r > 0 && oe06_read(OE_FILE_ORDER_LINES, r) == RC_OK)
      (void)form_show_group(kGLines, row);
    else
      (void)form_blank_group(kGLines, row);
  }
  // The chosen line back in the buffer for the lists opened from it.
  if (oe06.line > 0) (void)oe06_read(OE_FILE_ORDER_LINES, oe06.line);
}

// "T": the order's totals with all its taxes (36 + 121 + 186) in the header
// buffer, then the stored tax put back and the header read again.
void show_totals() {
  const double stored = field<double>(OE_HDR_TAX_TOTAL, OE_FILE_ORDER_HEADERS);
  put(OE_HDR_TAX_TOTAL,
      stored + field<double>(OE_HDR_TAX_ON_TOTAL, OE_FILE_ORDER_HEADERS) +
          field<double>(OE_HDR_LINE_TAX_TOTAL, OE_FILE_ORDER_HEADERS),
      OE_FILE_ORDER_HEADERS);
  view_show(kGTotals);
  put(OE_HDR_TAX_TOTAL, stored, OE_FILE_ORDER_HEADERS);
  (void)oe06_read(OE_FILE_ORDER_HEADERS, oe06.order);
}

// The row of a command text: 1-17 holding a line, else 0.
int chosen_row(const char* text) {
  std::int16_t row = 0;
  if (num_parse_int(text, &row) != RC_OK || row < 1 || row > OE06_LINE_ROWS) return 0;
  return oe06.line_rows[row] > 0 ? row : 0;
}

// The chosen line's serials and boxes questions, until the command is asked
// again.
void chosen_line_questions() {
  const bool serials = oe06.line_serial != 0 && oe06.serials;
  enum class Ask { Serials, Boxes, Done } at = serials ? Ask::Serials : Ask::Boxes;
  while (at != Ask::Done) {
    if (at == Ask::Serials) {
      const int a = ask(kGSerialsAsk);
      if (a == RC_BACK) return;
      if (a == 'Y')
        (void)oe06_line_serials();
      else
        at = Ask::Boxes;
      continue;
    }
    if (oe06.line_box == 0) return;
    const int a = ask(kGLineBoxesAsk);
    if (a == RC_BACK) {
      if (!serials) return;
      at = Ask::Serials;
      continue;
    }
    if (a != 'Y' || oe06_line_boxes() == RC_OK) return;
  }
}

// A row chosen: its line read and shown with its parts, then its questions.
void choose_line(int row) {
  oe06.line = oe06.line_rows[row];
  if (oe06_read(OE_FILE_ORDER_LINES, oe06.line) != RC_OK) {
    oe06.line = 0;
    return;
  }
  oe06.line_serial = field<std::int32_t>(OE_LINE_FIRST_SERIAL, OE_FILE_ORDER_LINES);
  oe06.line_box = field<std::int32_t>(OE_LINE_FIRST_BOX, OE_FILE_ORDER_LINES);
  if (oe06.line_serial != 0 && oe06.serials) (void)form_paint(kGSerialsAsk);
  if (oe06.line_box != 0) (void)form_paint(kGLineBoxesAsk);
  (void)form_show_group(kGChosen, 0);
  if (oe06.warehouses) (void)form_show_group(kGWarehousePart, 0);
  if (oe06.serials) (void)form_show_group(kGSerialPart, 0);
  chosen_line_questions();
}

// ---- the serial list ----

void serial_marker() {
  oe06.marker[0] = field<std::int32_t>(OE_SER_FIRST_BOX, OE_FILE_LINE_SERIALS) != 0 ? 'Y' : 'N';
  oe06.marker[1] = '\0';
}

void serials_page(std::int32_t* next) {
  std::int32_t r = *next != 0 ? *next : oe06.line_serial;
  int row = 1;
  for (; row <= OE06_SERIAL_ROWS && r > 0; ++row) {
    if (oe06_read(OE_FILE_LINE_SERIALS, r) != RC_OK) break;
    serial_marker();
    oe06.serial_rows[row] = r;
    (void)form_show_group(kGSerials, row);
    r = field<std::int32_t>(OE_SER_NEXT, OE_FILE_LINE_SERIALS);
  }
  for (; row <= OE06_SERIAL_ROWS; ++row) {
    oe06.serial_rows[row] = 0;
    (void)form_blank_group(kGSerials, row);
  }
  *next = r > 0 ? r : 0;
}

// The serial list's page again: each serial record read again.
void serials_again() {
  view_show(kGSerialHead);
  for (int row = 1; row <= OE06_SERIAL_ROWS; ++row) {
    const std::int32_t r = oe06.serial_rows[row];
    if (r > 0 && oe06_read(OE_FILE_LINE_SERIALS, r) == RC_OK) {
      serial_marker();
      (void)form_show_group(kGSerials, row);
    } else {
      (void)form_blank_group(kGSerials, row);
    }
  }
}

// A row of the serial list chosen: its boxes, or 62.
void serial_row(const char* text) {
  std::int16_t row = 0;
  if (num_parse_int(text, &row) != RC_OK || row < 1 || row > OE06_SERIAL_ROWS ||
      oe06.serial_rows[row] == 0) {
    (void)msg_report(0, kMsgInvalid, nullptr);
    return;
  }
  oe06.serial = oe06.serial_rows[row];
  if (oe06_read(OE_FILE_LINE_SERIALS, oe06.serial) != RC_OK) return;
  if (field<std::int32_t>(OE_SER_FIRST_BOX, OE_FILE_LINE_SERIALS) == 0) {
    (void)msg_report(0, kMsgInvalid, nullptr);
    return;
  }
  (void)oe06_serial_boxes();
}

}  // namespace

int oe06_order_boxes() {
  view_frame(kGBoxes);
  (void)form_paint(kGBoxesCmd);
  oe06.command[0] = 'R';
  oe06.command[1] = '\0';
  const int rc = box_list(oe06.first_box, kGBoxes, OE06_ORDER_BOXES, kGBoxesCmd, true);
  order_again();
  return rc;
}

int oe06_serial_boxes() {
  view_show(kGSerialBoxesHead);
  (void)form_paint(kGSerialBoxesCmd);
  const std::int32_t first = field<std::int32_t>(OE_SER_FIRST_BOX, OE_FILE_LINE_SERIALS);
  const int rc = box_list(first, kGSerialBoxes, OE06_SERIAL_BOXES, kGSerialBoxesCmd, false);
  serials_again();
  return rc;
}

int oe06_line_boxes() {
  view_show(kGLineBoxesHead);
  (void)form_paint(kGLineBoxesCmd);
  const int rc = box_list(oe06.line_box, kGLineBoxes, OE06_LINE_BOXES, kGLineBoxesCmd, false);
  lines_again();
  return rc;
}

int oe06_line_serials() {
  view_show(kGSerialHead);
  (void)form_paint(kGSerialCmd);
  for (std::int32_t& r : oe06.serial_rows) r = 0;
  std::int32_t next = 0;
  serials_page(&next);
  for (;;) {
    if (command(kGSerialCmd, 0, false) == RC_BACK) break;
    if (oe06_letter(oe06.command) == 'R')
      serials_page(&next);
    else
      serial_row(oe06.command);
  }
  lines_again();
  return RC_BACK;
}

int oe06_order_lines() {
  view_show(kGLineHead);
  (void)form_paint(kGLineCmd);
  show_line_parts();
  for (std::int32_t& r : oe06.line_rows) r = 0;
  oe06.line = oe06.line_serial = oe06.line_box = 0;
  lines_page(oe06.first_line);
  oe06.command[0] = '\0';
  for (;;) {
    const bool escape = command(kGLineCmd, kLineCmdPosition, true) == RC_BACK;
    const char c = oe06_letter(oe06.command);
    if (escape || c == 'Q') {
      order_again();
      return escape ? RC_BACK : RC_OK;
    }
    if (c == 'R') {
      next_lines_page();
    } else if (c == 'T') {
      show_totals();
    } else {
      const int row = chosen_row(oe06.command);
      if (row == 0)
        (void)msg_report(0, kMsgInvalid, nullptr);
      else
        choose_line(row);
    }
  }
}

void oe06_order_view() {
  view_frame(kGOrder);
  for (int kind :
       {OE06_KIND_ORDER, OE06_KIND_CUSTOMER, OE06_KIND_NAME, OE06_KIND_SALES, OE06_KIND_PO})
    std::memset(oe06.saved[kind], 0, OE06_KEY_ROOM);
  enum class State { Key, Boxes, Lines } state = State::Key;
  for (;;) {
    if (state == State::Key) {
      if (oe06_ask_order() == RC_BACK) {
        form_frame(kGOrder);
        form_frame(kGBoxesAsk);
        form_frame(kGLinesAsk);
        return;
      }
      state = State::Boxes;
    } else if (state == State::Boxes) {
      state = State::Lines;
      if (oe06.first_box == 0) continue;
      const int a = ask(kGBoxesAsk);
      if (a == RC_BACK) state = State::Key;
      if (a == 'Y' && oe06_order_boxes() == RC_BACK) state = State::Boxes;
    } else {
      state = State::Key;
      if (oe06.first_line == 0) continue;
      const int a = ask(kGLinesAsk);
      if (a == RC_BACK) state = oe06.first_box != 0 ? State::Boxes : State::Key;
      if (a == 'Y' && oe06_order_lines() == RC_BACK) state = State::Lines;
    }
  }
}
