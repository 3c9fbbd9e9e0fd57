// The menu line and the break menu (see menu.h).
#include "lib/menu.h"

#include <cstring>
#include <string>

#include "lib/edit.h"
#include "lib/hlp.h"
#include "lib/kbd.h"
#include "lib/msg.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"

namespace {

constexpr int kMenuRow = 22;
constexpr int kMessageRow = 23;
constexpr int kMenuTextMax = 64;
constexpr int kAnswerLen = 15;
constexpr int kAnswerAttr = SCR_BRIGHT | 0x40;  // bright, upper case
constexpr int kRefusedSection = 21;
constexpr int kRefusedMessage = 413;

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_upper(int c) { return c >= 'A' && c <= 'Z'; }
int upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// True when `answer` is a prefix of the upper-cased `text`.
bool answer_begins(const char* text, const char* answer) {
  for (; *answer; ++answer, ++text) {
    if (*text == 0 || upper(static_cast<unsigned char>(*text)) != *answer) return false;
  }
  return true;
}

void build_menu_text(const char* const* items, int count, char* out) {
  std::string text = "Select- Quit,";
  for (int i = 1; i <= count; ++i) {
    text += items[i];
    text += ',';
  }
  text.back() = ':';
  if (text.size() > kMenuTextMax) text.resize(kMenuTextMax);
  std::memcpy(out, text.c_str(), text.size() + 1);
}

void show_line(int row, int attr, const char* text, const char* suffix) {
  scr_clear_line(row);
  scr_set_cursor(row, 0);
  scr_change_attr(attr);
  scr_put_text(text, -1);
  scr_put_text(suffix, -1);
  scr_flush();
}

void bell() {
  scr_put_char(7);
  scr_flush();
}

// The number of an answer that begins with a digit, read as the C library's
// atoi reads it: the leading digits, anything after them ignored ("001" is 1,
// "5A" is 5); -1 for an answer that does not begin with a digit or whose
// number is above 99.
int answer_number(const char* answer) {
  if (!is_digit(answer[0])) return -1;
  int v = 0;
  for (const char* p = answer; is_digit(*p); ++p) {
    v = v * 10 + (*p - '0');
    if (v > 99) return -1;
  }
  return v;
}

void menu_help() {
  if (ses_program_number != 0) {
    (void)hlp_show(ses_program_number, ses_program_number, 'X', 0);
  } else {
    (void)hlp_show(0, 0, 'O', 0);
  }
}

[[noreturn]] void quit(int mode) {
  if (mode == 2) pgm_chain("MAINMENU");
  pgm_chain("P00");
}

// Handles a 'P' answer of the program-request form: chains, or in mode 3
// refuses it with a message and returns.
void program_request(const char* name, int mode) {
  if (mode == 3) {
    (void)msg_report(kRefusedSection, kRefusedMessage, nullptr);
    return;
  }
  pgm_chain(name);
}

// 1..count for the first item the answer begins, else 0.
int find_item(const char* const* items, int count, const char* answer) {
  for (int i = 1; i <= count; ++i) {
    if (answer_begins(items[i], answer)) return i;
  }
  return 0;
}

}  // namespace

bool menu_program_request(const char* answer, const char* module, char* out) {
  const std::size_t n = std::strlen(answer);
  if (answer[0] != 'P') return false;
  char mod[4];
  const char* digits = nullptr;
  if (n >= 2 && n <= 3) {
    std::memcpy(mod, module, 4);
    digits = answer + 1;
  } else if (n >= 5 && n <= 7) {
    const char* m = answer + 1;
    if (!is_upper(m[0]) || !(is_upper(m[1]) || is_digit(m[1])) || !is_upper(m[2]) ||
        !is_upper(m[3])) {
      return false;
    }
    std::memcpy(mod, m, 4);
    digits = answer + 5;
  } else {
    return false;
  }
  int number = 0;
  for (const char* d = digits; *d; ++d) {
    if (!is_digit(*d)) return false;
    number = number * 10 + (*d - '0');
  }
  out[0] = 'P';
  std::memcpy(out + 1, mod, 4);
  out[5] = static_cast<char>('0' + number / 10);
  out[6] = static_cast<char>('0' + number % 10);
  out[7] = 0;
  return true;
}

int menu_select(const char* const* items, int count, int mode) {
  char text[kMenuTextMax + 1];
  build_menu_text(items, count, text);
  int p_item = 0;
  for (int i = 1; i <= count && p_item == 0; ++i) {
    if (items[i][0] == 'P') p_item = i;
  }
  const bool numbers = count > 0 && items[count][0] == '#';
  const int answer_col = static_cast<int>(std::strlen(text));
  for (;;) {
    show_line(kMenuRow, 0, text, "");
    char answer[kAnswerLen + 1] = "";
    if (edit_field(kMenuRow, answer_col, kAnswerAttr, -kAnswerLen, answer) == RC_HELP) {
      menu_help();
      continue;
    }
    scr_change_attr(0);
    scr_set_cursor(kMenuRow, 79);
    scr_flush();
    switch (answer[0]) {
      case 0:
        continue;
      case '#':
        show_line(kMessageRow, SCR_BRIGHT, "Please Enter A Number From The Above Menu\a", "");
        msg_shown = 1;
        continue;
      case 'Q':
        show_line(kMenuRow, SCR_BRIGHT, "Quit Selected.", "");
        if (mode == 1 || mode == 3) return 0;
        if (mode == 0 || mode == 2) quit(mode);
        continue;
      case 'P': {
        // A program request only in its own form; any other 'P' answer is
        // matched against the items.
        char name[8];
        const bool p_prefix = p_item != 0 && answer_begins(items[p_item], answer);
        if (!p_prefix && menu_program_request(answer, ses_module_code, name)) {
          program_request(name, mode);
          continue;
        }
        break;
      }
      default:
        break;
    }
    const int item = find_item(items, count, answer);
    if (item != 0) {
      show_line(kMenuRow, 0, items[item], " Selected.");
      return item;
    }
    const int number = answer_number(answer);
    if (numbers && number >= 0) return count + number;
  }
}

void menu_break(int full_screen) {
  const int saved = window_depth;
  window_depth = 0;
  const char prompt[] = "Abort exit, Quit, Product menu, Module menu:";
  const char fill[3] = {static_cast<char>(ses_station_record[SES_ST_FILL]), '\b', 0};
  for (;;) {
    scr_change_attr(0);
    if (full_screen) {
      show_line(kMessageRow, 0, prompt, fill);
    } else {
      scr_put_text("\r\n", -1);
      scr_put_text(prompt, -1);
      scr_put_text(fill, -1);
      scr_flush();
    }
    const int key = kbd_get_key(0);
    if (full_screen) {
      scr_clear_line(kMessageRow);
    } else {
      scr_put_char('\r');
      scr_put_repeat(' ', 70);
      scr_put_char('\r');
      scr_flush();
    }
    switch (key) {
      case 'A':
      case 'a':
        window_depth = saved;
        return;
      case 'M':
      case 'm':
        pgm_chain(std::strcmp(ses_module_code, "ORAX") == 0 ? "MAINMENU" : "P00");
      case 'P':
      case 'p':
        pgm_chain("MAINMENU");
      case 'Q':
      case 'q':
        scr_clear_screen();
        sys_exit(0);
      default:
        bell();
    }
  }
}
