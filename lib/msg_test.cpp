// Messages: one per step, the line form, the window form with continuation
// records, the fallback, console mode, the copies, and the dialogs on row 22.
#include "lib/msg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "platform/os_calls.h"
#include "platform/os_term.h"
#include "tests/support/dialog_console.h"
#include "tests/support/tmpdir.h"

namespace {

// One message record as the file holds it, built by hand from the layout.
std::string message_bytes(char type, char window, int lines, const std::string& text,
                          int next = 0) {
  std::string r(MSG_RECORD_SIZE, '\0');
  r[0] = type;
  r[1] = window;
  r[2] = static_cast<char>(lines);
  std::memcpy(&r[3], text.data(), text.size());
  r[64] = static_cast<char>((next >> 24) & 0xFF);
  r[65] = static_cast<char>((next >> 16) & 0xFF);
  r[66] = static_cast<char>((next >> 8) & 0xFF);
  r[67] = static_cast<char>(next & 0xFF);
  return r;
}

std::string header_bytes(int highest) {
  std::string h(MSG_RECORD_SIZE, '\0');
  const int v[4] = {highest + 1, highest, highest, highest};
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) h[4 * i + b] = static_cast<char>((v[i] >> (24 - 8 * b)) & 0xFF);
  return h;
}

// Characters from..from + n of a UTF-8 screen row.
std::string cols(const std::string& row, int from, int n) {
  std::string out;
  int col = 0;
  for (std::size_t i = 0; i < row.size();) {
    std::size_t len = 1;
    const auto b = static_cast<unsigned char>(row[i]);
    if (b >= 0xF0)
      len = 4;
    else if (b >= 0xE0)
      len = 3;
    else if (b >= 0xC0)
      len = 2;
    if (col >= from && col < from + n) out += row.substr(i, len);
    i += len;
    ++col;
  }
  return out;
}

class MsgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QFILES", dir_.path().c_str(), 1);
    msg_shown = 0;
    msg_overrides_loaded = 0;
    std::strcpy(ses_module_code, "KXOE");
    std::strcpy(ses_version, "03.00");
    ses_program_number = 1;
  }
  void TearDown() override {
    unsetenv("QFILES");
    msg_shown = 0;
    msg_overrides_loaded = 0;
    os_fault_clear();
  }
  // Writes UTMESSAG.DAT: records[i] is record i + 1.
  void write_file(const std::vector<std::string>& records) {
    std::ofstream f(dir_.path() + "UTMESSAG.DAT", std::ios::binary);
    f << header_bytes(static_cast<int>(records.size()));
    for (const std::string& r : records) f << r;
  }
  std::vector<std::string> seven_messages() {
    std::vector<std::string> r(7, message_bytes('R', ' ', 1, "Unused"));
    r[5] = message_bytes('R', ' ', 1, "Record In Use By Another Station");  // 6
    r[6] = message_bytes('R', ' ', 1, "Locked For %s 100%");                // 7
    return r;
  }
  TempDir dir_;
};

TEST(MsgCodec, RecordBytesBothWays) {
  const std::string bytes = message_bytes('F', 'W', 3, "Text", 0x01020304);
  MessageRecord rec{};
  msg_decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), &rec);
  EXPECT_EQ(rec.type, 'F');
  EXPECT_EQ(rec.window, 'W');
  EXPECT_EQ(rec.lines, 3);
  EXPECT_STREQ(rec.text, "Text");
  EXPECT_EQ(rec.next, 0x01020304);
  std::uint8_t back[MSG_RECORD_SIZE];
  msg_encode(rec, back);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), MSG_RECORD_SIZE), bytes);
}

TEST(MsgFill, OnlyTheFirstPercentSTakesTheText) {
  struct Case {
    const char* text;
    const char* arg;
    const char* want;
  } cases[] = {
      {"File %s Missing", "KXOE0101.DAT", "File KXOE0101.DAT Missing"},
      {"%d of %s and %s", "X", "%d of X and %s"},
      {"100% Done", "X", "100% Done"},
      {"Name %s", nullptr, "Name "},
      {"%%s stays", "X", "%X stays"},
      {"Ends with %", "X", "Ends with %"},
  };
  for (const Case& c : cases) {
    char out[MSG_ROW_SIZE];
    msg_fill_text(out, sizeof out, c.text, c.arg);
    EXPECT_STREQ(out, c.want) << c.text;
  }
  char small[8];
  msg_fill_text(small, sizeof small, "%s", "ABCDEFGHIJ");
  EXPECT_STREQ(small, "ABCDEFG");
}

