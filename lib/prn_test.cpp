// Printers: the number-to-device table per operating-system type, output to
// the files, devices and queues of the settings, a printer held by another
// station, and the print-mode strings of the printer records.
#include "lib/prn.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/rec.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "platform/os_calls.h"
#include "platform/os_env.h"
#include "platform/os_print.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"

namespace {

// A file that cannot be opened reads as empty text. Binary mode keeps the "\r\n" of the printed
// lines intact.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class Printers : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)os_env_set("QUSER", dir.path().c_str());
    sys_os_type = 5;
    sys_printer_count = 5;
  }
  // The printer is closed while the test's hooks are still in place: closing a queue printer
  // spawns lp, which must not become the real one.
  void TearDown() override {
    prn_close();
    os_calls_reset();
  }
  std::string spool(const char* name) { return dir.path() + "SPOOL/" + name + ".PRN"; }
  TempDir dir;
};

struct DeviceCase {
  int os_type, count, printer;
  const char* name;  // null: out of range
};

// Type 23 shifts by one, so printer 5 is "PRN4". Type 7 refuses 8 since the count is 7.
TEST_F(Printers, NumbersMapToDevicesByOperatingSystemType) {
  const DeviceCase cases[] = {
      {5, 5, 0, "LPT1"},  {5, 5, 1, "LPT1"},   {5, 5, 3, "LPT3"},   {5, 5, 4, "COM1"},
      {5, 5, 6, nullptr}, {5, 5, -1, nullptr}, {5, 5, 99, "LPT1"},  {19, 5, 2, "LPT2"},
      {6, 10, 0, "PRN"},  {6, 10, 1, "NET1"},  {6, 10, 7, "LPT2"},  {6, 10, 10, "COM2"},
      {7, 7, 3, "PRN3"},  {7, 7, 8, nullptr},  {23, 31, 0, "PRN0"}, {23, 31, 5, "PRN4"},
  };
  for (const DeviceCase& c : cases) {
    sys_os_type = c.os_type;
    sys_printer_count = c.count;
    const char* got = prn_device_name(c.printer);
    if (c.name == nullptr) {
      EXPECT_EQ(got, nullptr) << c.os_type << "/" << c.printer;
      // A number without a name must also be refused by the open, with the code for "not
      // available".
      EXPECT_EQ(prn_open(c.printer), 9) << c.os_type << "/" << c.printer;
    } else {
      ASSERT_NE(got, nullptr) << c.os_type << "/" << c.printer;
      EXPECT_STREQ(got, c.name) << c.os_type << "/" << c.printer;
    }
  }
}

// The second open must add to the spool file, not replace it, and 99 must reach the same file as
// 1.
TEST_F(Printers, ByDefaultEachPrinterAppendsToItsSpoolFile) {
  ASSERT_EQ(prn_open(1), 0);
  EXPECT_EQ(prn_current, 1);
  ASSERT_EQ(prn_write("first\r\n", 7), 0);
  prn_close();
  EXPECT_EQ(prn_current, -1);
  ASSERT_EQ(prn_open(99), 0);  // the default printer is printer 0: LPT1 too
  ASSERT_EQ(prn_write("second\r\n", 8), 0);
  prn_close();
  EXPECT_EQ(slurp(spool("LPT1")), "first\r\nsecond\r\n");
}

TEST_F(Printers, WriteWithNoPrinterOpenUsesTheDefaultForThatCall) {
  ASSERT_EQ(prn_write("x", 1), 0);
  // Back at -1, since the write closed the printer it had opened.
  EXPECT_EQ(prn_current, -1);
  EXPECT_EQ(slurp(spool("LPT1")), "x");
}

// One printer per kind of target: a file, a device, and a queue whose name is refused and so falls
// back to the spool file.
TEST_F(Printers, SettingsSendPrintersToFilesAndDevices) {
  write_file(dir.path() + "PRINTERS.CFG",
             "# office printers\n"
             "LPT2 = file reports/lpt2.txt\n"
             "COM1 = device /dev/null\n"
             "LPT3 = queue bad;name\n");
  ASSERT_EQ(prn_open(2), 0);
  ASSERT_EQ(prn_write("to a file", 9), 0);
  prn_close();
  EXPECT_EQ(slurp(dir.path() + "reports/lpt2.txt"), "to a file");
  ASSERT_EQ(prn_open(4), 0);
  ASSERT_EQ(prn_write("to a device", 11), 0);
  prn_close();
  // A queue name with characters outside the safe set is ignored.
  EXPECT_EQ(std::string(os_print_target("LPT3", dir.path().c_str())), "file " + spool("LPT3"));
}

