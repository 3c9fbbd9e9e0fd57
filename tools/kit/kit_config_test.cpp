// The kit's configuration files: UTCONFIG.DAT, the company files, the message
// file and the help files, checked byte by byte against their layouts and
// then read back by the system's own routines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/acc.h"
#include "lib/hlp.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/ses.h"
#include "tests/support/ansi_station.h"
#include "tests/support/dialog_console.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string be32(int v) {
  std::string s(4, '\0');
  for (int b = 0; b < 4; ++b) s[b] = static_cast<char>((v >> (24 - 8 * b)) & 0xFF);
  return s;
}

// The demo written once from the repository's kit sources.
class KitConfig : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, dir_->path(), "", true), 0);
    ASSERT_EQ(kit_run(ctx, false), 0);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    setenv("QUSER", user().c_str(), 1);
    setenv("QFILES", files().c_str(), 1);
    msg_shown = 0;
    msg_overrides_loaded = 0;
  }
  void TearDown() override {
    msg_shown = 0;
    ses_module_code[0] = 0;
  }
  static std::string user() { return dir_->path() + "user/"; }
  static std::string files() { return dir_->path() + "files/"; }
  static TempDir* dir_;
};
TempDir* KitConfig::dir_ = nullptr;

TEST_F(KitConfig, StationConfigurationHoldsSystemStationsAndPrinters) {
  const std::string file = read_all(user() + "UTCONFIG.DAT");
  constexpr int R = SES_STATION_RECORD_SIZE;
  ASSERT_EQ(file.size(), static_cast<std::size_t>(R * (1 + 32 + 32)));
  std::string system(R, '\0');
  system[SES_SYS_DATE_FORMAT] = 1;
  EXPECT_EQ(file.substr(0, R), system);
  // Every station is the ANSI terminal of the tests, with its own name and an
  // unset working date.
  for (int s = 0; s < 32; ++s) {
    std::uint8_t want[R];
    ansi_station_fill(want);
    std::memset(want, 0, 10);
    const std::string name = "ANSI " + std::string(s < 10 ? "0" : "") + std::to_string(s);
    std::memcpy(want, name.data(), name.size());
    std::memcpy(want + SES_ST_WORK_DATE, "00/00/00", 9);
    EXPECT_EQ(file.substr(static_cast<std::size_t>(R * (s + 1)), R),
              std::string(reinterpret_cast<char*>(want), R))
        << "station " << s;
  }
  // Printer 2 (record 35): mode 3 on is ESC G at 25 + 3 x 15, off ESC H at 175 + 45.
  const std::string p2 = file.substr(static_cast<std::size_t>(R * 35), R);
  EXPECT_EQ(p2.substr(0, 11), std::string("PRINTER 02") + '\0');
  EXPECT_EQ(p2.substr(70, 3), std::string("\x1bG") + '\0');
  EXPECT_EQ(p2.substr(220, 3), std::string("\x1bH") + '\0');
  EXPECT_EQ(p2.substr(25 + 15, 2), std::string("\x0f") + '\0');  // mode 1 compressed
}

TEST_F(KitConfig, CompanyFileHoldsCompanySetupAndAccessCodes) {
  const std::string file = read_all(user() + "KXBL01DS.DAT");
  constexpr int R = SES_COMPANY_RECORD_SIZE;
  ASSERT_EQ(file.size(), static_cast<std::size_t>(3 * R));
  std::string rec0(R, '\0');
  std::memcpy(&rec0[0], "01", 2);
  std::memcpy(&rec0[3], "KORAX DEMO COMPANY", 18);
  std::memcpy(&rec0[34], "1200 Harbor Road", 16);
  std::memcpy(&rec0[189], "KORAX DEMO COMPANY", 18);
  EXPECT_EQ(file.substr(0, 65), rec0.substr(0, 65));
  EXPECT_EQ(file.substr(189, 27), rec0.substr(189, 27));
  // Programs 0-11 and 50-52 set up (path entry 99: QPROGS), the rest not.
  for (int p = 0; p < R; ++p) {
    const bool set = p <= 11 || (p >= 50 && p <= 52);
    EXPECT_EQ(static_cast<unsigned char>(file[R + p]), set ? 99 : 0) << p;
  }
  // Access codes: Change/Edit (entry 106) 4321, Reprint (103) 5678, all
  // others 0.
  for (int e = 0; e < ACC_ENTRIES; ++e) {
    const int code = (static_cast<unsigned char>(file[2 * R + 2 * e]) << 8) |
                     static_cast<unsigned char>(file[2 * R + 2 * e + 1]);
    EXPECT_EQ(code, e == ACC_CHANGE ? 4321 : e == ACC_REPRINT ? 5678 : 0) << e;
  }
  EXPECT_EQ(ses_load_company("KXOE", "01"), RC_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(ses_company_record + SES_CO_TITLE), "KORAX DEMO COMPANY");
}

