// Fuzz target: a module's dictionary "MMMMCCFR.DAT" read by dd_open_files,
// for each file number a dictionary may describe.
#include "lib/dd.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_dir();
  fuzz_write("KXFZ01FR.DAT", data, size);
  for (int file = 1; file <= 20; ++file) {
    fuzz_reset();
    int slot = -1;
    FileListEntry list[] = {
        {static_cast<std::int16_t>(-file), file % 2 ? DD_LOOKUP : DD_SHARED, &slot},
        {0, 0, nullptr}};
    try {
      (void)dd_open_files("KXFZ", "01", list);
    } catch (...) {
    }
  }
  fuzz_reset();
  return 0;
}
