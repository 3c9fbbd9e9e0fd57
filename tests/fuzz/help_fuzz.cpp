// Fuzz target: the help files "UTILHELP.DAT" and a module's "%sHELP.DAT",
// each text looked up by its key and shown on a test console.
#include <cstring>

#include "lib/hlp.h"
#include "lib/ses.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/support/fake_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_dir();
  ::unsetenv("QHELP");
  fuzz_write("UTILHELP.DAT", data, size);
  fuzz_write("KXFZHELP.DAT", data, size);
  std::strcpy(ses_module_code, "KXFZ");
  ses_program_number = 1;
  struct Key {
    int program, group;
    char kind;
    int number;
  };
  for (const Key& k : {Key{0, 0, 'X', 0}, Key{0, 0, 'Y', 0}, Key{0, 0, 'O', 0}, Key{1, 2, 'V', 3},
                       Key{3, 3, 'X', 0}}) {
    fuzz_reset();
    msg_shown = 0;
    FakeConsole console;
    console.type("\x1b\x1b\x1b\x1b\r\r\r\r");
    try {
      (void)hlp_show(k.program, k.group, k.kind, k.number);
    } catch (...) {
    }
  }
  fuzz_reset();
  msg_shown = 0;
  return 0;
}