TEST_F(KitConfig, ApplicationTablePutsEveryStationOnTheFirstCompany) {
  const std::string file = read_all(user() + "UTAPPLTB.DAT");
  ASSERT_EQ(file.size(), 7u * SES_APP_RECORD_SIZE);  // header and six modules
  EXPECT_EQ(file.substr(0, 16), be32(7) + be32(6) + be32(6) + be32(6));
  std::string kxoe(SES_APP_RECORD_SIZE, '\0');
  std::memcpy(&kxoe[0], "KXOE", 4);
  for (int s = 0; s < SES_STATIONS; ++s) std::memcpy(&kxoe[5 + 3 * s], "01", 2);
  EXPECT_EQ(file.substr(SES_APP_RECORD_SIZE, SES_APP_RECORD_SIZE), kxoe);
  char co[3] = "";
  EXPECT_EQ(ses_station_company("KXCI", co), RC_OK);
  EXPECT_STREQ(co, "01");
}

TEST_F(KitConfig, MessageFileRecordsAndContinuations) {
  const std::string file = read_all(files() + "UTMESSAG.DAT");
  ASSERT_EQ(file.size() % MSG_RECORD_SIZE, 0u);
  const int records = static_cast<int>(file.size() / MSG_RECORD_SIZE);
  EXPECT_EQ(file.substr(0, 16),
            be32(records) + file.substr(4, 4) + be32(records - 1) + be32(records - 1));
  auto rec = [&](int n) { return file.substr(static_cast<std::size_t>(n * MSG_RECORD_SIZE), 68); };
  // Message 62: a line message.
  std::string want(MSG_RECORD_SIZE, '\0');
  want[0] = 'R', want[1] = ' ', want[2] = 1;
  std::memcpy(&want[3], "Invalid Entry", 13);
  EXPECT_EQ(rec(62), want);
  // Message 22: a window of two lines, the second in a continuation record.
  const std::string r22 = rec(22);
  EXPECT_EQ(r22.substr(0, 3), std::string("RW\x02", 3));
  const int next = (static_cast<unsigned char>(r22[66]) << 8) | static_cast<unsigned char>(r22[67]);
  EXPECT_GT(next, 464);
  EXPECT_EQ(rec(next).substr(3, 20), std::string("The authorization en"));
  // A number no message takes is a free record.
  EXPECT_EQ(rec(3).substr(0, 6), std::string(6, '\xFF'));
}

TEST_F(KitConfig, EveryLibraryCodeHasAMessage) {
  for (int code : {RC_NOT_FOUND,   RC_EXISTS,   RC_DISK_FULL,     RC_SHORT,         RC_LOCKED,
                   RC_FILE_LOCKED, RC_NO_DRIVE, RC_PRINTER_SETUP, RC_NOT_OPEN,      RC_BAD_HANDLE,
                   RC_TOO_MANY,    RC_IN_USE,   RC_BAD_NUMBER,    RC_ACCESS,        RC_NO_COMPANY,
                   RC_NO_MEMORY,   RC_FULL,     RC_INDEX_BAD,     RC_KEY_NOT_FOUND, RC_RANGE,
                   RC_NO_FIELD,    RC_NO_GROUP, RC_BACK,          RC_INVALID,       RC_NO_DS}) {
    DialogConsole con;
    con.type("x");
    msg_shown = 0;
    msg_report(7, code, "FILE.DAT");
    const std::string s = con.keys_left() == 0 ? con.screen_at_key(0) : con.screen();
    EXPECT_EQ(s.find("Unable To Display"), std::string::npos) << code << s;
  }
}

