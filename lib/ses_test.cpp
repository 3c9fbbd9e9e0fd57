// Station and company context: the application table, the station set-up and
// its wait for a locked UTCONFIG.DAT, the date dialog and stamp, the company
// dialog and record.
#include "lib/ses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/msg.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/scr.h"
#include "platform/os_calls.h"
#include "platform/os_clock.h"
#include "tests/support/ansi_station.h"
#include "tests/support/dialog_console.h"
#include "tests/support/message_file.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"

namespace {

// Opens in binary so that NULs and line ends come back byte for byte. A file that is missing or
// cannot be opened gives an empty string, so a comparison with expected bytes fails instead of the
// read itself.
std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the bytes are in the file before the caller's next step opens it.
void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Four bytes, most significant first, as the table header stores its numbers: 258 becomes 00 00 01
// 02, the first byte taken with a shift of 24 and the last with 0.
std::string be32(int v) {
  std::string s(4, '\0');
  for (int b = 0; b < 4; ++b) s[b] = static_cast<char>((v >> (24 - 8 * b)) & 0xFF);
  return s;
}

// An AppCompanyRecord by hand: module, then the company for each station.
std::string app_record(const std::string& module, const std::string& companies) {
  // The zero fill supplies the NUL after a four-letter module (byte 4) and after each
  // two-character company, so only the characters are copied below.
  std::string r(SES_APP_RECORD_SIZE, '\0');
  std::memcpy(&r[0], module.data(), module.size());
  // companies is packed, two characters per station without NULs, and must hold 64 characters.
  // Station 2 is read from offset 4 and written at 5 + 6 = 11, with its NUL at 13.
  for (int s = 0; s < SES_STATIONS; ++s) std::memcpy(&r[5 + 3 * s], companies.data() + 2 * s, 2);
  return r;
}

// The packed list app_record expects, with one two-character company repeated for all 32 stations.
std::string same(const std::string& co) {
  std::string all;
  for (int s = 0; s < SES_STATIONS; ++s) all += co;
  return all;
}

// UTCONFIG.DAT: system record with the date format, the ANSI station 0 with
// its working date, and station 1 named as given.
std::string config_bytes(int format, const char* work_date, const char* station1 = "ANSI 01") {
  // The format is stored as given, even one that is neither 1 nor 2, so a test can check what the
  // loader makes of a bad value.
  std::string system(SES_STATION_RECORD_SIZE, '\0');
  system[SES_SYS_DATE_FORMAT] = static_cast<char>(format);
  std::uint8_t st[SES_STATION_RECORD_SIZE];
  ansi_station_fill(st);
  // The + 1 copies the NUL as well. The field is 9 bytes wide, so a date of 8 characters fills it
  // exactly.
  std::memcpy(st + SES_ST_WORK_DATE, work_date, std::strlen(work_date) + 1);
  std::string st0(reinterpret_cast<char*>(st), SES_STATION_RECORD_SIZE);
  std::string st1 = st0;
  // Station 1 starts as a copy of station 0, so its 10-byte name is cleared first; otherwise a
  // shorter name would keep the tail of the old one.
  std::memset(&st1[0], 0, 10);
  std::memcpy(&st1[0], station1, std::strlen(station1));
  // Three records of 810 bytes: the system record at 0, station 0 at 810 and station 1 at 1620.
  // The tests below find station 0's fields at SES_STATION_RECORD_SIZE plus the field's offset.
  return system + st0 + st1;
}

// Gives each test its own directory for the data files and a known station context. The ses_ and
// msg_ values are globals of the process, so what one test leaves would otherwise decide how the
// next one runs.
class SesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QUSER", dir_.path().c_str(), 1);
    setenv("QFILES", dir_.path().c_str(), 1);
    write_line_messages(dir_.path());
    std::strcpy(ses_module_code, "KXOE");
    std::strcpy(ses_version, "03.00");
    ses_program_number = 0;
    // ses_station_setup does nothing once the screen is active, so a 1 left here would keep a
    // test's own UTCONFIG.DAT from being read.
    ses_screen_active = 0;
    ses_date_format = ses_date_order = 1;
    // A message already marked as shown silences ses_company_error, so the tests that look for a
    // message need this at 0.
    msg_shown = 0;
    std::memset(ses_station_record, 0, sizeof ses_station_record);
  }
  void TearDown() override {
    unsetenv("QUSER");
    unsetenv("QFILES");
    ses_screen_active = 0;
    ses_date_format = ses_date_order = 0;
    msg_shown = 0;
    // The clock is released here and not in the test that fixes it, so it also happens when an
    // ASSERT leaves that test early.
    os_clock_unfix();
  }
  // The name is appended with no separator, so dir_.path() has to end in one.
  std::string path(const char* name) const { return dir_.path() + name; }
  TempDir dir_;
};