std::vector<std::string> g_spawned;
// Keeps the program name and then the whole argument list, so "lp" shows up twice in the expected
// result: once as the file to run, once as argument 0. Answering 0 stands for a successful print.
int fake_spawn(const char* file, char* const argv[]) {
  g_spawned.assign({file});
  for (int i = 0; argv[i]; ++i) g_spawned.push_back(argv[i]);
  return 0;
}

TEST_F(Printers, AQueueSpoolsPerStationAndHandsTheFileToLpWithoutAShell) {
  write_file(dir.path() + "PRINTERS.CFG", "LPT3 = queue office-2\n");
  os_calls.spawn_wait = fake_spawn;
  ASSERT_EQ(prn_open(3), 0);
  ASSERT_EQ(prn_write("page", 4), 0);
  const std::string file =
      dir.path() + "SPOOL/LPT3-" + std::to_string(sys_station_number()) + ".PRN";
  // Read before the close, because closing hands the file to lp and deletes it.
  EXPECT_EQ(slurp(file), "page");
  prn_close();
  EXPECT_EQ(g_spawned, (std::vector<std::string>{"lp", "lp", "-d", "office-2", file}));
  EXPECT_FALSE(std::ifstream(file).good());  // handed over, then deleted
}

// The two processes take turns: the child opens printer 1 and signals, the parent is refused with
// 9, the child closes and signals, the parent succeeds.
TEST_F(Printers, APrinterHeldByAnotherStationAnswersBusyUntilReleased) {
  ChildStation other([](ChildStation& me) {
    rec_close_all();
    if (prn_open(1) != 0) return 1;
    me.signal();
    me.await();
    prn_close();
    me.signal();
    // Keeps the child alive until the parent has opened the printer, so the release is shown to
    // come from prn_close and not from the process ending.
    me.await();
    return 0;
  });
  ASSERT_EQ(other.await(), '.');
  EXPECT_EQ(prn_open(1), 9);
  other.signal();
  ASSERT_EQ(other.await(), '.');
  EXPECT_EQ(prn_open(1), 0);
  other.signal();
  EXPECT_EQ(other.join(), 0);
}

TEST_F(Printers, ModeStringsComeFromThePrinterRecord) {
  // UTCONFIG.DAT with printer records 33 (printer 0 and 99) and 35 (printer 2).
  std::string config(36 * 810, '\0');
  // Offset 70 is 25 + 3 * 15, the mode-on string of mode 3.
  config.replace(35 * 810 + 70, 6, "\x1b(s16H");  // printer 2, mode 3 on: bytes 70-84
  // The text is joined from two parts because "\x1bE" would be read as one longer hex escape.
  config.replace(35 * 810 + 175 + 3 * 15, 2, std::string("\x1b") + "E");
  config.replace(33 * 810 + 25, 3, "ON0");
  write_file(dir.path() + "UTCONFIG.DAT", config);
  // The mode is ignored when a record is loaded; 0 is a filler.
  ASSERT_EQ(prn_setup(2, 0), 0);
  ASSERT_EQ(prn_open(2), 0);
  ASSERT_EQ(prn_setup(-1, 3), 0);
  ASSERT_EQ(prn_write("text", 4), 0);
  ASSERT_EQ(prn_setup(-2, 3), 0);
  prn_close();
  EXPECT_EQ(slurp(spool("LPT2")),
            "\x1b(s16Htext\x1b"
            "E");
  // Loading another record replaces the one held, and 99 takes record 33, where "ON0" was put.
  ASSERT_EQ(prn_setup(99, 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ses_printer_record) + 25), "ON0");
}

// The fresh directory has no UTCONFIG.DAT, so the open's "not found" (1) comes back through the
// report.
TEST_F(Printers, AMissingConfigurationIsReportedAndReturned) { EXPECT_EQ(prn_setup(1, 0), 1); }

}  // namespace