TEST_F(KitConfig, WindowMessageShowsItsLinesWithTheName) {
  DialogConsole con;
  con.type("x");
  msg_report(0, RC_NOT_FOUND, "KXOE0101.DAT");
  const std::string s = con.screen_at_key(0);
  EXPECT_NE(s.find("File Or Record Not Found: KXOE0101.DAT"), std::string::npos) << s;
  EXPECT_NE(s.find("The file is missing or lies in another directory."), std::string::npos);
}

TEST_F(KitConfig, AFullFileIsNamedWhicheverModuleItBelongsTo) {
  for (const char* file : {"KXIN0110.DAT", "KXPO0104.DAT"}) {
    DialogConsole con;
    con.type("x");
    msg_shown = 0;
    msg_report(0, 179, file);
    const std::string s = con.screen_at_key(0);
    EXPECT_NE(s.find(std::string("Not Enough Free Records For This Run: ") + file), std::string::npos) << s;
  }
}

TEST_F(KitConfig, HelpFilesAnswerTheLibrarysAndTheProgramsKeys) {
  std::strcpy(ses_module_code, "KXOE");
  struct Case {
    int program, group;
    char kind;
    const char* want;
  } cases[] = {
      {0, 0, 'Y', "ARE YOU SURE"},
      {0, 0, 'K', "AUTHORIZATION"},
      {0, 0, 'O', "ORDER ENTRY"},
      {0, 1, 'X', "PREPARE ORDERS"},
      {53, 53, 'X', "PURGE EXPIRED/COMPLETED"},
      {2, 0, 'C', "CALCULATOR"},
      {4, 0, 'P', "REPORT DESTINATION"},
      {51, 0, 'W', "LOOK-UP LIST"},
  };
  for (const Case& c : cases) {
    DialogConsole con;
    con.type("x");
    EXPECT_EQ(hlp_show(c.program, c.group, c.kind, 0), 0) << c.want;
    EXPECT_NE(con.screen_at_key(0).find(c.want), std::string::npos) << con.screen_at_key(0);
  }
  // The standard keys page: more than 18 lines.
  DialogConsole con;
  con.type(std::string("\x1b[B") + "x");
  EXPECT_EQ(hlp_show(0, 0, 'X', 0), 0);
  EXPECT_NE(con.screen_at_key(0).find("Up/Dn Arrows to see more."), std::string::npos);
  // First record of UTILHELP.DAT by hand: the 'A' text (the smallest key).
  const std::string file = read_all(files() + "UTILHELP.DAT");
  std::string want(HLP_RECORD_SIZE, '\0');
  want[2] = 'A', want[6] = 1, want[7] = 5;
  std::memcpy(&want[8], "ALIGNMENT", 9);
  EXPECT_EQ(file.substr(HLP_RECORD_SIZE, HLP_RECORD_SIZE), want);
}

// kxkit check on a copy of the demo: clean, then one fault per broken byte.
TEST_F(KitConfig, CheckFindsBrokenConfigurationBytes) {
  TempDir copy;
  std::filesystem::copy(dir_->path(), copy.path(), std::filesystem::copy_options::recursive);
  auto faults = [&] {
    KitContext ctx;
    EXPECT_EQ(kit_prepare(ctx, copy.path(), "", false), 0);
    EXPECT_EQ(kit_run(ctx, true), 0);
    return ctx.faults;
  };
  const int clean = faults();
  EXPECT_EQ(clean, 0);
  auto patch = [&](const std::string& file, long at, const std::string& bytes) {
    std::fstream f(copy.path() + file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  // Message 22's continuation pointed at a free record.
  patch("files/UTMESSAG.DAT", 22 * MSG_RECORD_SIZE + 64, be32(3));
  EXPECT_EQ(faults(), 1);
  // A help line out of its order.
  patch("files/UTILHELP.DAT", 2 * HLP_RECORD_SIZE + 6, std::string(1, '\x07'));
  EXPECT_EQ(faults(), 2);
  // A station's working date that is no date text.
  patch("user/UTCONFIG.DAT", 4 * SES_STATION_RECORD_SIZE + SES_ST_WORK_DATE, "garbage");
  EXPECT_EQ(faults(), 3);
  // A company file that names another company.
  patch("user/KXOE01DS.DAT", 0, "02");
  EXPECT_EQ(faults(), 4);
}

}  // namespace
