// End to end: the billing reports run from the billing menu on a data set
// written by the kit (kxkit demo), in a pseudo-terminal, with the clock fixed
// on 05.10.04 (faketime). Print Detail (KXBL05): the register of every
// invoice with its lines, boxes and serial numbers is the golden text; 'N'
// to "Printed Only" lists the printed invoice alone, without lines.
// Department Summary (KXBL06): the summary by account, then with the
// department breakdown through SORT00 and the resumed run, the work file
// gone afterwards. Carrier Recap (KXBL07): "Zone Order" of the packages
// shipped 05.14.04 through SORT00, "Invoice Order" and the pickup summary
// of 06.02.04, and "Zone Order" refusing the call-tag layout. Packing List
// (KXBL11): a page per invoice and the overweight list. The billing files
// are the same bytes afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"

namespace {

using harness::Terminal;

constexpr char kModuleMenu[] = "Select- Quit,Help,Date,New,#:";
constexpr char kPrintMenu[] = "Select- Quit,Print:";
constexpr char kDestination[] = "Select- Screen,Printer";
constexpr char kWorkingDay[] = "2004-05-10 08:30:00";
constexpr char kRecapMenu[] = "Select- Quit,Invoice Order,Zone Order:";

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

// Every billing file of company 01, by name.
std::map<std::string, std::string> billing_files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("KXBL01", 0) == 0) files[name] = text_of(e.path().string());
  }
  return files;
}

// The station work files left in a folder.
std::vector<std::string> work_files(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find("WK.DAT") != std::string::npos) found.push_back(name);
  }
  return found;
}

class BillingReportsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd =
        "'" + bin_dir() + "kxkit' demo '" + dir_.path() + "d' >'" + dir_.path() + "kit.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  std::string user() const { return dir_.path() + "d/user/"; }
  std::string files() const { return dir_.path() + "d/files/"; }

  // Program `number` from the billing menu of station 1 on 05.10.04.
  std::unique_ptr<Terminal> program(const std::string& number) const {
    std::vector<std::string> argv = {bin_dir() + "KXBL0002.EXE"};
    std::vector<std::string> env = {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                                    "TERMNO=1"};
    for (const std::string& e : Terminal::fixed_clock_env(kWorkingDay)) env.push_back(e);
    auto t = std::make_unique<Terminal>(argv, Terminal::default_env(env));
    EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
    t->type(number + "\r");
    EXPECT_TRUE(t->wait_for(kPrintMenu, 5000, 22)) << t->screen();
    return t;
  }
  std::unique_ptr<Terminal> print_detail() const { return program("5"); }
  std::unique_ptr<Terminal> carrier_recap() const;

  // Print, layout 1, the selection's five answers, then the file.
  static void print_to(Terminal& t, const std::string& answers, const std::string& file) {
    t.type("P\r");
    ASSERT_TRUE(t.wait_for("Layout Number", 3000)) << t.screen();
    t.type("1\r");
    ASSERT_TRUE(t.wait_for("Print Lines", 3000)) << t.screen();
    t.type(answers);
    t.type("F\r" + file + "\r");
    ASSERT_TRUE(t.wait_for(kPrintMenu, 5000, 22)) << t.screen();
  }

  TempDir dir_;
};