// Follows the table through four saves. With n module records the header reads n + 1, n, n, n: 2,
// 1, 1, 1 after the first save and 3, 2, 2, 2 after the second. A module's first save gives its
// company to all 32 stations.
TEST_F(SesTest, ApplicationTableCreatedAndAppendedWithItsHeader) {
  ASSERT_EQ(ses_save_app_company("KXOE", "01"), RC_OK);
  std::string head = be32(2) + be32(1) + be32(1) + be32(1);
  // The header takes 16 bytes of record 0 and zeros fill the other 112, so the first module record
  // starts at 128.
  EXPECT_EQ(read_all(path("UTAPPLTB.DAT")),
            head + std::string(SES_APP_RECORD_SIZE - 16, '\0') + app_record("KXOE", same("01")));
  // The save also notes the company in the station record in memory, as the last one chosen.
  EXPECT_STREQ(reinterpret_cast<char*>(ses_station_record + SES_ST_LAST_COMPANY), "01");

  ASSERT_EQ(ses_save_app_company("KXBL", "02"), RC_OK);
  head = be32(3) + be32(2) + be32(2) + be32(2);
  EXPECT_EQ(read_all(path("UTAPPLTB.DAT")), head + std::string(SES_APP_RECORD_SIZE - 16, '\0') +
                                                app_record("KXOE", same("01")) +
                                                app_record("KXBL", same("02")));

  // A module that has its record: only this station's entry changes.
  ASSERT_EQ(ses_save_app_company("KXOE", "03"), RC_OK);
  const std::string file = read_all(path("UTAPPLTB.DAT"));
  // substr(2) drops station 0's two characters, so the expected record has "03" for station 0,
  // which this process runs as, and "01" for the other 31.
  EXPECT_EQ(file.substr(SES_APP_RECORD_SIZE, SES_APP_RECORD_SIZE),
            app_record("KXOE", "03" + same("01").substr(2)));
  char co[3] = "";
  EXPECT_EQ(ses_station_company("KXOE", co), RC_OK);
  EXPECT_STREQ(co, "03");
  EXPECT_EQ(ses_station_company("KXBL", co), RC_OK);
  EXPECT_STREQ(co, "02");

  // A blank module sets the station's entry of every module.
  ASSERT_EQ(ses_save_app_company("", "05"), RC_OK);
  EXPECT_EQ(ses_station_company("KXOE", co), RC_OK);
  EXPECT_STREQ(co, "05");
  EXPECT_EQ(ses_station_company("KXBL", co), RC_OK);
  EXPECT_STREQ(co, "05");
}

TEST_F(SesTest, StationCompanyMissingIsSilentForAModuleMenu) {
  // The "xx" is a marker: it must still be there after the failed lookups, which shows that out is
  // left alone when no entry is found.
  char co[3] = "xx";
  EXPECT_EQ(ses_station_company("KXOE", co), RC_NO_COMPANY);  // no table at all
  EXPECT_EQ(msg_shown, 0);
  // Now the table exists but has a record for another module only, the second way to have no
  // entry.
  ASSERT_EQ(ses_save_app_company("KXBL", "01"), RC_OK);
  EXPECT_EQ(ses_station_company("KXOE", co), RC_NO_COMPANY);
  EXPECT_EQ(msg_shown, 0);
  EXPECT_STREQ(co, "xx");
  // A program other than the menu is told.
  ses_program_number = 3;
  DialogConsole con;
  EXPECT_EQ(ses_station_company("KXOE", co), RC_NO_COMPANY);
  EXPECT_EQ(msg_shown, 1);
  // The message line is built from module and program number (KXOE03), version, then section 91
  // and code 25.
  EXPECT_NE(con.row(23).find("KXOE03:03.00:91/25R-Message 25"), std::string::npos) << con.row(23);
}