TEST_F(MsgTest, NumberZeroIsNeverShown) {
  write_file(seven_messages());
  DialogConsole con;
  con.clear_output();
  EXPECT_EQ(msg_report(0, 0, nullptr), 0);
  EXPECT_EQ(msg_shown, 0);
  EXPECT_EQ(con.output(), "");
}

TEST_F(MsgTest, TwoReportsInOneStepShowOnlyTheFirst) {
  write_file(seven_messages());
  DialogConsole con;
  EXPECT_EQ(msg_report(3, 6, nullptr), 6);
  EXPECT_EQ(msg_shown, 1);
  EXPECT_EQ(msg_report(4, 7, nullptr), 7);
  EXPECT_NE(con.row(23).find("KXOE01:03.00:3/6R-Record In Use By Another Station"),
            std::string::npos)
      << con.screen();
  EXPECT_EQ(con.screen().find("Locked"), std::string::npos);
  // Leaving a field clears the flag: the next report shows again.
  msg_shown = 0;
  msg_report(4, 7, "X");
  EXPECT_NE(con.row(23).find("4/7R-Locked For %s 100%"), std::string::npos) << con.row(23);
}

TEST_F(MsgTest, LineFormByteForByte) {
  write_file(seven_messages());
  DialogConsole con;
  con.clear_output();
  msg_report(12, 6, nullptr);
  char line[100];
  std::snprintf(line, sizeof line, "KXOE01:03.00:12/6R-%-58.58s",
                "Record In Use By Another Station");
  // Row 23 cleared (79 blanks in attribute 0), then the bell and the line in
  // the message attribute: the normal string followed by string 2.
  const std::string want = std::string("\x1b[24;01H") + "\x1b[0m" + std::string(79, ' ') +
                           "\x1b[24;01H" + "\x1b[0m\x1b[1;33m" + "\a" + line;
  EXPECT_EQ(con.output(), want);
}

TEST_F(MsgTest, WindowOfThreeLinesWithTwoContinuationRecords) {
  std::vector<std::string> recs(9, message_bytes('R', ' ', 1, "Unused"));
  recs[4] = message_bytes('R', 'W', 3, "File %s Is Missing", 8);  // 5
  recs[7] = message_bytes('R', ' ', 1, "Second line 100%", 9);    // 8
  recs[8] = message_bytes('R', ' ', 1, "Third line for %s", 5);   // 9 (points back: bounded)
  write_file(recs);
  DialogConsole con;
  con.type("x");
  msg_report(2, 5, "KXOE0101.DAT");
  EXPECT_EQ(con.keys_left(), 0u);
  EXPECT_EQ(msg_shown, 1);
  // Five rows (three text, separator, number): the window opens at row
  // 10 - 6 / 2 = 7, column 9; its rows start at screen row 8, column 10.
  EXPECT_EQ(cols(con.row_at_key(0, 8), 10, 60),
            std::string("File KXOE0101.DAT Is Missing") + std::string(32, ' '));
  EXPECT_EQ(cols(con.row_at_key(0, 9), 10, 16), "Second line 100%");
  EXPECT_EQ(cols(con.row_at_key(0, 10), 10, 27), "Third line for KXOE0101.DAT");
  EXPECT_NE(con.row_at_key(0, 11).find("\u2500\u2500\u2500"), std::string::npos)
      << con.row_at_key(0, 11);
  EXPECT_NE(
      con.row_at_key(0, 12).find("Message Number:  2/  5R:   Program:KXOE01:    Version:03.00:"),
      std::string::npos)
      << con.row_at_key(0, 12);
  EXPECT_NE(con.row_at_key(0, 13).find("Touch any key to continue:"), std::string::npos);
  EXPECT_NE(con.row_at_key(0, 14).find("F1=Standard Keys"), std::string::npos);
  // Closed again: what it covered (nothing) is back.
  EXPECT_EQ(window_depth, 0);
  EXPECT_EQ(con.row(8), std::string(80, ' '));
}

TEST_F(MsgTest, FallbackForMissingFileNumberPastTheEndAndReadError) {
  struct Case {
    const char* what;
    bool file;
    int number;
    bool fault;
  } cases[] = {
      {"missing file", false, 6, false},
      {"past the end", true, 8, false},
      {"below 1", true, -3, false},
      {"read error", true, 6, true},
  };
  for (const Case& c : cases) {
    std::remove((dir_.path() + "UTMESSAG.DAT").c_str());
    if (c.file) write_file(seven_messages());
    msg_shown = 0;
    DialogConsole con;
    con.type("x");
    // The second read of the file is the message record (the first its header).
    if (c.fault) os_fault_arm(OsCall::Pread, 2, OS_EAGAIN);
    EXPECT_EQ(msg_report(9, c.number, nullptr), c.number) << c.what;
    os_fault_clear();
    const std::string s = con.screen_at_key(0);
    EXPECT_NE(s.find("Unable To Display Error Description"), std::string::npos) << c.what << s;
    EXPECT_NE(s.find("Program 5, Specify File Sizes."), std::string::npos) << c.what;
    char foot[64];
    std::snprintf(foot, sizeof foot, "Message Number:%3d/%3dR:", 9, c.number);
    EXPECT_NE(s.find(foot), std::string::npos) << c.what << s;
    EXPECT_EQ(con.keys_left(), 0u) << c.what;
  }
}

