// End to end: the product menu KORAX.EXE and the module menus KXOE00, KXBL00
// and KXCI00 on a data set written by the kit (kxkit demo), each run in a
// pseudo-terminal through the launcher, as a station runs them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/rec.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"

namespace {

using harness::Terminal;

constexpr char kProductMenu[] = "Select- Quit,Order Entry,Billing,Customer Information:";
constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kInvalid[] = "Invalid Entry";
constexpr char kLoadError[] = "Error in loading overlay";
constexpr int kStationRecord = 810;  // UTCONFIG.DAT: record 1 + station
constexpr int kWorkDate = 786;
constexpr int kCompanyRecord = 216;  // DS.DAT: record 0 company, 1 program setup

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Each test on a fresh demo data set of the kit.
class MenusEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd = "'" + bin_dir() + "kxkit' demo '" + dir_.path() + "data' >'" +
                            dir_.path() + "kit.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  std::string user() const { return dir_.path() + "data/user/"; }
  std::string files() const { return dir_.path() + "data/files/"; }

  // Starts an executable of the program folder `progs` (the build folder
  // unless told) with a request as station termno; QPROGS names that folder.
  std::unique_ptr<Terminal> start(const std::string& exe, const std::string& request = "",
                                  int termno = 1, const std::string& progs = bin_dir()) const {
    std::vector<std::string> argv = {progs + exe};
    if (!request.empty()) argv.push_back(request);
    return std::make_unique<Terminal>(
        argv, Terminal::default_env({"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + progs,
                                     "TERMNO=" + std::to_string(termno)}));
  }

  // A program folder holding every executable of the build folder but
  // `missing`: hard links (a link's own folder is the one an overlay finds
  // itself in), copies where links cannot be made.
  std::string progs_without(const std::string& missing) const {
    const std::string progs = dir_.path() + "progs/";
    std::filesystem::create_directory(progs);
    for (const auto& e : std::filesystem::directory_iterator(bin_dir())) {
      const std::string name = e.path().filename().string();
      if (name == missing || name.size() < 4 || name.substr(name.size() - 4) != ".EXE") continue;
      std::error_code ec;
      std::filesystem::create_hard_link(e.path(), progs + name, ec);
      if (ec) std::filesystem::copy_file(e.path(), progs + name);
    }
    return progs;
  }

  // A module's menu started from the product menu by its first letter.
  std::unique_ptr<Terminal> module_menu(const char* letter, const char* title,
                                        int termno = 1) const {
    auto t = start("KORAX.EXE", "", termno);
    EXPECT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
    t->type(std::string(letter) + "\r");
    EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
    EXPECT_TRUE(t->wait_for(title, 2000, 0)) << t->screen();
    return t;
  }

  // Sets the working date of a station in UTCONFIG.DAT (month first).
  void set_work_date(int station, const char* date) const {
    auto b = read_bytes(user() + "UTCONFIG.DAT");
    const std::size_t at = static_cast<std::size_t>(kStationRecord) * (station + 1) + kWorkDate;
    ASSERT_GE(b.size(), at + 9);
    for (int i = 0; i < 9; ++i) b[at + i] = static_cast<std::uint8_t>(date[i]);
    write_bytes(user() + "UTCONFIG.DAT", b);
  }

  // A byte of a company file's program-setup record.
  int setup_byte(const std::string& file, int n) const {
    const auto b = read_bytes(user() + file);
    return b.size() >= 2u * kCompanyRecord ? b[kCompanyRecord + n] : -1;
  }
  void set_setup_byte(const std::string& file, int n, int value) const {
    auto b = read_bytes(user() + file);
    ASSERT_GE(b.size(), 2u * kCompanyRecord);
    b[kCompanyRecord + n] = static_cast<std::uint8_t>(value);
    write_bytes(user() + file, b);
  }