// A company entry of the application table that is not a company code is no
// entry, and no file name is made of a code that names no company.
TEST_F(SesTest, ACodeThatNamesNoCompanyMakesNoFileName) {
  // A dot with a separator, a separator in second place, a byte above 127 and a leading blank. The
  // third is written as two literals because a hex escape would otherwise take the digit 1 as part
  // of its number.
  for (const char* bad : {"./", "1/",
                          "\x81"
                          "1",
                          " 1"}) {
    SCOPED_TRACE(bad);
    // The table is written by hand, with the header that a single saved module gives, and the bad
    // code stands in every station's entry, so the result doesn't depend on the station number.
    write_all(path("UTAPPLTB.DAT"), be32(2) + be32(1) + be32(1) + be32(1) +
                                        std::string(SES_APP_RECORD_SIZE - 16, '\0') +
                                        app_record("KXOE", same(bad)));
    char co[3] = "xx";
    EXPECT_EQ(ses_station_company("KXOE", co), RC_NO_COMPANY);
    EXPECT_STREQ(co, "xx");
    // The lookup above opens the table, so the count of opens starts again here and the zero below
    // speaks for ses_load_company alone.
    os_fault_clear();
    EXPECT_EQ(ses_load_company("KXOE", bad), RC_NO_COMPANY);
    EXPECT_EQ(os_fault_calls(OsCall::Open), 0);
  }
  // The table of the last round still holds KXOE's record, so this save replaces the bad entry of
  // this station. "00" names no company file, yet it is a valid answer for a station.
  ASSERT_EQ(ses_save_app_company("KXOE", "00"), RC_OK);  // "00" stays an entry
  char co[3] = "";
  EXPECT_EQ(ses_station_company("KXOE", co), RC_OK);
  EXPECT_STREQ(co, "00");
}

// Both children find no table and race to create it. The loser gets code 2 from
// ses_create_app_table and must open the winner's table and append to it, not write a new header
// over it.
TEST_F(SesTest, TwoStationsFindingTheTableMissingBothKeepTheirRecords) {
  // The interleaving differs from run to run, so the race is repeated, each time from a missing
  // table.
  for (int round = 0; round < 10; ++round) {
    std::remove(path("UTAPPLTB.DAT").c_str());
    // Each child waits for its signal before saving, so that both are running before either
    // starts. The save's result becomes the child's exit status, which join returns.
    auto station = [](const char* module) {
      return [module](ChildStation& me) {
        me.await();
        return ses_save_app_company(module, "01");
      };
    };
    ChildStation a(station("KXOE"));
    ChildStation b(station("KXBL"));
    a.signal();
    b.signal();
    ASSERT_EQ(a.join(), 0);
    ASSERT_EQ(b.join(), 0);
    const std::string file = read_all(path("UTAPPLTB.DAT"));
    // Header plus two module records. A lost append would leave 2 x 128 bytes. The order of the
    // two records depends on who came first, so they are checked by module lookup and not by
    // position.
    ASSERT_EQ(file.size(), 3u * SES_APP_RECORD_SIZE) << round;
    EXPECT_EQ(file.substr(0, 16), be32(3) + be32(2) + be32(2) + be32(2)) << round;
    char co[3];
    EXPECT_EQ(ses_station_company("KXOE", co), RC_OK) << round;
    EXPECT_EQ(ses_station_company("KXBL", co), RC_OK) << round;
  }
}

TEST_F(SesTest, StationSetupLoadsTheStationAndItsDateFormat) {
  write_all(path("UTCONFIG.DAT"), config_bytes(2, "01.15.04"));
  ASSERT_EQ(ses_station_setup(), RC_OK);
  EXPECT_EQ(ses_screen_active, 1);
  EXPECT_EQ(ses_date_format, 2);
  // The file holds the date month first; format 2 swaps the first two parts for display, 01.15.04
  // to 15.01.04, and keeps the '.' separators.
  EXPECT_STREQ(ses_work_date_text, "15.01.04");
  EXPECT_STREQ(reinterpret_cast<char*>(ses_station_record), "ANSI");
  char text[9];
  ses_date_text(text);
  EXPECT_STREQ(text, "15.01.04");
  // Makes the next call load the station again instead of returning at once.
  ses_screen_active = 0;
  // A format byte of 7 is taken as not chosen, 0, which is what makes the date dialog ask for the
  // format first.
  write_all(path("UTCONFIG.DAT"), config_bytes(7, "00/00/00"));
  ASSERT_EQ(ses_station_setup(), RC_OK);
  EXPECT_EQ(ses_date_format, 0);
  EXPECT_STREQ(ses_work_date_text, "00/00/00");
}