TEST_F(BillingReportsEndToEnd, TheRegisterWithLinesListsEveryInvoiceAndWritesNothing) {
  const auto before = billing_files(user());
  ASSERT_FALSE(before.empty());
  auto t = print_detail();
  const std::string out = user() + "DET.TXT";
  print_to(*t, "1\r\r\r\rY\r", out);
  const std::string printed = text_of(out);
  EXPECT_EQ(printed, golden("print_detail_lines.txt", printed));
  EXPECT_NE(printed.find("    5001"), std::string::npos) << printed;
  EXPECT_NE(printed.find("    5002"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Serial/Lot"), std::string::npos) << printed;
  EXPECT_EQ(billing_files(user()), before) << "the register wrote to a billing file";
}

TEST_F(BillingReportsEndToEnd, PrintedOnlyListsThePrintedInvoiceWithoutLines) {
  auto t = print_detail();
  const std::string out = user() + "PRT.TXT";
  print_to(*t, "1\r\r\rN\r\r", out);
  const std::string printed = text_of(out);
  EXPECT_EQ(printed, golden("print_detail_printed.txt", printed));
  EXPECT_EQ(printed.find("    5001"), std::string::npos) << "an unprinted invoice was listed";
  EXPECT_NE(printed.find("    5002"), std::string::npos) << printed;
  EXPECT_NE(printed.find("    5006"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Description"), std::string::npos) << "lines were listed";
  EXPECT_NE(printed.find("Invoices      4 "), std::string::npos) << printed;  // 4002, 4003 too
}

TEST_F(BillingReportsEndToEnd, DepartmentSummaryWithItsBreakdownThroughTheSort) {
  const auto before = billing_files(user());
  auto t = program("6");
  const std::string out = user() + "DEP.TXT";
  t->type("P\r");
  ASSERT_TRUE(t->wait_for("Layout Number", 3000)) << t->screen();
  t->type("1\r\r\r");
  ASSERT_TRUE(t->wait_for("Department Breakdown", 3000)) << t->screen();
  t->type("Y\r\r");
  ASSERT_TRUE(t->wait_for("First Department", 3000)) << t->screen();
  t->type("\r\r");
  // SORT00 sorts the lines and starts the program again, which asks for the
  // destination of the report it resumes.
  ASSERT_TRUE(t->wait_for(kDestination, 10000)) << t->screen();
  t->type("F\r" + out + "\r");
  ASSERT_TRUE(t->wait_for(kPrintMenu, 5000, 22)) << t->screen();
  const std::string printed = text_of(out);
  EXPECT_EQ(printed, golden("department_summary_breakdown.txt", printed));
  EXPECT_NE(printed.find("Total Of The Departments"), std::string::npos) << printed;
  std::size_t work_files = 0;
  for (const auto& e : std::filesystem::directory_iterator(user()))
    work_files += e.path().filename().string().find("WK.DAT") != std::string::npos ? 1 : 0;
  EXPECT_EQ(work_files, 0u) << "the work file was left";
  EXPECT_EQ(billing_files(user()), before) << "the summary wrote to a billing file";
}

TEST_F(BillingReportsEndToEnd, CarrierRecapInZoneOrderThroughTheSort) {
  const auto before = billing_files(user());
  std::vector<std::string> argv = {bin_dir() + "KXBL0002.EXE"};
  std::vector<std::string> env = {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                                  "TERMNO=1"};
  for (const std::string& e : Terminal::fixed_clock_env(kWorkingDay)) env.push_back(e);
  Terminal t(argv, Terminal::default_env(env));
  ASSERT_TRUE(t.wait_for(kModuleMenu, 5000, 22)) << t.screen();
  t.type("7\r");
  const char* menu = "Select- Quit,Invoice Order,Zone Order:";
  ASSERT_TRUE(t.wait_for(menu, 5000, 22)) << t.screen();
  t.type("Z\r");
  ASSERT_TRUE(t.wait_for("Layout Number", 3000)) << t.screen();
  t.type("1\r");
  ASSERT_TRUE(t.wait_for("Ship Date", 3000)) << t.screen();
  t.type("\r\r\r\r\r05.14.04\r");
  ASSERT_TRUE(t.wait_for("Summary Only", 3000)) << t.screen();
  t.type("\r");
  ASSERT_TRUE(t.wait_for(kDestination, 10000)) << t.screen();
  const std::string out = user() + "REC.TXT";
  t.type("F\r" + out + "\r");
  ASSERT_TRUE(t.wait_for(menu, 5000, 22)) << t.screen();
  const std::string printed = text_of(out);
  EXPECT_EQ(printed, golden("carrier_recap_zone_order.txt", printed));
  EXPECT_NE(printed.find("Zone 02"), std::string::npos) << printed;
  EXPECT_EQ(billing_files(user()), before) << "the recap wrote to a billing file";
}

TEST_F(BillingReportsEndToEnd, PackingListsOfEveryInvoice) {
  const auto before = billing_files(user());
  auto t = program("11");
  const std::string out = user() + "PACK.TXT";
  t->type("P\r");
  ASSERT_TRUE(t->wait_for("Layout Number", 3000)) << t->screen();
  t->type("1\r");
  ASSERT_TRUE(t->wait_for("Second Item Code", 3000)) << t->screen();
  t->type(std::string(17, '\r'));
  ASSERT_TRUE(t->wait_for("One Page Per Box (Y/N)", 3000)) << t->screen();
  t->type("\r");
  ASSERT_TRUE(t->wait_for(kDestination, 5000)) << t->screen();
  t->type("F\r" + out + "\r");
  ASSERT_TRUE(t->wait_for(kPrintMenu, 5000, 22)) << t->screen();
  const std::string printed = text_of(out);
  EXPECT_EQ(printed, golden("packing_list.txt", printed));
  EXPECT_NE(printed.find("Serial/Lot LT14-0003"), std::string::npos) << printed;
  EXPECT_EQ(billing_files(user()), before) << "the packing list wrote to a billing file";
}

// Carrier Recap from the billing menu of station 1 on 05.10.04, at its menu.
std::unique_ptr<Terminal> BillingReportsEndToEnd::carrier_recap() const {
  std::vector<std::string> argv = {bin_dir() + "KXBL0002.EXE"};
  std::vector<std::string> env = {"QUSER=" + user(), "QFILES=" + files(), "QPROGS=" + bin_dir(),
                                  "TERMNO=1"};
  for (const std::string& e : Terminal::fixed_clock_env(kWorkingDay)) env.push_back(e);
  auto t = std::make_unique<Terminal>(argv, Terminal::default_env(env));
  EXPECT_TRUE(t->wait_for(kModuleMenu, 5000, 22)) << t->screen();
  t->type("7\r");
  EXPECT_TRUE(t->wait_for(kRecapMenu, 5000, 22)) << t->screen();
  return t;
}

// "Invoice Order" over the carrier index: the four invoices shipped on
// 06.02.04 with UPS carriers 1, 6, 7 and 8, their zones (12 on the left of
// the summary, 40 on the right), the insured C.O.D. of three boxes paid in
// part, the extra charge.
TEST_F(BillingReportsEndToEnd, CarrierRecapInInvoiceOrder) {
  const auto before = billing_files(user());
  auto t = carrier_recap();
  t->type("I\r");
  ASSERT_TRUE(t->wait_for("Layout Number", 3000)) << t->screen();
  t->type("1\r");
  ASSERT_TRUE(t->wait_for("Ship Date", 3000)) << t->screen();
  t->type("\r\r\r\r\r06.02.04\r");
  ASSERT_TRUE(t->wait_for("Summary Only", 3000)) << t->screen();
  t->type("\r");
  ASSERT_TRUE(t->wait_for(kDestination, 5000)) << t->screen();
  const std::string out = user() + "RECI.TXT";
  t->type("F\r" + out + "\r");
  ASSERT_TRUE(t->wait_for(kRecapMenu, 5000, 22)) << t->screen();
  const std::string printed = text_of(out);
  EXPECT_EQ(printed, golden("carrier_recap_invoice_order.txt", printed));
  for (const char* invoice : {"    4004", "    4005", "    4006", "    4007"})
    EXPECT_NE(printed.find(invoice), std::string::npos) << invoice << "\n" << printed;
  EXPECT_EQ(printed.find("    5001"), std::string::npos) << "another day's invoice was listed";
  EXPECT_NE(printed.find("Total Charges     229.25"), std::string::npos) << printed;
  EXPECT_EQ(billing_files(user()), before) << "the recap wrote to a billing file";
}

// The pickup summary of layout 2 (a call-tag layout) on 06.02.04: the
// call tag of 4004, the C.O.D. shares of 4005, the declared values, the
// service rows; carrier 8's "UPS1A" is a service code without its digit
// (message 364) and its invoice is left out.
TEST_F(BillingReportsEndToEnd, CarrierRecapPickupSummaryWithItsCallTags) {
  const auto before = billing_files(user());
  auto t = carrier_recap();
  t->type("I\r");
  ASSERT_TRUE(t->wait_for("Layout Number", 3000)) << t->screen();
  t->type("2\r");
  ASSERT_TRUE(t->wait_for("Ship Date", 3000)) << t->screen();
  t->type("\r\r\r\r\r06.02.04\r");
  ASSERT_TRUE(t->wait_for("Charge Per Call Tag", 3000)) << t->screen();
  t->type("\r");
  ASSERT_TRUE(t->wait_for(kDestination, 5000)) << t->screen();
  const std::string out = user() + "PICK.TXT";
  std::size_t at = t->output().size();
  t->type("F\r" + out + "\r");
  ASSERT_TRUE(wait_in_output(*t, &at, "Service Code 1 Needs A Digit")) << t->screen();
  t->type(" ");
  ASSERT_TRUE(t->wait_for(kRecapMenu, 5000, 22)) << t->screen();
  const std::string printed = text_of(out);
  EXPECT_EQ(printed, golden("carrier_recap_pickup_summary.txt", printed));
  EXPECT_EQ(printed.find("    4007"), std::string::npos) << "the UPS1A invoice was listed";
  EXPECT_NE(printed.find("    4004"), std::string::npos) << printed;
  EXPECT_TRUE(work_files(user()).empty()) << "the work file was left";
  EXPECT_EQ(billing_files(user()), before) << "the pickup summary wrote to a billing file";
}

// "Zone Order" refuses a call-tag layout with message 300 and asks for the
// layout again.
TEST_F(BillingReportsEndToEnd, ZoneOrderRefusesTheCallTagLayout) {
  const auto before = billing_files(user());
  auto t = carrier_recap();
  t->type("Z\r");
  ASSERT_TRUE(t->wait_for("Layout Number", 3000)) << t->screen();
  t->type("2\r");
  ASSERT_TRUE(t->wait_for("Zone Order Not Available For Call Tags", 3000)) << t->screen();
  t->type(" ");
  t->settle(100);
  t->type("1\r");  // asked again: layout 1 is taken
  ASSERT_TRUE(t->wait_for("Ship Date", 3000)) << t->screen();
  for (int i = 0; i < 8 && !t->wait_for(kRecapMenu, 300, 22); ++i)
    t->type(std::string(harness::kUp));
  ASSERT_TRUE(t->wait_for(kRecapMenu, 3000, 22)) << t->screen();
  EXPECT_TRUE(work_files(user()).empty());
  EXPECT_EQ(billing_files(user()), before);
}

}  // namespace