  // A second company "02" of the module: a copy of company 01 under its name.
  void add_company(const std::string& module, const char* name) const {
    auto b = read_bytes(user() + module + "01DS.DAT");
    ASSERT_GE(b.size(), 1u * kCompanyRecord);
    b[0] = '0';
    b[1] = '2';
    for (int i = 0; i < 31; ++i) b[3 + i] = 0;
    for (int i = 0; name[i] != 0 && i < 30; ++i) b[3 + i] = static_cast<std::uint8_t>(name[i]);
    write_bytes(user() + module + "02DS.DAT", b);
  }

  TempDir dir_;
};

TEST_F(MenusEndToEnd, TheProductMenuGoesIntoEachModuleAndBack) {
  auto t = start("KORAX.EXE");
  ASSERT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
  struct Case {
    const char* answer;
    const char* title;
    const char* line;  // a line of the module's menu screen
  };
  const Case cases[] = {{"O", "Order Entry", "Prepare Orders"},
                        {"B", "Billing", "Transfer Orders From OE"},
                        {"C", "Customer Information", "Information Master"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    t->type(std::string(c.answer) + "\r");
    ASSERT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
    EXPECT_TRUE(t->wait_for(c.title, 2000, 0)) << t->screen();
    EXPECT_TRUE(t->wait_for(c.line, 2000)) << t->screen();
    EXPECT_TRUE(t->wait_for("01-KORAX DEMO COMPANY", 2000, 1)) << t->screen();
    t->type("Q\r");  // Quit: the product menu
    ASSERT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
  }
  t->type("Q\r");
  EXPECT_EQ(t->wait_exit(5000), 0) << t->screen();
}

// 0 leaves for the product menu; a number outside the module's ranges is
// message 62 and the menu asks again.
TEST_F(MenusEndToEnd, ZeroGoesToTheProductMenuAndNumbersOutsideTheRangesAreRefused) {
  struct Case {
    const char* letter;
    const char* title;
    std::vector<const char*> refused;
  };
  const Case cases[] = {{"O", "Order Entry", {"10", "54", "49", "99"}},
                        {"B", "Billing", {"12", "53", "49"}},
                        {"C", "Customer Information", {"9", "50", "51"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto t = module_menu(c.letter, c.title);
    for (const char* n : c.refused) {
      SCOPED_TRACE(n);
      t->type(std::string(n) + "\r");
      ASSERT_TRUE(t->wait_for(kInvalid, 3000, 23)) << t->screen();
      ASSERT_TRUE(t->wait_for(kModuleMenu, 3000, 22)) << t->screen();
      EXPECT_TRUE(t->wait_for(c.title, 1000, 0));
      t->type(" ");  // the next answer clears the message
      t->type(harness::kBackspace);
    }
    t->type("0\r");
    ASSERT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
    t->type("Q\r");
    EXPECT_EQ(t->wait_exit(5000), 0);
  }
}

// A program whose executable is missing from the program folder gives the
// load error naming its request, and the module menu comes back; a module
// menu that cannot be loaded gives it too, and the product menu comes back.
TEST_F(MenusEndToEnd, AMissingExecutableGivesTheLoadErrorAndTheMenuComesBack) {
  struct Case {
    const char* missing;
    const char* letter;
    const char* title;
    const char* number;  // nullptr: the module menu itself is missing
    const char* request;
  };
  const Case cases[] = {{"KXOE0102.EXE", "O", "Order Entry", "4", "KXOE0402.OVR"},
                        {"KXOE0302.EXE", "O", "Order Entry", "52", "KXOE5202.OVR"},
                        {"KXBL0102.EXE", "B", "Billing", "4", "KXBL0402.OVR"},
                        {"KXCI0002.EXE", "C", "Customer Information", nullptr, "KXCI0002.OVR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    const std::string progs = progs_without(c.missing);
    ASSERT_FALSE(std::filesystem::exists(progs + c.missing));
    auto t = start("KORAX.EXE", "", 1, progs);
    ASSERT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
    t->type(std::string(c.letter) + "\r");
    if (c.number != nullptr) {
      ASSERT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
      ASSERT_TRUE(t->wait_for(c.title, 2000, 0)) << t->screen();
      t->type(std::string(c.number) + "\r");
    }
    ASSERT_TRUE(t->wait_for(kLoadError, 5000)) << t->screen();
    EXPECT_NE(t->screen().find(c.request), std::string::npos) << t->screen();
    ASSERT_TRUE(t->wait_for("Touch any key to continue:", 2000)) << t->screen();
    t->type(" ");
    if (c.number != nullptr) {
      ASSERT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
      EXPECT_TRUE(t->wait_for(c.title, 2000, 0)) << t->screen();
      t->type("Q\r");
    }
    ASSERT_TRUE(t->wait_for(kProductMenu, 5000, 22)) << t->screen();
    t->type("Q\r");
    EXPECT_EQ(t->wait_exit(5000), 0) << t->screen();
    std::filesystem::remove_all(progs);
  }
}

// While the station's working date cannot be stamped (another station holds
// the configuration open), it stays "00/00/00" and the menu asks for a date
// before it shows its menu line.
TEST_F(MenusEndToEnd, AWorkingDateOfZerosAsksForADateFirst) {
  set_work_date(1, "00/00/00");
  int slot = -1;
  ASSERT_EQ(rec_open((user() + "UTCONFIG.DAT").c_str(), 0, &slot), 0);
  auto t = start("KXOE0002.EXE", "KXOE0002.OVR");
  // The stamp gives up on the held file with its message; once the other
  // station has let the file go, the date is asked before the menu line.
  ASSERT_TRUE(t->wait_for("UTCONFIG.DAT", 10000)) << t->screen();
  (void)rec_close(slot);
  t->type(" ");
  ASSERT_TRUE(t->wait_for("Enter New Date", 5000, 22)) << t->screen();
  EXPECT_EQ(t->screen().find(kModuleMenu), std::string::npos);
  EXPECT_NE(t->row(0).find("00/00/00"), std::string::npos) << t->row(0);
  t->type("03.15.27\r");
  ASSERT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
  EXPECT_TRUE(t->wait_for("03.15.27", 2000, 0)) << t->screen();
  const auto b = read_bytes(user() + "UTCONFIG.DAT");
  EXPECT_EQ(std::string(b.begin() + 2 * kStationRecord + kWorkDate,
                        b.begin() + 2 * kStationRecord + kWorkDate + 8),
            "03.15.27");
}

// Help shows the text of a program that is set up, and refuses one whose
// byte of the program-setup record is 0 with message 62.
TEST_F(MenusEndToEnd, HelpShowsAProgramThatIsSetUpAndRefusesOneThatIsNot) {
  set_setup_byte("KXOE01DS.DAT", 9, 0);
  auto t = module_menu("O", "Order Entry");
  t->type("H\r");
  ASSERT_TRUE(t->wait_for("Select Program Number", 3000, 22)) << t->screen();
  t->type("9\r");
  ASSERT_TRUE(t->wait_for(kInvalid, 3000, 23)) << t->screen();
  ASSERT_TRUE(t->wait_for("Select Program Number", 3000, 22)) << t->screen();
  t->type("3\r");
  ASSERT_TRUE(t->wait_for("PRINT PICKING LIST", 3000)) << t->screen();
  t->type(" ");
  ASSERT_TRUE(t->wait_for(kModuleMenu, 3000, 22)) << t->screen();
  // Back (the up arrow) leaves the help without a text.
  t->type("H\r");
  ASSERT_TRUE(t->wait_for("Select Program Number", 3000, 22)) << t->screen();
  t->type(harness::kUp);
  ASSERT_TRUE(t->wait_for(kModuleMenu, 3000, 22)) << t->screen();
}

// Order entry clears byte 54 of its program-setup record on entry, billing
// byte 53; customer information clears none.
TEST_F(MenusEndToEnd, TheModulesByteOfTheProgramSetupRecordIsClearedOnEntry) {
  set_setup_byte("KXOE01DS.DAT", 54, 7);
  set_setup_byte("KXOE01DS.DAT", 53, 7);
  set_setup_byte("KXBL01DS.DAT", 53, 7);
  set_setup_byte("KXBL01DS.DAT", 54, 7);
  set_setup_byte("KXCI01DS.DAT", 53, 7);
  set_setup_byte("KXCI01DS.DAT", 54, 7);
  module_menu("O", "Order Entry");
  EXPECT_EQ(setup_byte("KXOE01DS.DAT", 54), 0);
  EXPECT_EQ(setup_byte("KXOE01DS.DAT", 53), 7);
  module_menu("B", "Billing");
  EXPECT_EQ(setup_byte("KXBL01DS.DAT", 53), 0);
  EXPECT_EQ(setup_byte("KXBL01DS.DAT", 54), 7);
  module_menu("C", "Customer Information");
  EXPECT_EQ(setup_byte("KXCI01DS.DAT", 53), 7);
  EXPECT_EQ(setup_byte("KXCI01DS.DAT", 54), 7);
}

// Date and New change the working date and the company; the header line
// shows both at once.
TEST_F(MenusEndToEnd, DateAndNewChangeTheWorkingDateAndTheCompanyInTheHeader) {
  add_company("KXOE", "SECOND COMPANY");
  auto t = module_menu("O", "Order Entry");
  t->type("D\r");
  ASSERT_TRUE(t->wait_for("Enter New Date", 3000, 22)) << t->screen();
  t->type("07.04.28\r");
  ASSERT_TRUE(t->wait_for("07.04.28", 3000, 0)) << t->screen();
  ASSERT_TRUE(t->wait_for(kModuleMenu, 3000, 22)) << t->screen();
  t->type("N\r");
  ASSERT_TRUE(t->wait_for("Enter New Company Number", 3000, 22)) << t->screen();
  t->type("02\r");
  ASSERT_TRUE(t->wait_for("02-SECOND COMPANY", 3000, 1)) << t->screen();
  ASSERT_TRUE(t->wait_for(kModuleMenu, 3000, 22)) << t->screen();
  EXPECT_NE(t->row(0).find("07.04.28"), std::string::npos) << t->row(0);
}

// Two stations at once on the same data: each keeps its own company.
TEST_F(MenusEndToEnd, TwoStationsAtOnceEachSeeTheirOwnCompany) {
  add_company("KXOE", "SECOND COMPANY");
  auto one = module_menu("O", "Order Entry", 1);
  auto two = module_menu("O", "Order Entry", 2);
  two->type("N\r");
  ASSERT_TRUE(two->wait_for("Enter New Company Number", 3000, 22)) << two->screen();
  two->type("02\r");
  ASSERT_TRUE(two->wait_for("02-SECOND COMPANY", 3000, 1)) << two->screen();
  // Station 1 goes out to the product menu and back in: still company 01.
  one->type("0\r");
  ASSERT_TRUE(one->wait_for(kProductMenu, 5000, 22)) << one->screen();
  one->type("O\r");
  ASSERT_TRUE(one->wait_for(kModuleMenu, 5000, 22)) << one->screen();
  EXPECT_TRUE(one->wait_for("01-KORAX DEMO COMPANY", 2000, 1)) << one->screen();
  // Station 2 does the same and keeps 02.
  two->type("0\r");
  ASSERT_TRUE(two->wait_for(kProductMenu, 5000, 22)) << two->screen();
  two->type("O\r");
  ASSERT_TRUE(two->wait_for(kModuleMenu, 5000, 22)) << two->screen();
  EXPECT_TRUE(two->wait_for("02-SECOND COMPANY", 2000, 1)) << two->screen();
  EXPECT_EQ(one->row(1).find("02-"), std::string::npos) << one->row(1);
}

}  // namespace