// The parent holds the file while a child station starts up. The two exchange one letter each way:
// the child reports whether the waiting text was complete, and the parent answers with the key to
// be typed.
TEST_F(SesTest, LockedConfigurationShowsTheWaitAndQEndsIt) {
  write_all(path("UTCONFIG.DAT"), config_bytes(1, "01/02/99"));
  char name[200];
  std::snprintf(name, sizeof name, "%sUTCONFIG.DAT", dir_.path().c_str());
  int slot = -1;
  ASSERT_EQ(rec_open(name, 1, &slot), RC_OK);  // this station holds it exclusively
  ChildStation other([](ChildStation& me) {
    // os_calls.poll_in takes a plain function, so the lambda given to it cannot capture. Static
    // pointers let it reach this child and its console.
    static ChildStation* self = &me;
    DialogConsole con;
    // The first look for a key means the wait text is out: tell the test and
    // take its answer as the key typed.
    static DialogConsole* console = &con;
    ses_screen_active = 0;  // the station is not set up yet
    os_calls.poll_in = [](int, int) {
      static bool asked = false;
      // The exchange happens on the first poll only; a second one would block in await for a
      // letter that the parent never sends.
      if (!asked) {
        asked = true;
        const std::string& out = console->output();
        const bool ok = out.find(
                            "\r\n\aThe UTCONFIG.DAT file is locked. Another station may be"
                            "\r\nusing Utility Program 2, Specify Station. Processing"
                            "\r\nwill continue as soon as the file is unlocked."
                            "\r\n         Press 'Q' to Quit\r\n") != std::string::npos;
        self->signal(ok ? 'w' : 'x');
        console->type(std::string(1, self->await()));
      }
      // Reports a key as ready, which is true after the first poll because the parent's answer has
      // just been queued.
      return 1;
    };
    ses_station_setup();
    // A status of its own, so that a return from the set-up cannot be mistaken for the quit with
    // status 0.
    return 9;  // not reached: 'q' ends the run with status 0
  });
  EXPECT_EQ(other.await(), 'w');
  other.signal('q');
  EXPECT_EQ(other.join(), 0);
  // Released only after the child has ended, so the child can have stopped by the key alone and
  // not because the file became free.
  rec_close(slot);
}

// A UTCONFIG.DAT that the system refuses is no other station's hold: the
// station is told which file and why, and the run ends with status 1 at once
// instead of waiting for a hold that never goes away.
TEST_F(SesTest, AConfigurationTheSystemRefusesEndsTheRunWithoutWaiting) {
  write_all(path("UTCONFIG.DAT"), config_bytes(1, "01/01/99"));
  struct Case {
    const char* what;
    bool folder;  // a folder of that name; else the open refused (EACCES)
  };
  // The order matters: the first case needs the ordinary file written above, and the second
  // replaces it with a folder.
  const Case cases[] = {{"access denied", false}, {"a folder of that name", true}};
  for (const Case& c : cases) {
    if (c.folder) {
      std::remove(path("UTCONFIG.DAT").c_str());
      ASSERT_EQ(system(("mkdir '" + path("UTCONFIG.DAT") + "'").c_str()), 0);
    }
    ChildStation station([&c](ChildStation& me) {
      DialogConsole con;
      static DialogConsole* console = &con;
      static ChildStation* self = &me;
      ses_screen_active = 0;
      // Only the first case needs an injected error; the folder makes the real open fail by
      // itself.
      if (!c.folder) os_fault_arm(OsCall::Open, 1, OS_EACCES, true);
      // The end of the run reports what the console showed before it goes.
      os_calls.exit_process = [](int status) {
        const std::string& out = console->output();
        const bool named =
            out.find("The station configuration cannot be opened") != std::string::npos &&
            out.find("Exiting to Operating System.") != std::string::npos &&
            out.find("is locked") == std::string::npos;
        self->signal(named ? 'n' : 'x');
        _exit(status);
      };
      (void)ses_station_setup();
      return 9;  // not reached
    });
    EXPECT_EQ(station.await(), 'n') << c.what;
    EXPECT_EQ(station.join(), 1) << c.what;
  }
}

