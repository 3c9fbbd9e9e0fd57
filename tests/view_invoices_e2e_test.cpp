// End to end: View Invoices (KXBL09) on a data set written by the kit
// (kxkit demo), run in a pseudo-terminal from its overlay: Detail of invoice
// 5001, Y shows its master box 1, Y its lines, line 1 its box and the laptop
// line its serial numbers; Summary lists the demo invoices. Then blank
// numbers from 5006 to the boxed invoice 5009. Nothing is
// written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lib/rec.h"
#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using harness::Terminal;

constexpr char kMenu[] = "Select- Quit,Detail,Summary:";

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR) + "/";
}

std::string billing_files(const std::string& user) {
  std::string all;
  for (const char* f : {"KXBL0101.DAT", "KXBL0102.DAT", "KXBL0103.DAT", "KXBL0104.DAT"}) {
    std::ifstream in(user + f, std::ios::binary);
    all += std::string(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

TEST(ViewInvoicesEndToEnd, DetailDownToSerialsAndTheSummary) {
  TempDir dir;
  KitContext ctx;
  ASSERT_EQ(kit_prepare(ctx, dir.path() + "d/", "", true), 0);
  ASSERT_EQ(kit_run(ctx, false), 0);
  rec_close_all();
  const std::string before = billing_files(ctx.user);
  auto t = std::make_unique<Terminal>(
      std::vector<std::string>{bin_dir() + "KXBL0402.EXE", "KXBL0902.OVR"},
      Terminal::default_env(
          {"QUSER=" + ctx.user, "QFILES=" + ctx.files, "QPROGS=" + bin_dir(), "TERMNO=1"}));
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  t->type("D\r");
  ASSERT_TRUE(t->wait_for("Invoice No.", 3000, 3)) << t->screen();
  t->type("5001\r");
  ASSERT_TRUE(t->wait_for("ACME HARDWARE", 3000)) << t->screen();
  ASSERT_TRUE(t->wait_for("Show Boxes", 3000, 19)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("Value       45.00", 3000)) << t->screen();
  t->type(std::string(harness::kUp));
  ASSERT_TRUE(t->wait_for("Show Lines", 3000, 19)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("LAPTOP-14", 3000)) << t->screen();
  t->type("1\r");
  ASSERT_TRUE(t->wait_for("Show Boxes", 3000, 19)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("100.00", 3000)) << t->screen();
  t->type(std::string(harness::kUp));
  ASSERT_TRUE(t->wait_for("Line (1-9,R,Q)", 3000)) << t->screen();
  t->type("2\r");
  ASSERT_TRUE(t->wait_for("Show Serials", 3000, 19)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("LT14-0003", 3000)) << t->screen();
  ASSERT_TRUE(t->wait_for("Show Boxes", 3000, 19)) << t->screen();
  t->type("N\r");
  t->settle(200);
  t->type(std::string(harness::kUp));
  ASSERT_TRUE(t->wait_for("WIDGET-100", 3000)) << t->screen();
  t->type("Q\r");
  ASSERT_TRUE(t->wait_for("Invoice No.", 3000, 3)) << t->screen();
  t->type(std::string(harness::kUp));
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  t->type("S\r");
  ASSERT_TRUE(t->wait_for("R for the next page", 3000, 20)) << t->screen();
  ASSERT_TRUE(t->wait_for("EASTSIDE SCHOOL DISTRICT", 3000)) << t->screen();
  const std::string summary = t->screen();
  EXPECT_NE(summary.find("5001"), std::string::npos) << summary;
  EXPECT_NE(summary.find("ACME HARDWARE"), std::string::npos) << summary;
  EXPECT_NE(summary.find("2214.63"), std::string::npos) << summary;
  t->type("Q\r");
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  t->type("Q\r");
  t->settle(300);
  EXPECT_EQ(billing_files(ctx.user), before);
}

// From 5006 blank numbers to 5009, each invoice before it left at its first
// question; 5009's master boxes 1, 2 and 4 in turn, its watch line
// with serial A100 and A100's box, A101; then the summary's rows.
TEST(ViewInvoicesEndToEnd, BlankNumbersToTheBoxedInvoiceItsBoxesSerialsAndTheSummary) {
  TempDir dir;
  KitContext ctx;
  ASSERT_EQ(kit_prepare(ctx, dir.path() + "d/", "", true), 0);
  ASSERT_EQ(kit_run(ctx, false), 0);
  rec_close_all();
  const std::string before = billing_files(ctx.user);
  auto t = std::make_unique<Terminal>(
      std::vector<std::string>{bin_dir() + "KXBL0402.EXE", "KXBL0902.OVR"},
      Terminal::default_env(
          {"QUSER=" + ctx.user, "QFILES=" + ctx.files, "QPROGS=" + bin_dir(), "TERMNO=1"}));
  const std::string up(harness::kUp);
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  t->type("D\r");
  ASSERT_TRUE(t->wait_for("Invoice No.", 3000, 3)) << t->screen();
  // 5006 typed, then blank numbers: 5007 and 5008, each left at its first
  // question, and 5009.
  const char* const customers[] = {"BAYSIDE SUPPLY", "TWIN PINES LODGE", "PIONEER FARMS"};
  for (int i = 0; i < 3; ++i) {
    const std::string number = std::to_string(5006 + i);
    t->type(i == 0 ? "5006\r" : "\r");
    ASSERT_TRUE(t->wait_for(number, 3000)) << number << "\n" << t->screen();
    ASSERT_TRUE(t->wait_for(customers[i], 3000)) << number << "\n" << t->screen();
    ASSERT_TRUE(t->wait_for("Show ", 3000, 19)) << number << "\n" << t->screen();
    t->type(up);  // the question left: the number is asked again
    ASSERT_TRUE(t->wait_for("Invoice No.", 3000, 3)) << t->screen();
    t->settle(100);
  }
  t->type("\r");
  ASSERT_TRUE(t->wait_for("SUMMIT CONSULTING", 3000)) << t->screen();
  ASSERT_TRUE(t->wait_for("Show Boxes", 3000, 19)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("1300.00", 3000)) << t->screen();
  t->type("\r");  // box 2
  t->settle(200);
  t->type("\r");  // box 4
  ASSERT_TRUE(t->wait_for("668.00", 3000)) << t->screen();
  t->type(up);
  ASSERT_TRUE(t->wait_for("Show Lines", 3000, 19)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("WATCH-GLD", 3000)) << t->screen();
  ASSERT_TRUE(t->wait_for("WIDGET-100", 3000)) << t->screen();
  t->type("1\r");
  ASSERT_TRUE(t->wait_for("Show Serials", 3000, 19)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("A100", 3000)) << t->screen();
  ASSERT_TRUE(t->wait_for("Show Boxes", 3000, 19)) << t->screen();
  t->type("Y\r");
  ASSERT_TRUE(t->wait_for("650.00", 3000)) << t->screen();
  t->type(up);
  t->settle(200);
  t->type("\r");  // the next serial record
  ASSERT_TRUE(t->wait_for("A101", 3000)) << t->screen();
  ASSERT_TRUE(t->wait_for("Show Boxes", 3000, 19)) << t->screen();
  t->type("N\r");
  t->settle(200);
  t->type(up);
  ASSERT_TRUE(t->wait_for("Line (1-9,R,Q)", 3000)) << t->screen();
  t->type("Q\r");
  ASSERT_TRUE(t->wait_for("Invoice No.", 3000, 3)) << t->screen();
  t->type(up);
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  // The summary's first page: 4001-4009 and 5001-5008; 5009 the next.
  t->type("S\r");
  ASSERT_TRUE(t->wait_for("616.03", 3000)) << t->screen();  // 5008, the last row
  const std::string summary = t->screen();
  for (const char* row : {"4001", "5001", "5007", "TWIN PINES LODGE", "170.13", "5008", "616.03"})
    EXPECT_NE(summary.find(row), std::string::npos) << row << "\n" << summary;
  EXPECT_EQ(summary.find("5009"), std::string::npos) << summary;
  t->type("R\r");
  ASSERT_TRUE(t->wait_for("3522.02", 3000)) << t->screen();  // 5009 alone
  EXPECT_EQ(t->screen().find("4001"), std::string::npos) << t->screen();
  t->type(up);
  ASSERT_TRUE(t->wait_for(kMenu, 5000, 22)) << t->screen();
  t->type("Q\r");
  t->settle(300);
  EXPECT_EQ(billing_files(ctx.user), before);
}

}  // namespace
