// The pop-up calculator (see calc.h for its screen, state and order of calls).
#include "lib/calc.h"

#include <cstring>

#include "lib/edit.h"
#include "lib/hlp.h"
#include "lib/kbd.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/win.h"

namespace {

constexpr double kDisplayLow = -999999999.999;
constexpr double kDisplayHigh = 999999999.9999;
constexpr int kAttrNormal = 16;
constexpr int kAttrText = 32;
constexpr int kAttrTitle = 4;
constexpr int kAttrError = 2;
constexpr int kDisplayRow = 3;
constexpr int kTapeColumn = 28;
constexpr int kTapeRows = 13;

// One state serves every popup: calc_popup resets it after the window opens, and its values stay
// readable after the window closes.
CalcState g;
const CalcScreen* g_test_screen = nullptr;
// Null until the first calc_popup chooses a screen, so nothing that draws or reads a key may run
// before that.
const CalcScreen* scr_ops = nullptr;

// --- the real screen -------------------------------------------------------

int real_open(int top, int left, int height, int width, int attr) {
  return win_open(top, left, height, width, attr);
}
void real_close() { (void)win_close(); }
void real_text(int row, int col, int attr, const char* s) { scr_print_at(row, col, attr, "%s", s); }
int real_key(int row, int col) {
  char none[2] = "";
  return edit_field(row, col, 0, 0, none);
}
void real_bell() {
  scr_put_char(7);
  scr_flush();
}
void real_help() { (void)hlp_show(ses_program_number, 0, HLP_CALCULATOR, 0); }
int real_refuse() { return msg_report(0, RC_INVALID, ""); }

const CalcScreen kRealScreen = {real_open, real_close, real_text,  real_key,
                                real_bell, real_help,  real_refuse};

// --- values ---------------------------------------------------------------

bool in_range(double v) { return v >= kDisplayLow && v <= kDisplayHigh; }

double rounded4(double v) {
  (void)num_round(&v, 4, 'N');
  return v;
}

// The total op entry, without ever dividing by zero.
double apply(int op, double total, double entry) {
  switch (op) {
    case '*':
      return total * entry;
    case '+':
      return total + entry;
    case '-':
      return total - entry;
    case '/':
      return entry == 0.0 ? CALC_DIV_ZERO : total / entry;
    default:
      return entry;
  }
}

bool is_operator(int key) { return key == '+' || key == '-' || key == '*' || key == '/'; }

// --- the keypad legend ----------------------------------------------------

struct LegendItem {
  int row, col;
  const char* text;
  char key;  // letter used for tape labels
};

constexpr LegendItem kLegend[] = {
    {5, 2, "MC", 'Z'},  {5, 8, "7", '7'},   {5, 13, "8", '8'},  {5, 18, "9", '9'},
    {5, 23, "*", '*'},  {7, 2, "MR", 'Y'},  {7, 8, "4", '4'},   {7, 13, "5", '5'},
    {7, 18, "6", '6'},  {7, 23, "/", '/'},  {9, 2, "M-", 'X'},  {9, 8, "1", '1'},
    {9, 13, "2", '2'},  {9, 18, "3", '3'},  {9, 23, "-", '-'},  {11, 2, "M+", 'W'},
    {11, 8, "0", '0'},  {11, 13, ".", '.'}, {11, 18, "=", '='}, {11, 23, "+", '+'},
    {13, 3, "S", 'S'},  {13, 7, "Q", 'Q'},  {13, 11, "C", 'C'}, {13, 15, "N", 'N'},
    {13, 19, "T", 'T'}, {13, 23, "%", '%'},
};

const char* legend_label(int code) {
  for (const LegendItem& item : kLegend)
    if (item.key == code) return item.text;
  // Code 0 matches no legend item, which is how a result line on the tape gets a value without a
  // label.
  return "";
}

// A zero byte in the station record means that no line character is set, and the plain ASCII
// fallback is drawn instead.
char line_char(int offset, char fallback) {
  const char c = static_cast<char>(ses_station_record[offset]);
  return c ? c : fallback;
}
char vertical_char() { return line_char(SES_ST_VLINE, '|'); }
char horizontal_char() { return line_char(SES_ST_HLINE, '-'); }

// --- drawing --------------------------------------------------------------

void text_at(int row, int col, int attr, const char* s) { scr_ops->text(row, col, attr, s); }

void paint_frame() {
  const char vline[2] = {vertical_char(), 0};
  char hline[26];
  std::memset(hline, horizontal_char(), 25);
  hline[25] = 0;
  for (int row = 1; row <= 13; ++row) {
    // The bar lands in column 1 + 48 = 49. Tape lines put theirs in the same place, 21 characters
    // after column 28, so the rule stays unbroken as lines fill in.
    text_at(row, 1, kAttrText, pf_string("%48r%c%4r", ' ', vertical_char(), ' ').c_str());
    text_at(row, 26, kAttrNormal, vline);
  }
  text_at(0, 18, kAttrTitle, pf_string("Calculator-%s", "03.10").c_str());
  text_at(2, 1, kAttrNormal, hline);
  text_at(4, 1, kAttrNormal, hline);
  text_at(1, 1, kAttrText, "Memory");
  for (const LegendItem& item : kLegend) text_at(item.row, item.col, kAttrText, item.text);
  text_at(14, 5, kAttrTitle, "F1=Help");
}

// --- the tape -------------------------------------------------------------

void tape_take_lines() {
  g.tape_size = 0;
  while (g.tape_size < CALC_TAPE_MAX) {
    void* line = mem_alloc(CALC_LINE_SIZE);
    // A failed allocation just ends the tape early. The ring then works with the lines it has, and
    // with none calc_tape_add returns at once.
    if (!line) break;
    g.tape[g.tape_size++] = static_cast<char*>(line);
  }
}

void tape_free_lines() {
  for (int i = g.tape_size; i-- > 0;) {
    mem_free(g.tape[i]);
    g.tape[i] = nullptr;
  }
  g.tape_size = 0;
}

// Clears the text and restarts the numbering but keeps the allocated lines, so the ring can be
// filled again without going back to the pool.
void tape_empty() {
  for (int i = 0; i < g.tape_size; ++i) std::memset(g.tape[i], 0, CALC_LINE_SIZE);
  g.lines_written = g.first_held = g.first_shown = 0;
}

int last_line() { return g.lines_written - 1; }

void tape_view_at(int first) {
  g.first_shown = first;
  // With fewer lines than rows the view ends at the newest line: 5 lines seen from 0 give last =
  // 4. On an empty tape last is -1 and nothing is drawn.
  const int last = first + kTapeRows - 1 < last_line() ? first + kTapeRows - 1 : last_line();
  calc_tape_show(first, last);
}

void tape_scroll(int step) {
  const int first = g.first_shown + step;
  // Going up stops at the oldest line still in the ring, going down when the newest line is in the
  // bottom row. With 20 lines held, first may run from 0 to 7.
  const bool ok = step < 0 ? first >= g.first_held : first + kTapeRows - 1 <= last_line();
  if (!ok) {
    scr_ops->bell();
    return;
  }
  tape_view_at(first);
}

// --- the number text ------------------------------------------------------

// Reads the entry back from the number text, keeping the entry's sign.
void entry_from_text(const char* digits) {
  double v = 0;
  if (num_parse(digits, &v, 'D') != 0) v = 0;
  // The number text holds only the magnitude, because calc_format_number drops the sign, so the
  // sign has to come from the old entry.
  g.entry = g.entry < 0 ? -v : v;
}

void start_entry_once() {
  // The flag is cleared on each entry to calc_key_loop. The first editing key after a command
  // therefore replaces the displayed result, and later ones extend the new entry.
  if (g.started) return;
  g.started = true;
  g.entry = 0;
  g.decimal_mode = 0;
  calc_show_entry(0);
}

void type_digit(int key) {
  if (g.decimal_mode > 0) {
    if (g.decimal_mode > 4) {
      scr_ops->bell();
      return;
    }
    calc_format_number(g.entry);
    // Columns 0-8 hold the integer digits, 9 the point and 10-13 the decimals. After "1." the mode
    // is 1, so a '5' goes to column 10 and the text reads 1.5000; the mode then becomes 2.
    g.number_text[9 + g.decimal_mode] = static_cast<char>(key);
    // Ends the text before its sign column, so that only digits and the point are parsed.
    g.number_text[14] = 0;
    ++g.decimal_mode;
    entry_from_text(g.number_text);
    return;
  }
  const double digit = key - '0';
  // A negative entry grows away from zero: -12 followed by 3 gives -120 - 3 = -123.
  const double next = g.entry < 0 ? g.entry * 10 - digit : g.entry * 10 + digit;
  if (!in_range(g.entry * 10) || !in_range(next)) {
    scr_ops->bell();
    return;
  }
  g.entry = next;
}

void delete_digit() {
  calc_format_number(g.entry);
  g.number_text[14] = 0;
  if (g.decimal_mode > 1) {
    --g.decimal_mode;
    // The mode points at the next free decimal, so it steps back first. After 12.34 it is 3,
    // becomes 2, and column 11 turns to '0', leaving 12.3000.
    g.number_text[9 + g.decimal_mode] = '0';
    entry_from_text(g.number_text);
    return;
  }
  // Without decimals typed: the last integer digit goes (the text without its
  // ninth character) and decimal mode ends.
  std::memmove(g.number_text + 8, g.number_text + 9, 6);
  g.decimal_mode = 0;
  entry_from_text(g.number_text);
}

// The percentage is taken of the running total: in 200+10% the entry goes from 10 to 0.1 and then
// to 200 * 0.1 = 20. The tape line is written first so that it records the 10 that was typed.
void take_percent() {
  calc_tape_add(g.entry, '%');
  g.entry = rounded4(g.entry * 0.01);
  g.entry = rounded4(g.total * g.entry);
}

// Keys that edit the entry; the first of them in a key-loop call starts a new
// entry. Answers false for any other key.
bool edit_entry(int key) {
  const bool digit = key >= '0' && key <= '9';
  const bool del = key == KEY_DEL_LEFT || key == KEY_DEL_CHAR || key == KEY_LEFT;
  // The right arrow is accepted too, but beyond starting a new entry and redrawing it, it changes
  // nothing.
  if (!digit && !del && key != '%' && key != '.' && key != KEY_RIGHT) return false;
  start_entry_once();
  if (key == '%') {
    take_percent();
  } else if (key == '.') {
    if (g.decimal_mode > 0)
      scr_ops->bell();
    else
      g.decimal_mode = 1;
  } else if (del) {
    delete_digit();
  } else if (digit) {
    type_digit(key);
  }
  calc_show_entry(g.entry);
  return true;
}

void clear_error_marks() {
  if (g.error_mark) {
    text_at(kDisplayRow, 2, kAttrText, "     ");
    g.error_mark = false;
  }
  if (g.mem_error_mark) {
    text_at(1, 1, kAttrText, "Memory");
    g.mem_error_mark = false;
    // The label is redrawn because the error text covered it, and the memory is set to 0 before it
    // is shown again.
    g.memory = 0;
    calc_show_memory();
  }
}

// The second key of a memory key ('M' then '+', '-', 'C' or 'R'): answers the
// command to return, or 0 to go on reading keys.
int memory_key(int before_m) {
  const int key = scr_ops->key(kDisplayRow, g.cursor_col);
  const int k = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
  if (k == 'C') return 'Z';
  if (k == 'R') return 'Y';
  if (k != '+' && k != '-') {
    scr_ops->bell();
    return 0;
  }
  // Right after an operator the total is meant, otherwise the entry: 2+5+M+ stores 7, while 2+5M+
  // stores 5.
  const double amount = is_operator(before_m) ? g.total : g.entry;
  g.memory += k == '+' ? amount : -amount;
  calc_tape_add(amount, k == '+' ? 'W' : 'X');
  calc_show_memory();
  return 0;
}

// One key of the key loop: answers a command, or 0 to read the next key.
int loop_key(int key) {
  if (key == KEY_F1) {
    scr_ops->help();
    return 0;
  }
  if (key == KEY_UP || key == KEY_DOWN) {
    tape_scroll(key == KEY_UP ? -1 : 1);
    return 0;
  }
  // Help and tape scrolling have returned by now, so an error mark stays visible while the user
  // looks back through the tape.
  clear_error_marks();
  // The previous key must be saved before it is overwritten. The operator test below uses it, and
  // run_command gets it through before_cmd to recognise '=' straight after an operator.
  const int before = g.prev_key;
  g.prev_key = key;
  g.before_cmd = before;
  if (is_operator(key) && is_operator(before)) {
    g.pending = key;
    // A negative code writes a tape line with the new operator alone, because no new operand was
    // entered.
    calc_tape_add(0, -key);
    return 0;
  }
  if (key == 'M') return memory_key(before);
  if (key == KEY_ESC || key == 'Q') return -1;
  if (key == 'S') return -2;
  if (key == 'T' || key == 'C' || key == '=') return key;
  if (is_operator(key)) {
    calc_tape_add(g.entry, key);
    return key;
  }
  if (key == 'N') {
    g.entry = -g.entry;
    calc_show_entry(g.entry);
    return 0;
  }
  if (!edit_entry(key)) scr_ops->bell();
  return 0;
}

// --- the commands ---------------------------------------------------------

void show_total() { calc_show_entry(g.total); }

void press_equals(bool after_operator) {
  if (after_operator) g.entry = 0;
  // A repeated '=' applies the last operand again: 2+3= leaves total 5 and operand 3, and the next
  // '=' gives 8. The tape first gets the total with its operator, so the repeated sum can be read
  // there.
  if (g.eq_count > 0) {
    calc_tape_add(g.total, g.pending);
    g.entry = g.last_operand;
  }
  if (g.pending == 0) {
    g.total = g.entry;
    calc_tape_add(g.entry, '=');
  } else {
    g.total = apply(g.pending, g.total, g.entry);
    calc_tape_add(g.entry, '=');
    g.total = rounded4(g.total);
    calc_tape_add(g.total, 0);
    calc_tape_add(0, 255);
  }
  ++g.eq_count;
  // The operand has to be kept before the entry takes the total. The entry then carries the result
  // into a following operator.
  g.last_operand = g.entry;
  g.entry = g.total;
  show_total();
}

// An operator key: answers false when a zero divisor leaves nothing to show.
bool press_operator(int op) {
  // After '=' the pending operation is already done, so the operator only takes the result as its
  // left side: 2+3=*4= gives 5 * 4 = 20.
  if (g.eq_count > 0) {
    g.pending = op;
    g.eq_count = 0;
    g.total = g.entry;
  } else {
    if (g.pending != 0) {
      g.total = apply(g.pending, g.total, g.entry);
      if (g.pending == '/' && g.entry == 0.0) {
        g.pending = op;
        return false;
      }
    } else {
      g.total = g.entry;
    }
    g.total = rounded4(g.total);
    g.pending = op;
  }
  show_total();
  return true;
}

void run_command(int cmd, int before) {
  switch (cmd) {
    case '=':
      press_equals(is_operator(before));
      break;
    case 'C':
      // Clear resets the calculation but leaves the memory and the tape's earlier lines alone.
      g.entry = g.total = 0;
      g.eq_count = 0;
      g.pending = 0;
      calc_tape_add(0, 'C');
      show_total();
      break;
    case 'T':
      tape_empty();
      for (int row = 1; row <= kTapeRows; ++row)
        text_at(row, kTapeColumn, kAttrText,
                pf_string("%21r%c%4r", ' ', vertical_char(), ' ').c_str());
      break;
    case 'Y':
      g.entry = g.memory;
      calc_tape_add(g.entry, 'Y');
      calc_show_entry(g.entry);
      break;
    case 'Z':
      // The old memory value becomes the entry before the memory is zeroed, so 9M+MC shows 9.
      g.entry = g.memory;
      g.memory = 0;
      calc_tape_add(g.entry, 'Z');
      calc_show_entry(g.entry);
      calc_show_memory();
      break;
    default:
      if (!press_operator(cmd)) return;
      break;
  }
}

// The field's text of the entry, cut to the width: decimals may go (2/3 in
// four places is "0.66"), digits before the point may not (false).
bool select_text(char* out, int width) {
  char text[64];
  pf_sprintf(text, "%.4lf", g.entry);
  const int len = static_cast<int>(std::strlen(text));
  const int keep = width < len ? (width > 0 ? width : 0) : len;
  const char* point = std::strchr(text, '.');
  const int point_at = point ? static_cast<int>(point - text) : len;
  if (keep < point_at) return false;
  const int used = keep > 0 && keep - 1 == point_at ? keep - 1 : keep;  // no lone '.'
  std::memcpy(out, text, static_cast<size_t>(used));
  out[used] = 0;
  return true;
}

}  // namespace

