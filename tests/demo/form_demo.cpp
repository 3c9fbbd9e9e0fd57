// A program of the form routines for the terminal harness: the test module
// KXFM of a kit-made data set (QFILES, QUSER), its item file opened, screen 1
// loaded, painted and entered once over its group, then the values entered
// on row 19 ("Done <code> [text] ...") and one key to end (status 0).
// Status 2: the files could not be opened; 3: no screen format.
#include <cstdint>
#include <cstring>

#include "lib/date.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/kbd.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "tests/support/ansi_station.h"

namespace {

void set_context() {
  std::strcpy(ses_module_code, "KXFM");
  ses_program_number = 1;
  std::strcpy(ses_version, "01.00");
  std::strcpy(ses_title, "Form Test");
  std::strcpy(ses_company, "01");
  ses_date_format = 1;
  std::strcpy(ses_work_date_text, "12.26.26");
  std::memset(ses_company_record, ' ', SES_COMPANY_RECORD_SIZE);
  std::memcpy(ses_company_record + SES_CO_NAME, "FORM TEST COMPANY", 17);
  std::memcpy(ses_company_record + SES_CO_TITLE, "FORM TEST COMPANY", 17);
  ses_company_record[SES_CO_TITLE + 17] = 0;
}

}  // namespace

int main() {
  ansi_station_fill(ses_station_record);
  scr_choose_backend();
  set_context();
  int items = -1;
  FileListEntry files[] = {{-1, DD_SHARED, &items}, {0, 0, nullptr}};
  if (dd_open_files("KXFM", "01", files) != 0) return 2;
  if (form_load_screens() != 0) return 3;
  alignas(8) char code[8] = "";
  std::int16_t qty = 0;
  std::int32_t order = 0;
  std::uint8_t bin = 0;
  double price = 0;
  double discount = 0;
  double ship = 0;
  const struct {
    void* value;
    std::size_t size;
  } vars[] = {{code, sizeof code}, {&qty, sizeof qty},     {&order, sizeof order},
              {&bin, sizeof bin},  {&price, sizeof price}, {&discount, sizeof discount},
              {&ship, sizeof ship}};
  for (int i = 0; i < 7; ++i) (void)form_bind_var('S', 1, i + 1, vars[i].value, vars[i].size);
  form_frame(0);
  (void)form_paint(1);
  (void)form_show_group(1, 1);
  int status = 0;
  const int rc = form_enter(1, 1, &status);
  (void)form_show_group(1, 1);
  scr_print_at(19, 0, 0, "Done %d [%s] %d %ld %d %.2f %.2f %s", rc, code, static_cast<int>(qty),
               static_cast<long>(order), static_cast<int>(bin), price, discount,
               date_from_day(static_cast<std::int32_t>(ship)));
  (void)kbd_get_key(0);
  scr_clear_screen();
  scr_shutdown();
  return 0;
}
