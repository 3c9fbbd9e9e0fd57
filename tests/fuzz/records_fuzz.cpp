// Fuzz target: a data file's bytes - its RecordFileHeader, its records and
// its key areas' index headers and nodes - under a good dictionary (file 8
// of the kit's order-shaped test set: three keys of 128, 96 and 64-byte
// nodes). Each input is opened, its header read, records got, every area
// searched in every direction, and a key inserted and deleted again.
#include <cstring>
#include <string>

#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/rec_op.h"
#include "tests/fuzz/fuzz_files.h"
#include "tools/kit/kit.h"

namespace {

const std::string& data_path() {
  static const std::string path = [] {
    KitContext ctx;
    if (kit_prepare(ctx, fuzz_dir() + "set/",
                    std::string(KX_SOURCE_DIR) + "/tools/kit/testdata/orders", true) != 0 ||
        kit_run(ctx, false) != 0)
      std::abort();
    return ctx.user + "KXTS0108.DAT";
  }();
  return path;
}

void exercise(int slot) {
  RecordFileHeader h{};
  (void)rec_read_header(&h, slot);
  for (std::int32_t r : {1, 2, 3, h.highest, h.capacity}) {
    std::int32_t n = r;
    (void)rec_op(2, &n, slot, 'g');
  }
  std::int32_t zero = 0;
  (void)rec_op(1, &zero, slot, 'g');
  for (int a = 0; a < 3; ++a) {
    const int ks = file_slots[slot].key_slot[a];
    if (ks < 0) continue;
    // Room for any key length a header may claim, times the slots of a
    // multiple fetch, so that only the library's own reads are judged.
    static std::uint8_t key[5 * 65536];
    static std::uint8_t k[5 * 65536];
    std::memset(key, 0, sizeof key);
    int len = 0;
    if (idx_build_key(key, 5, slot, ks, &len) != 0) continue;
    for (int dir : {0, 1, -1, 4, -4}) {
      std::memcpy(k, key, sizeof k);
      (void)idx_search(k, len - 4, dir, ks);
    }
    (void)idx_insert(key, ks);
    (void)idx_delete(key, ks);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = data_path();
  fuzz_reset();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  int slot = -1;
  FileListEntry list[] = {{-8, DD_SHARED, &slot}, {0, 0, nullptr}};
  try {
    if (dd_open_files("KXTS", "01", list) == 0) exercise(slot);
  } catch (...) {
  }
  fuzz_reset();
  return 0;
}
