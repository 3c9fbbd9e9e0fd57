// End to end: a kit-made data set (tests/form_kit: the item file with its
// code index and the screen drawn with one field of each type), the form
// program in the terminal harness, an F6 look-up on the item file, a refused
// quantity (message 62) and every field filled in.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/harness.h"
#include "tests/support/message_file.h"
#include "tests/support/tmpdir.h"

namespace {

using namespace harness;

TEST(FormEndToEnd, EveryTypeARefusalAndALookUpOnAKitMadeFile) {
  TempDir dir;
  const std::string bin = KX_BIN_DIR;
  const std::string set = dir.path() + "set/";
  {
    Terminal kit(
        {bin + "/kxkit", "demo", set, "--sources", std::string(KX_SOURCE_DIR) + "/tests/form_kit"},
        Terminal::default_env());
    ASSERT_EQ(kit.wait_exit(30000), 0) << kit.output();
  }
  write_line_messages(set + "files/", 100);
  Terminal t({bin + "/form_demo"},
             Terminal::default_env({"QFILES=" + set + "files/", "QUSER=" + set + "user/"}));
  ASSERT_TRUE(t.wait_for("Item code:")) << t.screen();
  t.settle();
  EXPECT_NE(t.row(0).find("Ver.KXFM01:01.00 12.26.26"), std::string::npos) << t.row(0);
  EXPECT_NE(t.row(0).find("Form Test"), std::string::npos);
  EXPECT_EQ(t.row(3).substr(0, 15), "  Item code:   ");

  // F6 on the item code: the items in key order, the third chosen.
  t.type(kF6);
  ASSERT_TRUE(t.wait_for("<RTN>=Select")) << t.screen();
  t.settle();
  const std::string list = t.screen();
  EXPECT_NE(t.row(6).find("BOLT10"), std::string::npos) << list;
  EXPECT_NE(t.row(6).find("Bolt, 10 mm"), std::string::npos) << list;
  EXPECT_NE(t.row(7).find("BOLT12"), std::string::npos) << list;
  EXPECT_NE(t.row(8).find("NUT10"), std::string::npos) << list;
  EXPECT_NE(t.row(9).find("WASH10"), std::string::npos) << list;
  t.type(std::string(kDown) + std::string(kDown) + "\r");
  t.settle();
  EXPECT_EQ(t.screen().find("<RTN>=Select"), std::string::npos) << t.screen();
  t.type("\r");  // the chosen value, edited again, accepted

  // A quantity beyond a 16-bit integer is refused; the field asks again.
  t.settle();
  t.type("40000\r");
  ASSERT_TRUE(t.wait_for("76/62", 5000, 23)) << t.screen();
  t.type(
      "123\r"
      "123456\r"
      "200\r"
      "12.5\r"
      "-3.25\r"
      "011504\r");
  ASSERT_TRUE(t.wait_for("Done", 5000, 19)) << t.screen();
  const std::string done = "Done 0 [NUT10 ] 123 123456 200 12.50 -3.25 01.15.04";
  EXPECT_EQ(t.row(19).substr(0, done.size()), done);
  EXPECT_EQ(t.row(3).substr(15, 6), "NUT10 ");
  EXPECT_EQ(t.row(4).substr(15, 7), "   123 ");
  EXPECT_EQ(t.row(7).substr(15, 12), "      12.50 ");
  EXPECT_EQ(t.row(8).substr(15, 10), "     3.25-");
  EXPECT_EQ(t.row(9).substr(15, 8), "01.15.04");
  t.type("x");
  EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
