// Access codes: module classes, the stored code, the typed code, and an
// access record that cannot be read.
#include "lib/acc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/ses.h"
#include "tests/support/dialog_console.h"
#include "tests/support/tmpdir.h"

namespace {

// A company file whose access record holds `code` at entry n (big-endian).
std::string company_file(int n, int code) {
  // The file spans records 0 to 2 and is zero-filled, so every entry other than n reads as 0,
  // which means no code.
  std::string file(3 * SES_COMPANY_RECORD_SIZE, '\0');
  // The high byte goes first, as read_code puts it together again: 1234 is 0x04D2, stored as 04
  // then D2.
  file[2 * SES_COMPANY_RECORD_SIZE + 2 * n] = static_cast<char>((code >> 8) & 0xFF);
  file[2 * SES_COMPANY_RECORD_SIZE + 2 * n + 1] = static_cast<char>(code & 0xFF);
  return file;
}

// Each test gets its own directory, and both environment variables point at it, so the file that
// write creates is the one read_code opens through QUSER.
class AccTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QUSER", dir_.path().c_str(), 1);
    setenv("QFILES", dir_.path().c_str(), 1);
    std::strcpy(ses_module_code, "KXOE");
    ses_program_number = 0;
    // msg_shown is global and outlives a test, so it is cleared on both sides of each one.
    msg_shown = 0;
  }
  void TearDown() override {
    unsetenv("QUSER");
    unsetenv("QFILES");
    msg_shown = 0;
  }
  void write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are on file
    // before acc_check opens it.
    std::ofstream(dir_.path() + name, std::ios::binary) << bytes;
  }
  TempDir dir_;
};

// No company file is written here. A module that got as far as read_code would be refused with 66,
// so RC_OK also shows that the check returned before reading.
TEST_F(AccTest, ModulesWithoutCodesAreAllowedWithoutAPrompt) {
  for (const char* module : {"KXIM", "KXRG", "KXMM", "KXFX", "UTIL", "ORAX", "TQMV"}) {
    DialogConsole con;  // no key typed: a prompt would fail the test
    EXPECT_EQ(acc_check(module, "01", 3), RC_OK) << module;
    EXPECT_EQ(acc_module_has_codes(module), 0) << module;
  }
  EXPECT_EQ(acc_module_has_codes("KXOE"), 1);
}

// Each row stores one code and types one answer. A bare Enter has the value 0, which differs from
// 4321 and is refused; a stored 0 returns before the prompt, so its row types nothing.
TEST_F(AccTest, TypedCodeAgainstTheStoredOne) {
  struct Case {
    int n, stored;
    const char* typed;
    int want;
    const char* row22;  // what row 22 shows afterwards ("" blank)
  } cases[] = {
      {105, 0, "", RC_OK, ""},  // no code: no prompt
      {105, 1234, "1234\r", RC_OK, "Add Selected."},
      {105, 1234, "1235\r", RC_ACCESS, ""},
      {106, 77, "77\r", RC_OK, "Change/Edit Selected."},
      {104, 9, "9\r", RC_OK, ""},  // System Manager: no "Selected"
      {3, 4321, "4321\r", RC_OK, ""},
      {3, 4321, "\r", RC_ACCESS, ""},
      // A sixth character rings the bell and is dropped: "123456" is 12345.
      {3, 12345, "123456\r", RC_OK, ""},
  };
  for (const Case& c : cases) {
    write("KXOE01DS.DAT", company_file(c.n, c.stored));
    DialogConsole con;
    con.type(c.typed);
    EXPECT_EQ(acc_check("KXOE", "01", c.n), c.want) << c.n << " " << c.typed;
    // The Enter must be consumed too, and in the last row also the dropped sixth digit.
    EXPECT_EQ(con.keys_left(), 0u) << c.typed;
    std::string want22 = c.row22;
    // The row is compared at its full 80 columns, so any remains of the prompt would fail the
    // case.
    want22.resize(80, ' ');
    EXPECT_EQ(con.row(22), want22) << c.typed;
  }
}

TEST_F(AccTest, PromptNamesTheProgramAndEchoesX) {
  write("KXOE01DS.DAT", company_file(3, 55));
  DialogConsole con;
  con.type("55\r");
  EXPECT_EQ(acc_check("KXOE", "01", 3), RC_OK);
  const std::string prompt = "Enter KXOE Company 01's Authorization For Program KXOE03:";
  EXPECT_EQ(con.row_at_key(0, 22).substr(0, prompt.size()), prompt);
  // Key 2 is the Enter; by then both digits have been read and echoed, and the blank after them
  // shows that nothing else was.
  EXPECT_EQ(con.row_at_key(2, 22).substr(prompt.size(), 3), "XX ") << con.row_at_key(2, 22);
  EXPECT_EQ(con.screen().find("55"), std::string::npos);  // the code never shows
}

TEST_F(AccTest, OperationPromptNamesTheOperation) {
  write("KXOE01DS.DAT", company_file(ACC_DELETE, 8));
  DialogConsole con;
  con.type("8\r");
  EXPECT_EQ(acc_check("KXOE", "01", ACC_DELETE), RC_OK);
  EXPECT_EQ(con.row_at_key(0, 22).find("Enter KXOE Company 01's Authorization For Delete:"), 0u);
  EXPECT_EQ(con.row(22).substr(0, 16), "Delete Selected.");
}

// A missing file becomes 66 in read_code. The short file ends exactly where record 2 would begin,
// so it opens but the read fails with 5.
TEST_F(AccTest, UnreadableAccessRecordRefuses) {
  struct Case {
    const char* what;
    const char* file;  // nullptr: no company file
    std::string bytes;
    const char* footer;
  } cases[] = {
      {"no company file", nullptr, "", "Message Number:  0/ 66R:"},
      {"short file", "KXOE01DS.DAT", std::string(2 * SES_COMPANY_RECORD_SIZE, '\0'),
       "Message Number:  0/  5R:"},
  };
  for (const Case& c : cases) {
    // The first case needs the file absent, and removing it each time keeps the cases independent
    // of their order.
    std::remove((dir_.path() + "KXOE01DS.DAT").c_str());
    if (c.file) write(c.file, c.bytes);
    // The report of the previous case leaves this at 1, which would let the check below pass
    // without a new report.
    msg_shown = 0;
    DialogConsole con;
    con.type("x");  // the built-in explanation waits for a key
    EXPECT_EQ(acc_check("KXOE", "01", 2), RC_ACCESS) << c.what;
    EXPECT_EQ(msg_shown, 1) << c.what;
    EXPECT_NE(con.screen_at_key(0).find(c.footer), std::string::npos)
        << c.what << con.screen_at_key(0);
  }
}

// Both numbers are refused before the record is read; entry 108 would lie just past the 108 codes,
// at bytes 216 and 217.
TEST_F(AccTest, NumberPastTheTableRefuses) {
  write("KXOE01DS.DAT", company_file(0, 0));
  DialogConsole con;
  EXPECT_EQ(acc_check("KXOE", "01", 108), RC_ACCESS);
  EXPECT_EQ(acc_check("KXOE", "01", -1), RC_ACCESS);
}

// 99 and 108 are the nearest numbers outside the operations, so they pin both ends of the range.
TEST(AccNames, OperationNames) {
  EXPECT_STREQ(acc_operation_name(100), "Clear");
  EXPECT_STREQ(acc_operation_name(104), "System Manager");
  EXPECT_STREQ(acc_operation_name(107), "Price Change");
  EXPECT_STREQ(acc_operation_name(99), "");
  EXPECT_STREQ(acc_operation_name(108), "");
}

}  // namespace
