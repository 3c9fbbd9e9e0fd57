// End to end: Information Master (KXCI01) and Quick Edit (KXCI03) started
// from the customer-information menu through the launcher, on a data set of
// the kit (kxkit demo), in a pseudo-terminal; the screen rows, the records
// of file 1 and 6 and the indexes (kxkit check) afterwards. Two stations
// adding one number run as two terminals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"

namespace {

using harness::kEnter;
using harness::kUp;
using harness::Terminal;

constexpr char kProductMenu[] = "Select- Quit,Order Entry,Billing,Customer Information:";
constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kMasterMenu[] = "Select- Quit,Add,Change,Delete,View,Turn Sure Off:";
constexpr char kQuickMenu[] = "Select- Quit,Edit,Specify:";
constexpr char kTransferMenu[] = "Select- Quit,Edit,Transfer:";
constexpr char kChangeMenu[] = "Select- Quit,Change:";
constexpr char kPurgeMenu[] = "Select- Quit,Purge:";
constexpr char kSure[] = "ARE YOU SURE";

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

std::string text_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The golden text of a report (tests/golden/). With KX_UPDATE_GOLDEN set the
// printed text replaces it, to be checked by eye before it is committed.
std::string golden(const std::string& name, const std::string& printed) {
  const std::string path = std::string(KX_SOURCE_DIR) + "/tests/golden/" + name;
  if (std::getenv("KX_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << printed;
  return text_of(path);
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '_')) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

class CiProgramsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd =
        "'" + bin_dir() + "kxkit' demo '" + root() + "' >'" + dir_.path() + "kit.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    setenv("QUSER", user().c_str(), 1);
    setenv("QFILES", files().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QUSER");
    unsetenv("QFILES");
  }
  std::string root() const { return dir_.path() + "d"; }
  std::string user() const { return root() + "/user/"; }
  std::string files() const { return root() + "/files/"; }

  // The customer-information menu's program n, started from the product menu.
  std::unique_ptr<Terminal> program(const char* n, const char* menu, int termno = 1) const {
    auto t = std::make_unique<Terminal>(
        std::vector<std::string>{bin_dir() + "KORAX.EXE"},
        Terminal::default_env({"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                               "TERMNO=" + std::to_string(termno)}));
    EXPECT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
    t->type("C\r");
    EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
    t->type(std::string(n) + "\r");
    EXPECT_TRUE(t->wait_for(menu, 5000, 22)) << t->screen();
    return t;
  }
  // Types keys and waits for a text on a row.
  static void step(Terminal& t, std::string_view keys, const char* text, int row = -1) {
    t.type(keys);
    ASSERT_TRUE(t.wait_for(text, 5000, row)) << "waiting for " << text << "\n" << t.screen();
  }
  // Leaves a program through its menu and the module menu.
  static void leave(Terminal& t, const char* menu) {
    ASSERT_TRUE(t.wait_for(menu, 5000, 22)) << t.screen();
    t.type("Q\r");
    ASSERT_TRUE(t.wait_for(kModuleMenu, 5000, 22)) << t.screen();
    t.type("0\r");
    ASSERT_TRUE(t.wait_for(kProductMenu, 5000, 22)) << t.screen();
    t.type("Q\r");
    EXPECT_EQ(t.wait_exit(5000), 0);
  }
  int check() const {
    const std::string cmd =
        "'" + bin_dir() + "kxkit' check '" + root() + "' >'" + dir_.path() + "check.log' 2>&1";
    return WEXITSTATUS(std::system(cmd.c_str()));
  }

  TempDir dir_;
};

// The records of file 1 as the test sees them (opened between runs).
struct Records {
  int slot = -1, by_number = -1, spec = -1;
  Records() {
    FileListEntry files[] = {
        {-1, DD_SHARED, &slot}, {2, DD_SHARED, &by_number}, {6, DD_SHARED, &spec}, {0, 0, nullptr}};
    msg_shown = 1;
    EXPECT_EQ(dd_open_files("KXCI", "01", files), 0);
  }
  ~Records() {
    lock_release_all();
    rec_close_all();
    mem_reset();
    msg_shown = 0;
  }
  std::int32_t find(const std::string& number) const {
    std::uint8_t key[16] = {};
    std::memset(key, ' ', 6);
    std::memcpy(key, number.data(), number.size());
    const std::int32_t n = idx_search(key, 6, 0, by_number);
    return n > 0 ? n : 0;
  }
  std::string text(std::int32_t recno, int field) const {
    if (recno <= 0 || rec_op(2, &recno, slot, 'G') != 0) return "(none)";
    char t[64] = {};
    if (dd_get_field(2, field, t, slot) != 0) return "(no field)";
    return trimmed(t);
  }
  int keys() const {
    int n = 0;
    std::uint8_t key[16] = {};
    while (idx_search(key, 10, 1, by_number) > 0) ++n;
    return n;
  }
};

TEST_F(CiProgramsEndToEnd, InformationMasterAddsChangesViewsAndDeletes) {
  auto t = program("1", kMasterMenu);
  ASSERT_TRUE(t->wait_for("Reference Date", 2000, 20));
  EXPECT_TRUE(t->wait_for("Information Master", 2000, 0));
  // Add 300001 under a name that 100001 has: the notice, and the record.
  step(*t, "A\r", "Add Selected.", 22);
  step(*t, "300001\r", "Customer Name");
  step(*t, "ACME HARDWARE\r", "Name Already In Use", 4);
  step(*t, "9 DOCK ROAD\r\r\r\r\r\r\r3\r\r\r\r250.5\r;0\r", kSure, 22);
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("______", 5000, 3)) << t->screen();  // the number again
  step(*t, kUp, kMasterMenu, 22);
  // Change: found by name (';' switches to the name), the street changed.
  step(*t, "C\r", "Change Selected.", 22);
  step(*t, ";\r", "_____", 4);
  step(*t, "JUNIPER\r", "55 MARKET SQUARE", 5);
  EXPECT_EQ(trimmed(t->row(3).substr(23)), "200008");
  step(*t, "\r", "JUNIPER BAKERY", 4);
  step(*t, "\x1b[20~60 MARKET SQUARE\r;0\r", kSure, 22);
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("_____", 5000, 4)) << t->screen();
  step(*t, kUp, kMasterMenu, 22);
  // View by Enter: after 200008 in the name index come the two NORTHWIND
  // TRADING, 200010 (record 6) and 200003 (record 8).
  step(*t, "V\r", "View Selected.", 22);
  step(*t, "\r", "PIER 3", 6);
  EXPECT_EQ(trimmed(t->row(3).substr(23)), "200010");
  EXPECT_EQ(trimmed(t->row(4).substr(23)), "NORTHWIND TRADING");
  step(*t, "\r", "12 RIVER ROAD", 5);
  EXPECT_EQ(trimmed(t->row(3).substr(23)), "200003");
  step(*t, kUp, kMasterMenu, 22);
  // Delete with ARE YOU SURE, found by number (';' back to the number).
  step(*t, "D\r", "Delete Selected.", 22);
  step(*t, ";\r", "200003", 3);
  step(*t, "200004\r", "FAIRVIEW CLINIC", 4);
  ASSERT_TRUE(t->wait_for(kSure, 5000, 22)) << t->screen();
  t->type("Y\r");
  t->settle(200);
  EXPECT_EQ(trimmed(t->row(4).substr(23)), "") << t->screen();
  step(*t, kUp, kMasterMenu, 22);
  leave(*t, kMasterMenu);

  {
    Records r;
    const std::int32_t added = r.find("300001");
    ASSERT_GT(added, 0);
    EXPECT_EQ(r.text(added, 6), "ACME HARDWARE");
    EXPECT_EQ(r.text(added, 7), "9 DOCK ROAD");
    EXPECT_EQ(r.text(r.find("200008"), 7), "60 MARKET SQUARE");
    EXPECT_EQ(r.find("200004"), 0);
    EXPECT_EQ(r.keys(), 14);
  }
  EXPECT_EQ(check(), 0);
}

// Two stations add one number: both pass the first search, then each answers
// Yes in turn; the second is refused with 100 under the add's locks.
TEST_F(CiProgramsEndToEnd, TwoStationsAddingOneNumberMakeOneRecord) {
  auto a = program("1", kMasterMenu, 1);
  auto b = program("1", kMasterMenu, 2);
  for (Terminal* t : {a.get(), b.get()}) {
    step(*t, "A\r", "Add Selected.", 22);
    step(*t, "400001\r", "______", 4);
    step(*t, "SHARED NUMBER\r;0\r", kSure, 22);
  }
  a->type("Y\r");
  ASSERT_TRUE(a->wait_for("______", 5000, 3)) << a->screen();
  b->type("Y\r");
  ASSERT_TRUE(b->wait_for("Number Already On File", 5000, 23)) << b->screen();
  step(*a, kUp, kMasterMenu, 22);
  step(*b, kUp, kMasterMenu, 22);
  leave(*a, kMasterMenu);
  leave(*b, kMasterMenu);
  {
    Records r;
    EXPECT_GT(r.find("400001"), 0);
    EXPECT_EQ(r.keys(), 15);
  }
  EXPECT_EQ(check(), 0);
}

// Quick Edit: Specify rows 1-3 (number, name, contact) and end with Q, then
// Edit a record's contact.
TEST_F(CiProgramsEndToEnd, QuickEditSpecifiesThenEdits) {
  auto t = program("3", kQuickMenu);
  EXPECT_TRUE(t->wait_for("Quick Edit", 2000, 0));
  step(*t, "S\r", "Fields To Choose From", 2);
  ASSERT_TRUE(t->wait_for("18  Reference Date", 2000, 20));
  step(*t, "1\r", "Customer Name", 4);  // row 1: the number, 'V' unasked
  step(*t, "2\r", "Customer Name", 4);
  step(*t, "E\r", "Key Contact", 5);
  step(*t, "12\r", "Category Code 3", 5);
  step(*t, "E\r", "Telephone Number", 6);
  step(*t, "Q\r", kSure, 22);
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for(kQuickMenu, 5000, 22)) << t->screen();
  step(*t, "E\r", "Value", 2);
  ASSERT_TRUE(t->wait_for("Category Code 3", 2000, 5)) << t->screen();
  EXPECT_EQ(trimmed(t->row(6)), "");  // rows after Q are empty
  step(*t, "100003\r", "CORNER OFFICE CO", 4);
  step(*t, "\r", "0", 5);
  t->type("\x1b[20~7\r");
  ASSERT_TRUE(t->wait_for("______", 5000, 3)) << t->screen();
  step(*t, kUp, kQuickMenu, 22);
  leave(*t, kQuickMenu);
  {
    Records r;
    std::int32_t n = r.find("100003");
    ASSERT_EQ(rec_op(2, &n, r.slot, 'G'), 0);
    std::int16_t category3 = -1;
    ASSERT_EQ(dd_get_field(2, 16, &category3, r.slot), 0);
    EXPECT_EQ(category3, 7);
    // Row 4 on: cleared by Q (position 0); Edit's start marks them 'E'.
    const int expected[][2] = {{1, 'V'}, {2, 'E'}, {12, 'E'}, {0, 'E'}};
    for (std::int32_t row = 1; row <= 4; ++row) {
      std::int32_t rn = row;
      ASSERT_EQ(rec_op(2, &rn, r.spec, 'G'), 0);
      std::uint8_t pos = 0;
      char mode[2] = {};
      ASSERT_EQ(dd_get_field(2, 25, &pos, r.spec), 0);
      ASSERT_EQ(dd_get_field(2, 26, mode, r.spec), 0);
      EXPECT_EQ(pos, expected[row - 1][0]) << "row " << row;
      EXPECT_EQ(mode[0], expected[row - 1][1]) << "row " << row;
    }
  }
  EXPECT_EQ(check(), 0);
}

// Transfer AR Info. To CI from receivables company 01, adding the missing
// customers: the records added carry the receivables names, 200001 (not in
// receivables) is left alone.
TEST_F(CiProgramsEndToEnd, TransferAddsTheReceivablesCustomers) {
  auto t = program("5", kTransferMenu);
  step(*t, "T\r", "Receivables Company:", 13);
  step(*t, "01\r", "KORAX DEMO COMPANY", 14);
  step(*t, "A\r\r\r", kSure, 22);
  t->type("Y\r");
  leave(*t, kTransferMenu);
  std::string ar_name;
  {
    FileListEntry files[] = {{-1, DD_SHARED, nullptr}, {0, 0, nullptr}};
    int slot = -1;
    files[0].slot = &slot;
    msg_shown = 1;
    ASSERT_EQ(dd_open_files("KXAR", "01", files), 0);
    std::int32_t n = 7;  // customer 100007
    ASSERT_EQ(rec_op(2, &n, slot, 'G'), 0);
    char name[40] = {};
    char number[8] = {};
    ASSERT_EQ(dd_get_field(2, 19, name, slot), 0);
    ASSERT_EQ(dd_get_field(2, 18, number, slot), 0);
    ASSERT_STREQ(number, "100007");
    ar_name = trimmed(name);
    lock_release_all();
    rec_close_all();
    mem_reset();
    msg_shown = 0;
  }
  {
    Records r;
    EXPECT_EQ(r.keys(), 14 + 17);  // 100004-100020 added
    EXPECT_EQ(r.text(r.find("100007"), 6), ar_name);
    EXPECT_EQ(r.text(r.find("200001"), 6), "DELTA MARINE");
  }
  EXPECT_EQ(check(), 0);
}

// Change Field Values: +100 on the amount of 100001-100003.
TEST_F(CiProgramsEndToEnd, ChangeFieldValuesAddsToTheAmountsOfARange) {
  auto t = program("4", kChangeMenu);
  step(*t, "C\r", "Pos New Value", 2);
  step(*t, "14\r+100\r", "+100", 3);
  step(*t, "Q\r", "Range Of Position:", 12);
  step(*t, "1\r", "From:", 13);
  step(*t, "100001\r100003\r", "Position: __", 12);
  step(*t, "Q\r", kSure, 22);
  t->type("Y\r");
  leave(*t, kChangeMenu);
  {
    Records r;
    const auto amount = [&](const char* number) {
      std::int32_t n = r.find(number);
      double d = -1;
      EXPECT_EQ(rec_op(2, &n, r.slot, 'G'), 0);
      EXPECT_EQ(dd_get_field(2, 18, &d, r.slot), 0);
      return d;
    };
    EXPECT_DOUBLE_EQ(amount("100001"), 5100);
    EXPECT_DOUBLE_EQ(amount("100002"), 5100);
    EXPECT_DOUBLE_EQ(amount("100003"), 1100);
    EXPECT_DOUBLE_EQ(amount("200001"), 0);
  }
  EXPECT_EQ(check(), 0);
}

// A purge of two records with its list by name to a file: the list against
// golden text (on the working date 01.15.04), the two records gone from the
// file and every index, the others kept.
TEST_F(CiProgramsEndToEnd, PurgeWithItsListDeletesTheRange) {
  {
    const std::string path = user() + "UTCONFIG.DAT";
    std::string config = text_of(path);
    constexpr std::size_t kWorkDate = 810 * 2 + 786;  // station 1's working date
    ASSERT_GE(config.size(), kWorkDate + 9);
    std::memcpy(config.data() + kWorkDate, "01.15.04", 9);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << config;
  }
  int before = 0;
  {
    Records r;
    before = r.keys();
  }
  auto t = program("6", kPurgeMenu);
  step(*t, "P\r", "Range Of Position:", 3);
  step(*t, "1\r", "From:", 5);
  step(*t, "100002\r100003\r", "Position: __", 3);
  step(*t, "Q\r", "(Y/N) _", 14);
  step(*t, "Y\r", "Purge List", 16);
  t->type("1\r");
  const std::string out = user() + "PURGE.TXT";
  t->type("2\rF\r" + out + "\r");
  ASSERT_TRUE(t->wait_for(kSure, 5000, 22)) << t->screen();
  t->type("Y\r");
  leave(*t, kPurgeMenu);
  const std::string printed = text_of(out);
  EXPECT_EQ(printed, golden("purge_list.txt", printed));
  {
    Records r;
    EXPECT_EQ(r.find("100002"), 0);
    EXPECT_EQ(r.find("100003"), 0);
    EXPECT_EQ(r.text(r.find("100001"), 5), "100001");
    EXPECT_EQ(r.text(r.find("200001"), 5), "200001");
    EXPECT_EQ(r.keys(), before - 2);
  }
  EXPECT_EQ(check(), 0);
}

// Station 1's working date in UTCONFIG.DAT, so that report headings hold a
// fixed date.
void set_work_date(const std::string& user, const char* date) {
  const std::string path = user + "UTCONFIG.DAT";
  std::string config = text_of(path);
  constexpr std::size_t kWorkDate = 810 * 2 + 786;
  ASSERT_GE(config.size(), kWorkDate + 9);
  std::memcpy(config.data() + kWorkDate, date, 9);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << config;
}

constexpr char kPrintMenu[] = "Select- Quit,Print:";

// Print Information: a list of 100001-200003 with names turned and the
// category totals, to a file; then labels of every record in two copies to
// the printer, the alignment answered N (one test print) and then Y; both
// against their golden text. No record changes.
TEST_F(CiProgramsEndToEnd, PrintInformationListsToAFileAndLabelsToThePrinter) {
  set_work_date(user(), "01.15.04");
  auto t = program("2", kPrintMenu);
  step(*t, "P\r", "Customer List", 18);
  step(*t, "1\r", "Number Of Copies", 13);
  step(*t, "\r\r", "Range Of Position:", 3);
  step(*t, "1\r", "From:", 5);
  step(*t, "100001\r200003\r", "Position: __", 3);
  t->type("Q\rY\rY\r");
  const std::string out = user() + "LIST.TXT";
  step(*t, "F\r" + out + "\r", kPrintMenu, 22);
  step(*t, "P\r", "Labels 3 Across", 19);
  step(*t, "2\r", "Number Of Copies", 13);
  step(*t, "2\r\r", "Range Of Position:", 3);
  t->type("Q\rY\r");
  step(*t, "P\r\r", "Alignment Correct", 22);
  t->type("N\r");
  t->settle(200);
  ASSERT_TRUE(t->wait_for("Alignment Correct", 5000, 22)) << t->screen();
  t->type("Y\r");
  leave(*t, kPrintMenu);
  const std::string list = text_of(out);
  EXPECT_EQ(list, golden("ci_customer_list.txt", list));
  const std::string labels = text_of(user() + "SPOOL/LPT1.PRN");
  EXPECT_EQ(labels, golden("ci_labels.txt", labels));
  EXPECT_NE(list.find("JOHN DOE"), std::string::npos);
  {
    Records r;
    EXPECT_EQ(r.text(r.find("200000"), 6), "DOE,JOHN");
  }
  EXPECT_EQ(check(), 0);
}

// A caption changed in Description Master shows in Information Master; a
// new process key from Change Process Sequence lands in the dictionary, the
// index is marked (the files refuse to open) until kxkit reindex.
TEST_F(CiProgramsEndToEnd, DescriptionMasterAndChangeProcessSequence) {
  auto t = program("8", kChangeMenu);
  step(*t, "C\r", "Record Number", 3);
  t->type(std::string("\x1b[20~") + "Account No.\r");
  t->settle(100);
  step(*t, std::string(kUp) + std::string(kUp), kChangeMenu, 22);
  t->type("Q\r");
  ASSERT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
  step(*t, "1\r", kMasterMenu, 22);
  EXPECT_EQ(trimmed(t->row(3)), "Account No.") << t->screen();
  t->type("Q\r");
  ASSERT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
  step(*t, "7\r", "Key Length", 14);
  ASSERT_TRUE(t->wait_for(kChangeMenu, 5000, 22)) << t->screen();
  step(*t, "C\r", "Account No.", 4);
  t->type("7\r2\r1\r;0\r");
  ASSERT_TRUE(t->wait_for(kSure, 5000, 22)) << t->screen();
  step(*t, "Y\r", "Key Index Unusable: KXCI0104.DAT");
  t->type(" ");
  leave(*t, kChangeMenu);

  const std::string dict = text_of(user() + "KXCI01FR.DAT");
  std::size_t parts = 0;
  for (std::size_t at = DD_RECORD_SIZE; at + DD_RECORD_SIZE <= dict.size(); at += DD_RECORD_SIZE)
    if (dict[at] == 4 && dict[at + 1] == 1) parts = at;
  ASSERT_NE(parts, 0u);
  auto be16 = [&](std::size_t at) {
    return (static_cast<std::uint8_t>(dict[at]) << 8) | static_cast<std::uint8_t>(dict[at + 1]);
  };
  EXPECT_EQ(be16(parts + DD_DEF_COUNT), 3);
  EXPECT_EQ(be16(parts + DD_NODE_SIZE), 546);
  EXPECT_EQ(be16(parts + DD_DEFS), 11);
  EXPECT_EQ(be16(parts + DD_DEFS + 6), 6);
  EXPECT_EQ(be16(parts + DD_DEFS + 12), 5);
  {
    int slot = -1;
    FileListEntry files[] = {{-1, DD_SHARED, &slot}, {0, 0, nullptr}};
    msg_shown = 1;
    EXPECT_EQ(dd_open_files("KXCI", "01", files), -1) << "the index is marked unusable";
    msg_shown = 0;
    rec_close_all();
  }
  const std::string cmd = "'" + bin_dir() + "kxkit' reindex '" + root() + "' KXCI0101.DAT >'" +
                          dir_.path() + "reindex.log' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << text_of(dir_.path() + "reindex.log");
  EXPECT_EQ(check(), 0);
  {
    Records r;
    EXPECT_EQ(r.keys(), 14);
  }
}

}  // namespace