// The date dialog reads UTCONFIG.DAT before it asks and holds it only while
// it writes: another station opens it while this one types.
TEST_F(SesTest, TheDateDialogDoesNotHoldTheConfigurationWhileItAsks) {
  write_all(path("UTCONFIG.DAT"), config_bytes(1, "01/01/99"));
  ASSERT_EQ(ses_station_setup(), RC_OK);
  DialogConsole con;
  // Static because the read hook below is a plain function without captures.
  static std::string name;
  static int opened_meanwhile = -1;
  static long (*console_read)(int, void*, std::size_t) = nullptr;
  name = path("UTCONFIG.DAT");
  opened_meanwhile = -1;
  // While the dialog waits for its first key, another station opens the
  // file exclusively.
  console_read = os_calls.read;
  os_calls.read = [](int fd, void* buf, std::size_t n) {
    // Descriptor 0 is the keyboard, and -1 means not tried yet, so the open is tried once, at the
    // first key read. Had the dialog kept its hold, rec_open would not return RC_OK.
    if (fd == 0 && opened_meanwhile == -1) {
      int slot = -1;
      opened_meanwhile = rec_open(name.c_str(), 1, &slot);
      // Closed again before the key is delivered, because the dialog needs the file exclusively
      // when it writes the answer.
      if (slot != -1) rec_close(slot);
    }
    return console_read(fd, buf, n);
  };
  con.type("12/25/99\r");
  EXPECT_EQ(ses_enter_date(), RC_OK);
  os_calls.read = console_read;
  EXPECT_EQ(opened_meanwhile, RC_OK);
  const std::string file = read_all(path("UTCONFIG.DAT"));
  EXPECT_EQ(file.substr(SES_STATION_RECORD_SIZE + SES_ST_WORK_DATE, 9),
            std::string("12/25/99") + '\0');
}

TEST_F(SesTest, StampSetsWorkingAndStampDatesToToday) {
  write_all(path("UTCONFIG.DAT"), config_bytes(1, "00/00/00"));
  ASSERT_EQ(ses_station_setup(), RC_OK);
  // 9 March 2004. The year is 2000 or later, so the stored text uses dots: 03.09.04.
  os_clock_fix({2004, 3, 9, 10, 30, 0});
  ASSERT_EQ(ses_stamp_station_date(1), RC_OK);
  const std::string file = read_all(path("UTCONFIG.DAT"));
  const std::string st = file.substr(SES_STATION_RECORD_SIZE, SES_STATION_RECORD_SIZE);
  EXPECT_EQ(st.substr(SES_ST_WORK_DATE, 9), std::string("03.09.04") + '\0');
  EXPECT_EQ(st.substr(SES_ST_STAMP_DATE, 9), std::string("03.09.04") + '\0');
  EXPECT_STREQ(ses_work_date_text, "03.09.04");
  // Not forced, and stamped today already: nothing is written.
  write_all(path("UTCONFIG.DAT"), config_bytes(1, "01/01/99"));
  ASSERT_EQ(ses_stamp_station_date(0), RC_OK);
  EXPECT_EQ(read_all(path("UTCONFIG.DAT")), config_bytes(1, "01/01/99"));
}

TEST_F(SesTest, DateDialogAsksTheFormatFirstWhenNoneIsChosen) {
  write_all(path("UTCONFIG.DAT"), config_bytes(0, "01.01.04"));
  ASSERT_EQ(ses_station_setup(), RC_OK);
  DialogConsole con;
  // Three answers: format 3, which is refused, format 2, then the date typed day first, as format
  // 2 wants it.
  con.type("3\r2\r31.01.04\r");
  EXPECT_EQ(ses_enter_date(), RC_OK);
  EXPECT_EQ(con.keys_left(), 0u);
  // The prompt from column 18, the format's field (a fill character) at 36.
  EXPECT_EQ(con.row_at_key(0, 22).substr(18, 53),
            "Enter Date Format _ (1=MM/DD/YY,2=DD/MM/YY)  New Date");
  EXPECT_EQ(con.row_at_key(0, 22).find("Enter Date Format"), 18u);
  // Key index 2 is the moment after "3" and Enter were taken, when the refusal is on row 23.
  EXPECT_NE(con.row_at_key(2, 23).find(":9/62R-Message 62"), std::string::npos)
      << con.screen_at_key(2);
  const std::string file = read_all(path("UTCONFIG.DAT"));
  EXPECT_EQ(file[SES_SYS_DATE_FORMAT], 2);
  EXPECT_EQ(file.substr(SES_STATION_RECORD_SIZE + SES_ST_WORK_DATE, 9),
            std::string("01.31.04") + '\0');  // stored month first
  EXPECT_EQ(ses_date_format, 2);
  EXPECT_STREQ(ses_work_date_text, "31.01.04");
  // The dialog blanks its row when it is done.
  EXPECT_EQ(con.row(22), std::string(80, ' '));
}

