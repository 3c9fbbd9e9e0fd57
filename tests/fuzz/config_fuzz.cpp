// Fuzz target: UTCONFIG.DAT (810-byte records, no header) read for the
// printer records, each printer's record loaded and its mode strings sent.
#include "lib/prn.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/support/fake_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_dir();
  fuzz_write("UTCONFIG.DAT", data, size);
  FakeConsole console;
  for (int printer : {0, 1, 2, 9, 99}) {
    fuzz_reset();
    try {
      if (prn_setup(printer, 0) == 0) {
        (void)prn_setup(-1, 1);
        (void)prn_setup(-2, 1);
      }
    } catch (...) {
    }
    prn_close();
  }
  fuzz_reset();
  msg_shown = 0;
  return 0;
}
