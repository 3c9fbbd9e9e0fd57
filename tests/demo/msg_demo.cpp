// A test overlay for the end-to-end tests of the start-up prologue: module
// KXOE's program 3 and its module menu, as the overlay KXOE0302.OVR. The
// program runs pgm_startup, paints the frame with its header line and says
// that it started; the menu says that it ran. Either ends the run on a key.
#include <cstring>

#include "lib/form.h"
#include "lib/kbd.h"
#include "lib/pgm.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"

namespace {

void enter(int program, const char* title) {
  std::strcpy(ses_module_code, "KXOE");
  std::strcpy(ses_version, "03.00");
  ses_program_number = program;
  std::strcpy(ses_title, title);
}

[[noreturn]] void show_and_end(const char* what, int rc) {
  form_frame(0);
  scr_print_at(10, 0, 0, "%s %d", what, rc);
  kbd_get_key(0);
  sys_exit(0);
}

void demo_menu() {
  enter(0, "Order Entry");
  show_and_end("MODULE MENU", pgm_startup());
}

void demo_program() {
  enter(3, "Print Picking List");
  show_and_end("PROGRAM STARTED", pgm_startup());
}

const DispatchEntry kTable[] = {
    {"KXOE00", demo_menu, "03"},
    {"KXOE03", demo_program, "03"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

int main(int argc, char** argv) {
  pgm_install("KXOE0302.OVR", kTable);
  pgm_main(argc, argv);
}