// The sequence ESC [ A is the up key. The first one leaves the date field for the format, the
// second leaves the dialog. The 2 already accepted is dropped: neither the global nor the file
// takes a format until the date is given as well.
TEST_F(SesTest, DateDialogBackGoesToTheFormatAndThenOut) {
  const std::string before = config_bytes(0, "01.01.04");
  write_all(path("UTCONFIG.DAT"), before);
  ASSERT_EQ(ses_station_setup(), RC_OK);
  DialogConsole con;
  con.type(std::string("2\r") + "\x1b[A" + "\x1b[A");
  EXPECT_EQ(ses_enter_date(), RC_BACK);
  EXPECT_EQ(con.keys_left(), 0u);
  EXPECT_EQ(ses_date_format, 0);
  EXPECT_EQ(read_all(path("UTCONFIG.DAT")), before);
}

TEST_F(SesTest, DateDialogWithAFormatAsksTheDateAndRefusesABadOne) {
  write_all(path("UTCONFIG.DAT"), config_bytes(1, "01/01/99"));
  ASSERT_EQ(ses_station_setup(), RC_OK);
  DialogConsole con;
  con.type("13/45/99\r12/25/99\r");
  EXPECT_EQ(ses_enter_date(), RC_OK);
  EXPECT_EQ(con.row_at_key(0, 22).find("Enter New Date"), 57u) << con.row_at_key(0, 22);
  // The refused date is 8 characters and Enter, 9 keys in all, so the message must stand when key
  // 9 is read.
  EXPECT_NE(con.row_at_key(9, 23).find(":9/62R-Message 62"), std::string::npos)
      << con.screen_at_key(9);
  const std::string file = read_all(path("UTCONFIG.DAT"));
  EXPECT_EQ(file.substr(SES_STATION_RECORD_SIZE + SES_ST_WORK_DATE, 9),
            std::string("12/25/99") + '\0');
  // Nothing else of the station record changed.
  EXPECT_EQ(file.substr(0, SES_STATION_RECORD_SIZE + SES_ST_WORK_DATE),
            config_bytes(1, "01/01/99").substr(0, SES_STATION_RECORD_SIZE + SES_ST_WORK_DATE));
}

// SetUp leaves the screen inactive and writes no UTCONFIG.DAT, so the code comes from the screen
// check and not from a failed open.
TEST_F(SesTest, DateDialogNeedsTheScreen) { EXPECT_EQ(ses_enter_date(), RC_INVALID); }