void calc_format_number(double value) {
  // The absolute value is formatted here, and the sign is put in front of the grouped digits
  // below.
  num_format_double(value < 0 ? -value : value, g.number_text, 15, 4, 'N');
  // Copy the digits from the right, a comma between groups of three integer
  // digits, '-' before the first digit of a negative value.
  char out[19];
  int o = 18;
  out[o] = 0;
  // Takes the four decimals and the point. The longest display text, sign and two commas included,
  // has 17 characters and fits the 18 columns.
  for (int i = 13; i >= 9; --i) out[--o] = g.number_text[i];
  int digits = 0;
  for (int i = 8; i >= 0 && g.number_text[i] != ' '; --i) {
    if (digits > 0 && digits % 3 == 0) out[--o] = ',';
    out[--o] = g.number_text[i];
    ++digits;
  }
  if (value < 0) out[--o] = '-';
  while (o > 0) out[--o] = ' ';
  std::memcpy(g.display_text, out, sizeof out);
}

void calc_show_entry(double value) {
  if (!in_range(value)) {
    // The mark fills columns 2-6, left of the number, whose old text stays on the display until
    // the next value is shown.
    text_at(kDisplayRow, 2, kAttrError, "\aError");
    g.error_mark = true;
    g.pending = 0;
    g.entry = g.total = 0;
    return;
  }
  calc_format_number(value);
  text_at(kDisplayRow, 7, kAttrText, g.display_text);
  if (g.decimal_mode > 0) {
    // The cursor waits one column left of the next decimal. The display text starts in column 7
    // with its point in column 20, so mode 1 gives 20 and mode 2 gives 21.
    g.cursor_col = g.decimal_mode + 19;
  } else if (value == 0) {
    g.cursor_col = 18;
  } else {
    int first = 0;
    while (g.display_text[first] == ' ') ++first;
    g.cursor_col = first + 6;
  }
}