TEST_F(MsgTest, ConsoleFormBeforeTheScreenIsActive) {
  write_file(seven_messages());
  DialogConsole con;
  ses_screen_active = 0;
  con.clear_output();
  con.type("\r");
  con.type("x");  // left for the batch form below
  msg_report(50, 6, nullptr);
  char line[100];
  std::snprintf(line, sizeof line, "KXOE01:03.00:50/6R-%-58.58s",
                "Record In Use By Another Station");
  // The console output turns each line feed into CR LF.
  EXPECT_EQ(con.output(), std::string("\r\n\a") + line + "\r\nPress RTN To Continue:");
  EXPECT_EQ(con.keys_left(), 1u);  // the RTN taken, the x left
  EXPECT_EQ(msg_shown, 1);
  // Without a terminal (a batch run, the data kit) the line stands alone and
  // no key is taken.
  msg_shown = 0;
  con.clear_output();
  os_term_set_interactive(false);
  msg_report(50, 6, nullptr);
  os_term_set_interactive(true);
  EXPECT_EQ(con.output(), std::string("\r\n") + line + "\r\n");
  EXPECT_EQ(con.keys_left(), 1u);
}

TEST_F(MsgTest, CopiesLoadedOnceServeWithoutTheFile) {
  std::vector<std::string> recs(62, message_bytes('R', ' ', 1, "Unused"));
  recs[61] = message_bytes('R', 'W', 2, "Invalid Entry", 1);
  write_file(recs);
  msg_load_overrides();
  EXPECT_EQ(msg_overrides_loaded, 1);
  EXPECT_EQ(msg_overrides[0].number, 62);
  std::remove((dir_.path() + "UTMESSAG.DAT").c_str());
  DialogConsole con;
  msg_report(44, 62, nullptr);
  // Only the type and text of a copy count: a line, no window, no continuation.
  EXPECT_NE(con.row(23).find("44/62R-Invalid Entry"), std::string::npos) << con.screen();
}

TEST_F(MsgTest, PressReturnClearsTheStep) {
  DialogConsole con;
  msg_shown = 1;
  con.type("a");
  EXPECT_EQ(msg_press_return(), 0);
  EXPECT_EQ(msg_shown, 0);
  EXPECT_EQ(con.row(22), std::string(80, ' '));
}

TEST_F(MsgTest, AreYouSureTakesYOrNAndRefusesTheRest) {
  write_file(std::vector<std::string>(62, message_bytes('R', ' ', 1, "Invalid Entry")));
  DialogConsole con;
  con.type("x\ry\r");
  EXPECT_EQ(msg_are_you_sure(), 1);
  // The refusal shows while the question is asked again (key 2), and the
  // answer blanks the question.
  EXPECT_NE(con.row_at_key(2, 23).find("44/62R-Invalid Entry"), std::string::npos)
      << con.screen_at_key(2);
  EXPECT_EQ(cols(con.row(22), 60, 20), std::string(20, ' '));
  con.type("n\r");
  EXPECT_EQ(msg_are_you_sure(), 0);
}

TEST_F(MsgTest, FatalMessageChainsToTheModuleMenu) {
  std::vector<std::string> recs(7, message_bytes('R', ' ', 1, "Unused"));
  recs[6] = message_bytes('F', ' ', 1, "Cannot Go On");
  write_file(recs);
  struct Case {
    const char* module;
    const char* request;
  } cases[] = {
      {"UTIL", "UTIL0002.OVR"},  // the module menu of a module outside the product
      {"ORAX", "KORAX.OVR"},     // the product level: the product menu
  };
  for (const Case& c : cases) {
    std::strcpy(ses_module_code, c.module);
    msg_shown = 0;
    DialogConsole con;
    pgm_request_text[0] = 0;
    EXPECT_THROW(msg_report(0, 7, nullptr), PgmReturn) << c.module;
    EXPECT_STREQ(pgm_request_text, c.request) << c.module;
    EXPECT_NE(con.output().find(":0/7F-Cannot Go On"), std::string::npos) << c.module;
  }
}

}  // namespace