// A company code may name files only when its two characters are ASCII
// letters or digits and not "00"; what follows them is not read.
TEST(SesCompanyCode, OnlyTwoLettersOrDigitsOtherThan00NameACompany) {
  // The refused codes include the ASCII neighbours of the three accepted ranges: '/' and ':'
  // around the digits, '@' and '[' around the capitals, '`' and '{' around the small letters. A
  // range check that is off by one fails on one of them.
  struct Case {
    const char* code;
    bool valid;
  } cases[] = {{"01", true},
               {"99", true},
               {"AB", true},
               {"zz", true},
               {"0A", true},
               {"A0", true},
               {"01/x", true},
               {"00", false},
               {"", false},
               {"1", false},
               {" 1", false},
               {"1 ", false},
               {"..", false},
               {"/1", false},
               {"1/", false},
               {"-1", false},
               {"\x80"
                "1",
                false},
               {"1\xe9", false},
               {"\t1", false},
               {"@A", false},
               {"[0", false},
               {"`a", false},
               {"{a", false},
               {":0", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(ses_company_code_valid(c.code), c.valid) << '"' << c.code << '"';
  }
}

// Record 0 with code and name, then zeroed set-up and access code records, 648 bytes in all. The
// zero fill ends both texts and means that no access code is set.
std::string company_file(const char* code, const char* name) {
  std::string rec0(SES_COMPANY_RECORD_SIZE, '\0');
  std::memcpy(&rec0[SES_CO_CODE], code, 2);
  std::memcpy(&rec0[SES_CO_NAME], name, std::strlen(name));
  return rec0 + std::string(2 * SES_COMPANY_RECORD_SIZE, '\0');
}

TEST_F(SesTest, CompanyRecordForTheModuleClass) {
  write_all(path("KXOE01DS.DAT"), company_file("01", "Lakeside Hardware Supply"));
  EXPECT_EQ(ses_load_company("KXOE", "01"), RC_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(ses_company_record + SES_CO_NAME),
               "Lakeside Hardware Supply");
  // UTIL ends in "IL", so the requested "01" is ignored and the system company with code "00" is
  // loaded, although no company file exists for that module.
  EXPECT_EQ(ses_load_company("UTIL", "01"), RC_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(ses_company_record + SES_CO_CODE), "00");
  EXPECT_STREQ(reinterpret_cast<char*>(ses_company_record + SES_CO_NAME), "Dorva Systems, Inc.");
  EXPECT_EQ(ses_load_company("KXOE", "00"), RC_OK);
  // The system company was loaded just before, so an empty name proves that the record was cleared
  // and not merely left as it was.
  EXPECT_EQ(ses_company_record[SES_CO_NAME], 0);
  EXPECT_EQ(ses_load_company("KXOE", "02"), RC_NOT_FOUND);
}

TEST_F(SesTest, CompanyDialogRefusesAndThenTakesTheCompany) {
  write_all(path("KXOE01DS.DAT"), company_file("01", "Lakeside Hardware Supply"));
  write_all(path("UTCONFIG.DAT"), config_bytes(1, "01/01/99"));
  ASSERT_EQ(ses_station_setup(), RC_OK);
  DialogConsole con;
  // "00" is refused (62), "zz" has no company file (66), then "01".
  con.type("00\rzz\r01\r");
  EXPECT_EQ(ses_enter_company(), RC_OK);
  EXPECT_EQ(con.keys_left(), 0u);
  EXPECT_EQ(con.row_at_key(0, 22).find("Enter New Company Number"), 0u);
  EXPECT_NE(con.row_at_key(3, 23).find(":8/62R-Message 62"), std::string::npos)
      << con.screen_at_key(3);
  EXPECT_NE(con.row_at_key(6, 23).find(":8/66R-Message 66"), std::string::npos)
      << con.screen_at_key(6);
  EXPECT_STREQ(ses_company, "01");
  EXPECT_STREQ(reinterpret_cast<char*>(ses_company_record + SES_CO_NAME),
               "Lakeside Hardware Supply");
  // No table existed when the dialog began, so finding "01" shows that it also saved the choice
  // for this station.
  char co[3];
  EXPECT_EQ(ses_station_company("KXOE", co), RC_OK);
  EXPECT_STREQ(co, "01");
}

TEST_F(SesTest, StationNotSetUpGoesToTheStationUtility) {
  struct Case {
    const char* what;
    bool file;
    const char* name;
  } cases[] = {
      {"named UNDEFINED", true, "UNDEFINED"},
      {"blank name", true, "   "},
      {"empty name", true, ""},
      {"no UTCONFIG.DAT", false, ""},
  };
  for (const Case& c : cases) {
    std::remove(path("UTCONFIG.DAT").c_str());
    if (c.file) {
      std::string cfg = config_bytes(1, "01/01/99");
      std::memset(&cfg[SES_STATION_RECORD_SIZE], 0, 10);
      // Station 0's name starts at byte 810. The longest name used, "UNDEFINED", has 9 characters
      // and so keeps a NUL within the 10 bytes.
      std::memcpy(&cfg[SES_STATION_RECORD_SIZE], c.name, std::strlen(c.name));
      write_all(path("UTCONFIG.DAT"), cfg);
    }
    ses_screen_active = 0;
    // Cleared so that the request left by the previous case cannot satisfy the check below.
    pgm_request_text[0] = 0;
    // The chain to the utility leaves ses_station_setup by throwing PgmReturn, with the program to
    // run next named in pgm_request_text.
    EXPECT_THROW(ses_station_setup(), PgmReturn) << c.what;
    EXPECT_STREQ(pgm_request_text, "UTIL0202.OVR") << c.what;
    EXPECT_EQ(ses_screen_active, 0) << c.what;
    EXPECT_EQ(msg_shown, 0) << c.what;  // no message on the way
  }
}

}  // namespace