void calc_show_memory() {
  if (!in_range(g.memory)) {
    text_at(1, 1, kAttrError, " \aError");
    g.mem_error_mark = true;
    g.memory = 0;
    return;
  }
  calc_format_number(g.memory);
  text_at(1, 7, kAttrText, g.display_text);
}

void calc_tape_add(double value, int code) {
  if (g.tape_size == 0) return;
  // Restarting here bounds the line count; numbering on the tape then begins again at 1.
  if (g.lines_written >= CALC_TAPE_RESTART) tape_empty();
  char* line = g.tape[g.lines_written % g.tape_size];
  std::memset(line, 0, CALC_LINE_SIZE);
  if (code < 0) {
    calc_format_number(value);
    // The display text is 18 characters wide, so the operator lands after 20 blanks, where the
    // label starts on a value line.
    const int blanks = static_cast<int>(std::strlen(g.display_text)) + 2;
    std::memset(line, ' ', static_cast<size_t>(blanks));
    line[blanks] = static_cast<char>(-code);
  } else if (code == 255) {
    // a blank line
  } else if (!in_range(value)) {
    pf_snprintf(line, CALC_LINE_SIZE, "Overflow Error");
  } else {
    calc_format_number(value);
    pf_snprintf(line, CALC_LINE_SIZE, "%s  %s", g.display_text, legend_label(code));
  }
  ++g.lines_written;
  if (g.lines_written - g.first_held > g.tape_size) g.first_held = g.lines_written - g.tape_size;
  const int first = g.lines_written > kTapeRows ? g.lines_written - kTapeRows : 0;
  // A ring shorter than the view has already lost some of the last 13 lines, so the view then
  // starts at the first line held.
  tape_view_at(first < g.first_held ? g.first_held : first);
}

