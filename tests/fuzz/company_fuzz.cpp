// Fuzz target: the company file "%s%4s%2sDS.DAT" - record 0 loaded as the
// company record, record 2 read for the access codes.
#include "lib/acc.h"
#include "lib/ses.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/support/fake_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_dir();
  fuzz_write("KXFZ01DS.DAT", data, size);
  fuzz_reset();
  FakeConsole console;
  try {
    (void)ses_load_company("KXFZ", "01");
  } catch (...) {
  }
  for (int n : {0, 1, 50, 107}) {
    fuzz_reset();
    console.type("\x1b\x1b\r");
    try {
      (void)acc_module_has_codes("KXFZ");
      (void)acc_check("KXFZ", "01", n);
    } catch (...) {
    }
  }
  fuzz_reset();
  msg_shown = 0;
  return 0;
}
