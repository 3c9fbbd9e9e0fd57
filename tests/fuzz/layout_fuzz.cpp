// Fuzz target: a print-layout file "%s%4s%2sPL.DAT", each layout looked up,
// loaded and its sections' definitions read.
#include <cstring>

#include "lib/form.h"
#include "lib/rpt.h"
#include "lib/ses.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/support/fake_console.h"

// Six passes, programs 1 and 2 with layouts 1 to 3, read the same input, each starting from
// released and reset state.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_dir();
  fuzz_write("KXFZ01PL.DAT", data, size);
  std::strcpy(ses_module_code, "KXFZ");
  std::strcpy(ses_company, "01");
  FakeConsole console;
  for (int program : {1, 2}) {
    for (int layout : {1, 2, 3}) {
      // Released before fuzz_reset closes the files and empties the pool.
      rpt_release_layout();
      form_release_context('R');
      fuzz_reset();
      ses_program_number = program;
      try {
        char name[32] = {};
        (void)rpt_find_layout("KXFZ", "01", layout, name, 0);
        (void)rpt_find_layout("KXFZ", "01", layout, name, 1);
        rpt_layout_number = layout;
        if (rpt_load_layout() == 0) {
          FormElement e{};
          for (int section = 0; section < 4; ++section) {
            (void)rpt_read_def(0, section, &e);
            // At most 40 reads, so a section whose definitions never run out still ends.
            for (int i = 0; i < 40 && rpt_read_def(1, section, &e) == 0; ++i) {
            }
            (void)rpt_read_def(2, section, &e);
          }
        }
      } catch (...) {
      }
    }
  }
  // The last pass's layout is still held here, even when an exception cut it short.
  rpt_release_layout();
  form_release_context('R');
  fuzz_reset();
  // Must follow fuzz_reset, which sets it to 1.
  msg_shown = 0;
  return 0;
}
