// The carrier writer (kit_carriers.cpp) on a copy of the kit's sources with
// carriers of its own: carrier n lands in record n with the numbers left out
// free and counted out of the header; numbers that do not ascend, or that
// pass the carrier count, are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bl/bl_carrier.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

std::string carrier(int number, const char* name) {
  return "[[carrier]]\nnumber = " + std::to_string(number) + "\nname = \"" + name +
         "\"\nheading = \"H\"\nrate_basis = 0\nbreaks = [1.0]\nrates = [2.0]\n";
}

class KitCarriers : public ::testing::Test {
 protected:
  TempDir src, data;
  void SetUp() override {
    std::filesystem::copy(std::string(KX_SOURCE_DIR) + "/kit", src.path(),
                          std::filesystem::copy_options::recursive);
  }
  int write(const std::string& carriers) {
    std::ofstream(src.path() + "carriers.toml", std::ios::trunc)
        << carriers << "[zone_chart]\nrows = [{ low = 0, high = 999, zone = 2 }]\n"
        << "carriers = [1, 0, 0, 0, 0, 0, 0]\n";
    KitContext ctx;
    if (kit_prepare(ctx, data.path(), src.path(), true) != 0) return -1;
    const int rc = kit_run(ctx, false);
    rec_close_all();
    return rc;
  }
};

TEST_F(KitCarriers, ANumberLeftOutStaysAFreeRecord) {
  ASSERT_EQ(write(carrier(1, "ONE") + carrier(3, "THREE") + carrier(10, "TEN")), 0);
  int slot = -1;
  FileListEntry list[] = {{-BL_FILE_CARRIERS, DD_SHARED, &slot}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
  RecordFileHeader h{};
  ASSERT_EQ(rec_read_header(&h, slot), RC_OK);
  EXPECT_EQ(h.in_use, 3);
  EXPECT_EQ(h.highest, 10);
  std::vector<int> used;
  for (std::int32_t r = 1; r <= 10; ++r)
    if (rec_is_free(r, slot) == RC_IN_USE) used.push_back(r);
  EXPECT_EQ(used, (std::vector<int>{1, 3, 10}));
  CarrierControl ctl{};
  CarrierRecord c{};
  ASSERT_EQ(bl_carrier_get_control(slot, &ctl), RC_OK);
  ASSERT_EQ(bl_carrier_get(3, ctl, slot, &c), RC_OK);
  EXPECT_EQ(std::string(c.name).substr(0, 5), "THREE");
  rec_close_all();
}

TEST_F(KitCarriers, NumbersOutOfOrderOrPastTheCountAreRefused) {
  for (const std::string& bad : {carrier(2, "TWO") + carrier(1, "ONE"),
                                 carrier(1, "ONE") + carrier(1, "AGAIN"), carrier(11, "ELEVEN")}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(write(bad), 0);
  }
}

}  // namespace