void calc_tape_show(int first, int last) {
  for (int n = first; n <= last; ++n) {
    const char* line = g.tape[n % g.tape_size];
    text_at(n - first + 1, kTapeColumn, kAttrText,
            pf_string("%-21.21s%c%4d", line, vertical_char(), n + 1).c_str());
  }
}

int calc_key_loop() {
  g.started = false;
  for (;;) {
    const int raw = scr_ops->key(kDisplayRow, g.cursor_col);
    int key = raw >= 'a' && raw <= 'z' ? raw - 'a' + 'A' : raw;
    // Enter acts as '='.
    if (key == 13) key = '=';
    const int cmd = loop_key(key);
    if (cmd != 0) return cmd;
  }
}

int calc_popup(char* out, int width) {
  scr_ops = g_test_screen ? g_test_screen : &kRealScreen;
  const int rc = scr_ops->open(4, 12, 14, 54, kAttrNormal);
  // A failed open returns before the state is reset or a tape line is taken, so there is nothing
  // to undo.
  if (rc != 0) return rc;
  // The reset also drops the tape pointers, which is possible because the previous popup gave its
  // lines back before it ended.
  g = CalcState{};
  paint_frame();
  tape_take_lines();
  tape_empty();
  calc_show_memory();
  g.cursor_col = 25;
  calc_show_entry(0);
  for (;;) {
    const int cmd = calc_key_loop();
    if (cmd == -1) break;
    if (cmd == -2) {
      if (select_text(out, width)) break;
      (void)scr_ops->refuse();
      continue;
    }
    run_command(cmd, g.before_cmd);
  }
  tape_free_lines();
  scr_ops->close();
  return 0;
}

// Only the pointer is kept, so the screen object must outlive the popups that use it. A popup
// already running keeps the screen it started with.
void calc_set_screen(const CalcScreen* screen) { g_test_screen = screen; }

const CalcState& calc_state() { return g; }
