// End to end: the start-up prologue of a program in the terminal harness, on
// a demo data set written by the kit. The header line shows the company and
// the working date; a program with an access code asks for it, refuses a
// wrong one (and goes to the module menu) and accepts the right one; a
// station that is not set up is sent to the station utility.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lib/date.h"
#include "lib/ses.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"

namespace {

using harness::Terminal;

std::string bin() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

// Overwrites bytes of a file at an offset.
void patch(const std::string& path, long offset, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class MsgEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd = bin() + "kxkit demo " + dir_.path() + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Program 3 of order entry gets the access code 1234.
    patch(user() + "KXOE01DS.DAT", 2 * SES_COMPANY_RECORD_SIZE + 2 * 3, std::string("\x04\xd2", 2));
  }
  std::string user() const { return dir_.path() + "user/"; }
  std::unique_ptr<Terminal> start(int station) {
    return std::make_unique<Terminal>(
        std::vector<std::string>{bin() + "msg_demo", "KXOE0302.OVR"},
        Terminal::default_env({"QUSER=" + user(), "QFILES=" + dir_.path() + "files/",
                               "QPROGS=" + bin(), "TERMNO=" + std::to_string(station)}));
  }
  TempDir dir_;
};

constexpr char kPrompt[] = "Enter KXOE Company 01's Authorization For Program KXOE03:";

TEST_F(MsgEndToEnd, WrongCodeIsRefusedAndLeadsToTheModuleMenu) {
  auto t = start(0);
  ASSERT_TRUE(t->wait_for(kPrompt, 5000, 22)) << t->screen();
  t->type("9999\r");
  ASSERT_TRUE(t->wait_for("Access Refused", 5000)) << t->screen();
  EXPECT_TRUE(t->wait_for("Message Number:  0/ 22R:", 2000)) << t->screen();
  t->type("x");
  ASSERT_TRUE(t->wait_for("MODULE MENU 0", 5000, 10)) << t->screen();
  t->type("x");
  EXPECT_EQ(t->wait_exit(5000), 0);
}

TEST_F(MsgEndToEnd, RightCodeStartsTheProgramUnderItsHeaderLine) {
  auto t = start(0);
  ASSERT_TRUE(t->wait_for(kPrompt, 5000, 22)) << t->screen();
  t->type("12");
  ASSERT_TRUE(t->wait_for(std::string(kPrompt) + "XX", 2000, 22)) << t->row(22);
  t->type("34\r");
  ASSERT_TRUE(t->wait_for("PROGRAM STARTED 0", 5000, 10)) << t->screen();
  // The working date was never set: the start stamps today's.
  char today[9];
  ses_date_format = 1;
  date_now_text(today, nullptr);
  const std::string header = t->row(0);
  EXPECT_EQ(header.find("KORAX DEMO COMPANY"), 0u) << header;
  EXPECT_NE(header.find("Print Picking List"), std::string::npos) << header;
  EXPECT_NE(header.find("Ver.KXOE03:03.00 " + std::string(today)), std::string::npos) << header;
  EXPECT_NE(t->row(1).find(" 01-KORAX DEMO COMPANY "), std::string::npos) << t->row(1);
  t->type("x");
  EXPECT_EQ(t->wait_exit(5000), 0);
}

TEST_F(MsgEndToEnd, StationNotSetUpGoesToTheStationUtility) {
  patch(user() + "UTCONFIG.DAT", 6L * SES_STATION_RECORD_SIZE, std::string("UNDEFINED\0", 10));
  auto t = start(5);
  ASSERT_TRUE(t->wait_for("Station 5 is not set up in", 8000)) << t->screen();
  EXPECT_TRUE(t->wait_for("Press RTN to return to the menu, Q to quit:", 2000));
  t->type("q");
  EXPECT_EQ(t->wait_exit(5000), 0) << t->screen();
}

}  // namespace
