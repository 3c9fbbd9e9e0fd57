// Fuzz target: a module's screen-format file "%4sSCFM.DAT", each program's
// screens loaded into the screen context.
#include <cstring>

#include "lib/form.h"
#include "lib/ses.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/support/fake_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_dir();
  fuzz_write("KXFZSCFM.DAT", data, size);
  std::strcpy(ses_module_code, "KXFZ");
  FakeConsole console;
  for (int program : {0, 1, 2, 3, 255}) {
    form_release_context('S');
    fuzz_reset();
    ses_program_number = program;
    try {
      (void)form_load_screens();
    } catch (...) {
    }
  }
  form_release_context('S');
  fuzz_reset();
  msg_shown = 0;
  return 0;
}
