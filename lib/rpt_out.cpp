// Report destinations and output (see rpt_out.h for the destinations and the
// order of calls).
#include "lib/rpt_out.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "lib/edit.h"
#include "lib/form.h"
#include "lib/hlp.h"
#include "lib/kbd.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/prn.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rpt.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "lib/wk.h"

// Asks where a report goes and sends finished lines there. report_context holds the chosen
// destination letter and the output file's slot; send switches on that letter and drops the bytes
// when none is set. rpt_output_line_checked adds the line end, counts the line, clears
// rpt_line_buffer and then looks at the keyboard, from where the pause menu can end the program.
// rpt_select_destination must come before rpt_start_output, and rpt_end_report and
// rpt_finish_output close the report again. The layout must still be loaded at that point, because
// rpt_end_page fills pages up to its length.
int rpt_line_counter = 0;
int rpt_printer_mode = 0;
char rpt_file_name[RPT_FILE_NAME_SIZE];
// Cleared by two '!' keys in a row, counted in rpt_bang_count; rpt_start_output turns it on again.
int rpt_check_on = 0;
int rpt_bang_count = 0;

namespace {

constexpr int kSectionDest = 69;
constexpr int kSectionWrite = 66;
constexpr int kSectionOpen = 78;
constexpr int kWaitTries = 32767;
constexpr char kPressReturn[] = "Please Enter RTN To Continue:";

char dest() { return static_cast<char>(report_context.dest); }
void set_dest(char d) { report_context.dest = static_cast<std::uint8_t>(d); }
int out_slot() { return report_context.output_slot; }
void set_out_slot(int s) { report_context.output_slot = static_cast<std::int16_t>(s); }

// Bytes straight to the console, past the screen's buffers (the auxiliary
// port and the scrolling screen of a report).
void console_text(const char* s, int n) {
  // Both settings are changed for this output alone, and the flush comes before they are restored
  // so that the characters leave under the same settings.
  const int active = ses_screen_active;
  ses_screen_active = 0;
  --scr_mirror_level;
  for (int i = 0; i < n; ++i) scr_put_char(static_cast<unsigned char>(s[i]));
  scr_flush();
  ++scr_mirror_level;
  ses_screen_active = active;
}

void station_string(int offset) {
  const char* s = scr_station_text(offset);
  console_text(s, static_cast<int>(std::strlen(s)));
}

int wait_key() {
  const int key = kbd_get_key(0);
  if (key == 26) menu_break(0);
  // Drops keys typed ahead, so that a burst of returns does not answer the next pauses too.
  kbd_discard_typeahead();
  return key;
}

void screen_pause(const char* before) {
  // before is a format that takes the prompt. The prompt's 29 characters are later overwritten by
  // 40 blanks; the padding behind them is blank already.
  pf_printf(before, kPressReturn);
  (void)wait_key();
  pf_printf("\r%40s\r", "");
}

bool all_blank(const char* line, int n) {
  for (int i = 0; i < n; ++i)
    if (line[i] != ' ') return false;
  return true;
}

void write_file(const char* bytes, int n) {
  if (out_slot() < 0 || out_slot() == RPT_SLOT_CLOSED) return;
  const int rc = rec_write(bytes, -1, n, out_slot());
  if (rc != RC_OK) (void)msg_report(kSectionWrite, rc, rpt_file_name);
}

void send(const char* bytes, int n) {
  switch (dest()) {
    case 'A':
    case 'S':
      console_text(bytes, n);
      break;
    case 'P':
    case 'C':
      (void)prn_write(bytes, n);
      break;
    case 'F':
      write_file(bytes, n);
      break;
    default:
      break;
  }
}

// Opens the output file at its end when it is closed: 0 or the reported code.
int open_output_file() {
  if (out_slot() != RPT_SLOT_CLOSED && out_slot() >= 0) return RC_OK;
  int slot = -1;
  // Opens at the end, so output resumed after a pause is appended to the lines already written.
  const int rc = rec_open(rpt_file_name, REC_OPEN_AT_END, &slot);
  if (rc != RC_OK) return msg_report(kSectionOpen, rc, rpt_file_name);
  set_out_slot(slot);
  return RC_OK;
}

void close_output_file() {
  if (out_slot() >= 0 && out_slot() != RPT_SLOT_CLOSED) (void)rec_close(out_slot());
  set_out_slot(RPT_SLOT_CLOSED);
}

// --- the pause menu ------------------------------------------------------------

[[noreturn]] void abort_output(bool module_menu) {
  // The report is ended before rec_close_all because ending it may still write page filling. The
  // name built below has room for 7 characters and the NUL, as in PUTIL05.
  rpt_end_report();
  rpt_finish_output();
  rpt_repeat_index = 0;
  rec_close_all();
  if (std::strcmp(ses_module_code, "UTIL") != 0) (void)wk_delete();
  if (module_menu) pgm_chain("P00");
  char name[8];
  pf_sprintf(name, "P%s%02d", ses_module_code, ses_program_number);
  pgm_chain(name);
}

void pause_output() {
  // The page goes on where it was: a file is only closed, not paged.
  if (dest() == 'F') close_output_file();
  if (dest() == 'A') station_string(SES_ST_AUX_END);
  const char fill =
      static_cast<char>(ses_station_record[SES_ST_FILL] ? ses_station_record[SES_ST_FILL] : '_');
  for (;;) {
    pf_printf("\rSelect- Continue,Abort Print,Module Menu:%c\b", fill);
    const int key = kbd_get_key(1);
    const int k = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
    if (k == 'A' || k == 'M') abort_output(k == 'M');
    if (k == 'C') {
      pf_printf("\r%43r\r", ' ');
      // Restores what the pause undid: the file is reopened at its end or the aux start string
      // sent again, with the line counter unchanged.
      if (dest() == 'F') (void)open_output_file();
      if (dest() == 'A') station_string(SES_ST_AUX_START);
      return;
    }
    pf_printf("\r%50s\rInvalid Entry - Try Again.\n", "");
  }
}

// --- the destination question ----------------------------------------------------

void prompt(const char* text) {
  scr_clear_line(22);
  scr_print_at(22, 0, 0, "%s", text);
}

// One answer of `len` characters at (22, col): the editor's result.
int ask(int col, int attr, int len, char* text) { return edit_field(22, col, attr, len, text); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// False stands for both No and Back; *rc separates them for a caller that needs to know.
bool yes_no(const char* question, int col, char help, int* rc) {
  for (;;) {
    prompt(question);
    char a[2] = "";
    *rc = ask(col, 0x41, 1, a);
    if (*rc == RC_HELP) {
      (void)hlp_show(ses_program_number, 0, help, 0);
      continue;
    }
    if (*rc == RC_BACK) return false;
    if (upper(a[0]) == 'Y') return true;
    if (upper(a[0]) == 'N') return false;
    (void)msg_report(kSectionDest, RC_INVALID, "");
  }
}

// Opens printer n, offering to wait while it is busy: 0, or 45 to ask the
// printer number again.
int open_printer(int n) {
  for (;;) {
    const int rc = prn_open(n);
    if (rc == RC_OK) return RC_OK;
    (void)msg_report(kSectionDest, rc, "");
    int answer = 0;
    if (!yes_no("Do You Want To Wait   (Y/N)", 20, 'T', &answer)) return RC_BACK;
    // Tries again with a delay in between; after 32767 failures the error is shown and the
    // question comes back.
    for (int i = 0; i < kWaitTries; ++i) {
      if (prn_open(n) == RC_OK) return RC_OK;
      sys_delay();
    }
  }
}

// The printer number (the default when only one is offered): 0 with *n, or 45.
int ask_printer(int* n) {
  *n = PRN_DEFAULT;
  if (sys_printer_count <= 1) return RC_OK;
  for (;;) {
    prompt(pf_string("Printer No.    (0-%d)", sys_printer_count).c_str());
    char text[3] = "";
    const int rc = ask(12, 0x41, 2, text);
    if (rc == RC_HELP) {
      (void)hlp_show(ses_program_number, 0, 'N', 0);
      continue;
    }
    if (rc == RC_BACK) return RC_BACK;
    int value = 0;
    bool digits = false;
    bool bad = false;
    for (const char* p = text; *p; ++p) {
      if (*p == ' ') continue;
      if (*p < '0' || *p > '9') bad = true;
      value = value * 10 + (*p - '0');
      digits = true;
    }
    if (!digits && !bad) return RC_OK;  // blank: the default printer
    if (bad || value > sys_printer_count) {
      (void)msg_report(kSectionDest, RC_INVALID, "");
      continue;
    }
    *n = value;
    return RC_OK;
  }
}

int choose_printer(bool compressed) {
  for (;;) {
    int n = PRN_DEFAULT;
    if (ask_printer(&n) == RC_BACK) return RC_BACK;
    if (open_printer(n) != RC_OK) continue;
    std::string mode;
    if (compressed) {
      mode = rpt_printer_mode ? pf_string(" Mode %d", rpt_printer_mode) : " Compressed";
      (void)prn_setup(n, 0);
    }
    prompt(n == PRN_DEFAULT ? pf_string("Printer Selected%s.", mode).c_str()
                            : pf_string("Printer %d Selected%s.", n, mode).c_str());
    return RC_OK;
  }
}

// The output file: 0 with rpt_file_name chosen and created, or 45.
int choose_file() {
  for (;;) {
    prompt("File Name");
    char name[RPT_FILE_NAME_SIZE] = "";
    const int rc = ask(10, 1, RPT_FILE_NAME_SIZE - 1, name);
    if (rc == RC_HELP) {
      (void)hlp_show(ses_program_number, 0, 'F', 0);
      continue;
    }
    if (rc == RC_BACK) {
      rpt_file_name[0] = 0;
      set_out_slot(RPT_SLOT_CLOSED);
      return RC_BACK;
    }
    int end = static_cast<int>(std::strlen(name));
    while (end > 0 && name[end - 1] == ' ') name[--end] = 0;
    if (end == 0) continue;
    int slot = -1;
    // The open just tests whether the name exists; a successful one is closed at once and leads to
    // the delete question.
    int orc = rec_open(name, 0, &slot);
    if (orc == RC_OK) {
      (void)rec_close(slot);
      int answer = 0;
      if (!yes_no("File already exists - Delete   (Y/N)", 29, 'E', &answer)) continue;
    } else if (orc != RC_NOT_FOUND) {
      (void)msg_report(kSectionDest, orc, name);
      continue;
    }
    // Creating the file now shows a bad name or path while another can still be entered;
    // open_output_file later opens it at its end.
    orc = rec_create(name, 1, &slot);
    if (orc != RC_OK) {
      (void)msg_report(kSectionDest, orc, name);
      continue;
    }
    (void)rec_close(slot);
    pf_sprintf(rpt_file_name, "%s", name);
    prompt(pf_string("File %s Selected.", name).c_str());
    set_out_slot(RPT_SLOT_CLOSED);
    return RC_OK;
  }
}

}  // namespace

void rpt_output_line_checked(const char* line, bool check) {
  const int width = rpt_line_width;
  char end[3] = "\r\n";
  // An 80-column line fills the screen row by itself in direct video, so a newline would add an
  // empty row.
  if (dest() == 'S') pf_sprintf(end, "%s", (width == 80 && scr_direct_video()) ? "" : "\n");
  if (dest() == 'S' && rpt_line_counter > 0 && rpt_line_counter % RPT_SCREEN_PAUSE == 0)
    screen_pause("%-79.79s");
  // Blank lines go to the printer and the aux port as the line end alone. File lines keep their
  // full width: with width 80 each has 82 bytes.
  if (dest() != 'F' && dest() != 'S' && all_blank(line, width)) {
    send(end, static_cast<int>(std::strlen(end)));
  } else {
    std::string text(line, static_cast<std::size_t>(width));
    text += end;
    send(text.data(), static_cast<int>(text.size()));
  }
  ++rpt_line_counter;
  // line is often rpt_line_buffer itself, so clearing must wait until it has been sent.
  std::memset(rpt_line_buffer, ' ', static_cast<std::size_t>(width));
  rpt_line_buffer[width] = 0;
  // Comes last because an abort from the pause menu fills the page by rpt_line_counter, which must
  // include this line.
  if (check && rpt_check_on) rpt_check_keyboard();
}

void rpt_output_line(const char* line) { rpt_output_line_checked(line, true); }

void rpt_check_keyboard() {
  // kbd_get_key(-1) tells whether a key waits and kbd_get_key(0) takes it. "!!" ends the checking,
  // "!x!" does not, as any other key resets the count.
  while (rpt_check_on && kbd_get_key(-1) != 0) {
    const int key = kbd_get_key(0);
    if (key == '!') {
      if (++rpt_bang_count >= 2) rpt_check_on = 0;
      continue;
    }
    rpt_bang_count = 0;
    if (key == 'S' || key == 's') pause_output();
  }
}

int rpt_select_destination() {
  for (;;) {
    prompt("Select- Screen,Printer,Compressed,Aux Port,File,Mode   (S,P,C,A,F,Mode(0-9))");
    char answer[2] = "P";
    const int rc = ask(53, 0x41, 1, answer);
    if (rc == RC_HELP) {
      (void)hlp_show(ses_program_number, 0, 'P', 0);
      continue;
    }
    if (rc == RC_BACK) {
      scr_clear_line(22);
      set_dest(0);
      return RC_BACK;
    }
    char a = upper(answer[0]);
    if (a == 'C') rpt_printer_mode = 0;
    if (a >= '0' && a <= '9') {
      rpt_printer_mode = a - '0';
      // A digit means the compressed printer with that mode, so '3' gives destination C and mode
      // 3; a plain C uses mode 0.
      a = 'C';
    }
    if (a != 'S' && a != 'P' && a != 'C' && a != 'A' && a != 'F') {
      (void)msg_report(kSectionDest, RC_INVALID, "");
      continue;
    }
    set_dest(a);
    rpt_line_counter = 0;
    if (a == 'A') {
      prompt("Aux Port Selected.");
      return RC_OK;
    }
    if (a == 'S') {
      prompt("Screen Selected.");
      return RC_OK;
    }
    // Back in the file or printer question does not leave the function but asks for the
    // destination again.
    const int chosen = a == 'F' ? choose_file() : choose_printer(a == 'C');
    if (chosen == RC_OK) return RC_OK;
  }
}

int rpt_start_output() {
  rpt_check_on = 1;
  rpt_bang_count = 0;
  switch (dest()) {
    case 'A':
      station_string(SES_ST_AUX_START);
      break;
    case 'C':
      (void)prn_setup(-1, rpt_printer_mode);
      break;
    case 'F':
      return open_output_file();
    case 'S':
      scr_set_attr(1);
      if (scr_direct_video()) {
        scr_clear_bios(scr_attr_word);
      } else {
        scr_set_cursor(0, 0);
        station_string(SES_ST_REPORT);
      }
      scr_set_cursor(23, 0);
      // Stays in force for the whole report; rpt_end_report undoes both settings and tests
      // ses_screen_active to do so once.
      --scr_mirror_level;
      ses_screen_active = 0;
      break;
    default:
      break;
  }
  return RC_OK;
}

int rpt_end_page() {
  if (dest() == 'S') {
    screen_pause("\n\n%-79.79s");
    pf_printf("\r");
  } else if (report_context.table == nullptr && report_context.format_slot < 0) {
    // Without a layout there is no page length to fill up to, so a form feed ends the page.
    send("\f\r\n", 3);
  } else {
    // With page length 66 and 60 lines printed, 6 blank lines follow. They go out unchecked, so
    // that ending a page from the pause menu cannot open the menu again. The buffer is blanked
    // first since a partly filled label row may be in it.
    while (rpt_line_counter < rpt_page_length) {
      std::memset(rpt_line_buffer, ' ', static_cast<std::size_t>(rpt_line_width));
      rpt_output_line_checked(rpt_line_buffer, false);
    }
  }
  rpt_line_counter = 0;
  return RC_OK;
}

int rpt_end_report() {
  switch (dest()) {
    case 'A':
      station_string(SES_ST_AUX_END);
      break;
    case 'F':
      // Needs the file still open; after an abort from the pause menu it is closed and the filling
      // is left out.
      if (rpt_line_counter > 0 && out_slot() >= 0 && out_slot() != RPT_SLOT_CLOSED) rpt_end_page();
      close_output_file();
      break;
    case 'S':
      if (ses_screen_active == 0) {
        if (rpt_line_counter > 0) {
          pf_printf("\n\n%s", kPressReturn);
          (void)kbd_get_key(0);
        }
        ses_screen_active = 1;
        ++scr_mirror_level;
        scr_clear_line(23);
        kbd_discard_typeahead();
      }
      break;
    default:
      break;
  }
  return RC_OK;
}

int rpt_finish_output() {
  const char d = dest();
  // rpt_end_report has already sent the aux end string, so the page filling gets its own start and
  // end.
  if (d == 'A' && rpt_line_counter > 0) {
    station_string(SES_ST_AUX_START);
    rpt_end_page();
    station_string(SES_ST_AUX_END);
  }
  // Must precede prn_close, or the page filling would come after the printer is closed.
  if ((d == 'P' || d == 'C') && rpt_line_counter > 0) rpt_end_page();
  if (d == 'C') (void)prn_setup(-2, rpt_printer_mode);
  if (d == 'P' || d == 'C') prn_close();
  if (d == 'S') form_frame(-1);
  if (d == 'F') close_output_file();
  set_dest(0);
  rpt_file_name[0] = 0;
  rpt_line_counter = 0;
  set_out_slot(-1);
  return RC_OK;
}
