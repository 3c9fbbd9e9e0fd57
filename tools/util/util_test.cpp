// The station utility stand-in: what it says, and where it goes next.
#include "tools/util/util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "lib/pgm.h"
#include "lib/ses.h"
#include "tests/support/dialog_console.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"

namespace {

class UtilTest : public ::testing::Test {
 protected:
  // QUSER points at the test's own temporary directory, so UTCONFIG.DAT exists only in a test that
  // writes it.
  void SetUp() override {
    setenv("QUSER", dir_.path().c_str(), 1);
    pgm_install("UTIL0002.OVR", util0002_table);
  }
  void TearDown() override { unsetenv("QUSER"); }
  TempDir dir_;
};

TEST_F(UtilTest, SaysTheStationIsNotSetUpAndReturnsToTheMenu) {
  // Three records of zeros make a file that can be opened, which is all the program needs to reach
  // its "not set up" message.
  std::ofstream(dir_.path() + "UTCONFIG.DAT", std::ios::binary)
      << std::string(3 * SES_STATION_RECORD_SIZE, '\0');
  DialogConsole con;
  ses_screen_active = 0;  // the station is not set up: console lines
  // The key is queued before the dispatch, because the program waits for it inside that call.
  con.type("\r");
  int status = -1;
  pgm_dispatch("UTIL0202.OVR", &status);
  EXPECT_EQ(status, 0);
  // The program chains to "MAINMENU", yet the request left behind is the product menu's.
  EXPECT_STREQ(pgm_request_text, "KORAX.OVR");
  const std::string& out = con.output();
  EXPECT_NE(out.find("Station 0 is not set up in " + dir_.path() + "UTCONFIG.DAT."),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("kxkit demo DIR, then QUSER=DIR/user/."), std::string::npos);
  EXPECT_NE(out.find("Press RTN to return to the menu, Q to quit:"), std::string::npos);
  // Exactly one key is read; a second read would find the queue empty.
  EXPECT_EQ(con.keys_left(), 0u);
}

TEST_F(UtilTest, NamesAMissingConfiguration) {
  // No file is written here, so the open reports it as not found.
  DialogConsole con;
  ses_screen_active = 0;
  con.type("\r");
  int status = -1;
  pgm_dispatch("UTIL0202.OVR", &status);
  EXPECT_NE(
      con.output().find("The station configuration " + dir_.path() + "UTCONFIG.DAT is missing."),
      std::string::npos)
      << con.output();
}

TEST_F(UtilTest, QEndsTheRun) {
  // Q exits the whole process, so the program runs in a child, where 7 would show that the
  // dispatch had returned.
  ChildStation child([](ChildStation&) {
    DialogConsole con;
    ses_screen_active = 0;
    con.type("q");
    int status = -1;
    pgm_dispatch("UTIL0202.OVR", &status);
    return 7;  // not reached: Q ends the run with status 0
  });
  EXPECT_EQ(child.join(), 0);
}

}  // namespace
