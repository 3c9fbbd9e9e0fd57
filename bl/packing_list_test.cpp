// Packing List (KXBL11) in the test process on the kit's demo company
// (5001: ACME HARDWARE, carrier 1 with a maximum of 70, a widget line in box
// 1 and a laptop line with two serial numbers in box 2; 5002: EASTSIDE
// SCHOOL DISTRICT, carrier 2, a non-inventory line and a text line): a page
// per invoice, the filters of invoices and lines, and the overweight list;
// the box work file's bytes, the page per box through SORT00 and the
// resumption; the labels with their C.O.D. amounts and the last box's
// correction, also while another station holds that box.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/packing_list.h"
#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "lib/wk.h"
#include "platform/os_calls.h"
#include "platform/os_clock.h"
#include "sort/sort.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"
#include "tests/support/station.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

using Bytes = std::array<std::uint8_t, 16>;

// The box work file's bytes, written out by hand.
TEST(Bl11WorkFiles, BoxRecordsAndHeaderAreTheirBytes) {
  Bytes b{};
  bl11_encode_box_header(Bl11BoxHeader{0x01020304, 7}, b.data());
  const Bytes want_header = {4, 3, 2, 1, 11, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(b, want_header);
  Bl11BoxHeader h;
  ASSERT_TRUE(bl11_decode_box_header(b.data(), &h));
  EXPECT_EQ(h.count, 0x01020304);
  EXPECT_EQ(h.layout, 7);

  bl11_encode_box(Bl11BoxRecord{0x0A0B0C0D, 3, 1, 0x11223344, 0x55}, b.data());
  const Bytes want_record = {0x0A, 0x0B, 0x0C, 0x0D, 3, 1, 0, 0,
                             0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0x55};
  EXPECT_EQ(b, want_record);
  Bl11BoxRecord r;
  bl11_decode_box(b.data(), &r);
  EXPECT_EQ(r.sequence, 0x0A0B0C0D);
  EXPECT_EQ(r.box, 3);
  EXPECT_EQ(r.first_box, 1);
  EXPECT_EQ(r.line, 0x11223344);
  EXPECT_EQ(r.serial, 0x55);

  std::array<std::uint8_t, 14> l{};
  bl11_encode_label(Bl11Label{1.5, 0x01020304, 9}, l.data());
  const std::array<std::uint8_t, 14> want_label = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 1, 2, 3, 4, 9, 0};
  EXPECT_EQ(l, want_label);
  Bl11Label back;
  bl11_decode_label(l.data(), &back);
  EXPECT_EQ(back.amount, 1.5);
  EXPECT_EQ(back.header, 0x01020304);
  EXPECT_EQ(back.box, 9);
}

// Only a header as Packing List writes it is taken for one: Department
// Summary's with 11 as its first account passes a check of byte 4 alone.
TEST(Bl11WorkFiles, OnlyPackingListsOwnHeaderResumes) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool ours;
  };
  const Case cases[] = {
      {"Packing List's", {3, 0, 0, 0, 11, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
      {"Department Summary's, first account 11",
       {3, 0, 0, 0, 11, 0, 20, 0, 1, 0, 0, 0, 1, 6, 'N', 0},
       false},
      {"first account 267 (11 + 256)", {3, 0, 0, 0, 11, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"Carrier Recap's", {3, 0, 0, 0, 7, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"a stray byte at the end", {3, 0, 0, 0, 11, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    Bl11BoxHeader h;
    EXPECT_EQ(bl11_decode_box_header(c.bytes.data(), &h), c.ours) << c.what;
  }
}

// Sorted as bytes (as SORT00 sorts them), the records come by invoice
// sequence, box, first box, line and serial record.
TEST(Bl11WorkFiles, RecordBytesSortByInvoiceThenBox) {
  const std::vector<Bl11BoxRecord> in = {
      {2, 1, 1, 9, 0}, {1, 3, 1, 300, 0}, {1, 1, 1, 300, 0}, {1, 2, 2, 4, 7}, {1, 2, 2, 4, 2}};
  std::vector<Bytes> bytes(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) bl11_encode_box(in[i], bytes[i].data());
  std::sort(bytes.begin(), bytes.end());
  std::vector<std::array<int, 3>> order;
  for (const Bytes& b : bytes) {
    Bl11BoxRecord r;
    bl11_decode_box(b.data(), &r);
    order.push_back({r.sequence, r.box, r.serial});
  }
  const std::vector<std::array<int, 3>> want = {
      {1, 1, 0}, {1, 2, 2}, {1, 2, 7}, {1, 3, 0}, {2, 1, 0}};
  EXPECT_EQ(order, want);
}

// The seventeen answers of the selection, in their order on the screen.
struct Selection {
  std::string order, invoice_from, invoice_to, customer_from, customer_to, name_from, name_to;
  std::string date_from, date_to, ship_from, ship_to, carrier_from, carrier_to;
  std::string item_from, item_to, code_from, code_to;
  std::string keys() const {
    std::string k;
    for (const std::string* s :
         {&order, &invoice_from, &invoice_to, &customer_from, &customer_to, &name_from, &name_to,
          &date_from, &date_to, &ship_from, &ship_to, &carrier_from, &carrier_to, &item_from,
          &item_to, &code_from, &code_to})
      k += *s + "\r";
    return k;
  }
};

// On the demo's first two invoices.
class PackingList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(demo_keep_invoices_to(5002), RC_OK);
    os_clock_fix(OsClockTime{2004, 5, 10, 8, 30, 0});
  }
  void TearDown() override {
    os_clock_unfix();
    rec_close_all();
  }

  std::string run(const Selection& s) {
    const std::string out = demo_.user() + "PACK.TXT";
    std::remove(out.c_str());
    // The demo keeps boxes: "One Page Per Box" follows the selection (N).
    con_.type("P\r1\r" + s.keys() + "\rF\r" + out + "\r!!Q\r");
    (void)run_program(KXBL11);
    return slurp(out);
  }
  static bool has(const std::string& out, const char* invoice) {
    return out.find(std::string("Invoice     ") + invoice) != std::string::npos;
  }

  void set_field(int file, std::int32_t record, FieldRef f, const void* value) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t n = record;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(f.group, f.number, value, slot), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK);
    rec_close_all();
  }
  // The record of the line whose item number begins with `item`, 0 when none.
  std::int32_t line_of(const std::string& item) {
    int slot = -1;
    FileListEntry list[] = {{-BL_FILE_INVOICE_LINES, DD_LOOKUP, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t found = 0;
    for (std::int32_t r = 1; r < 64 && found == 0; ++r) {
      if (rec_is_free(r, slot) != RC_IN_USE) continue;
      std::int32_t n = r;
      char number[22] = {};
      if (rec_op(REC_GROUP_DATA, &n, slot, 'G') == RC_OK &&
          dd_get_field(2, BL_LINE_ITEM_NUMBER.number, number, slot) == RC_OK &&
          std::string(number).rfind(item, 0) == 0)
        found = r;
    }
    rec_close_all();
    return found;
  }

  // A box numbered `number` added at the end of the owner's box chain.
  void add_box(int owner_file, std::int32_t owner, FieldRef first, const char* kind, int number,
               double qty, double weight, double value = 0) {
    int o = -1, b = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-owner_file), DD_SHARED, &o},
                            {-BL_FILE_BOXES, DD_SHARED, &b},
                            {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t n = owner, last = 0, x = 0;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, o, 'G'), RC_OK);
    (void)dd_get_field(2, first.number, &x, o);
    while (x > 0) {
      last = x;
      n = x;
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, b, 'G'), RC_OK);
      (void)dd_get_field(2, BL_BOX_NEXT.number, &x, b);
    }
    ASSERT_EQ(dd_clear_group(2, b), RC_OK);
    const std::uint8_t no = static_cast<std::uint8_t>(number);
    const std::int32_t zero = 0;
    (void)dd_put_field(2, BL_BOX_NUMBER.number, &no, b);
    (void)dd_put_field(2, BL_BOX_QTY.number, &qty, b);
    (void)dd_put_field(2, BL_BOX_WEIGHT.number, &weight, b);
    (void)dd_put_field(2, BL_BOX_VALUE.number, &value, b);
    (void)dd_put_field(2, BL_BOX_OWNER_REC.number, &owner, b);
    (void)dd_put_field(2, BL_BOX_NEXT.number, &zero, b);
    (void)dd_put_field(2, 67, &last, b);
    (void)dd_put_field(2, 98, kind, b);
    std::int32_t added = 0;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &added, b, 'A'), RC_OK);
    rec_close_all();
    if (last > 0)
      set_field(BL_FILE_BOXES, last, BL_BOX_NEXT, &added);
    else
      set_field(owner_file, owner, first, &added);
  }
  double box_value(std::int32_t box) {
    int b = -1;
    FileListEntry list[] = {{-BL_FILE_BOXES, DD_LOOKUP, &b}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t n = box;
    double v = 0;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, b, 'G'), RC_OK);
    (void)dd_get_field(2, BL_BOX_VALUE.number, &v, b);
    rec_close_all();
    return v;
  }
  std::string work_file() {
    std::snprintf(ses_module_code, sizeof ses_module_code, "KXBL");
    std::snprintf(ses_company, sizeof ses_company, "01");
    char path[256] = {};
    EXPECT_EQ(wk_name(path), RC_OK);
    return path;
  }
  // Labels of layout 2 to a file, for every invoice or C.O.D. ones only.
  std::string labels(const char* cod_only = "N") {
    const std::string out = demo_.user() + "LABELS.TXT";
    std::remove(out.c_str());
    con_.type("P\r2\r" + Selection{}.keys() + cod_only + "\rF\r" + out + "\r!!Q\r");
    (void)run_program(KXBL11);
    return slurp(out);
  }

  DemoData demo_;
  DialogConsole con_;
};

// Demo box records: 4 and 5 are invoice 5001's own boxes 1 and 2.
constexpr std::int32_t kBox1 = 4, kBox2 = 5;

TEST_F(PackingList, EachInvoiceHasItsPageWithLinesSerialsAndBoxes) {
  const std::string out = run({});
  ASSERT_TRUE(has(out, "5001")) << out;
  ASSERT_TRUE(has(out, "5002")) << out;
  const std::size_t second = out.find("Invoice     5002");
  // Page numbers start again with each invoice.
  EXPECT_NE(out.find("Page    1", second - 200), std::string::npos) << out;
  EXPECT_EQ(out.find("Page    2"), std::string::npos) << out;
  const std::size_t widget = out.find("WIDGET-100");
  const std::size_t laptop = out.find("LAPTOP-14");
  ASSERT_NE(widget, std::string::npos);
  ASSERT_NE(laptop, std::string::npos);
  EXPECT_NE(out.find("Box   1", widget), std::string::npos) << out;
  const std::size_t serial = out.find("Serial/Lot LT14-0003", laptop);
  ASSERT_NE(serial, std::string::npos) << out;
  EXPECT_LT(out.find("Box   2", serial), out.find("Serial/Lot LT14-0007", serial)) << out;
  // The text line of 5002 prints its description alone.
  EXPECT_NE(out.find("DELIVER TO GYM DOOR", second), std::string::npos) << out;
  EXPECT_EQ(out.find("BOXES OVER"), std::string::npos) << "no box is too heavy";
}

TEST_F(PackingList, TheBoundsChooseInvoicesAndLines) {
  struct Case {
    const char* what;
    Selection s;
    bool first, second, widget;
  };
  const Case cases[] = {
      {"invoice from 5002", {.invoice_from = "5002"}, false, true, false},
      {"invoice to 5001", {.invoice_to = "5001"}, true, false, true},
      {"last name ACME HARDWARE keeps it", {.name_to = "ACME HARDWARE"}, true, false, true},
      {"last name ACME does not", {.name_to = "ACME"}, false, false, false},
      {"customer to 100001", {.customer_to = "100001"}, true, false, true},
      {"invoice date from 05.15.04", {.date_from = "05.15.04"}, false, true, false},
      {"carrier 2 on", {.carrier_from = "2"}, false, true, false},
      {"carrier to 1", {.carrier_to = "1"}, true, false, true},
      // 5002 has no line in the range: nothing of it prints.
      {"items from LAPTOP to LAPTOPZ",
       {.item_from = "LAPTOP", .item_to = "LAPTOPZ"},
       true,
       false,
       false},
  };
  for (const Case& c : cases) {
    for (const char* order : {"1", "2"}) {
      Selection s = c.s;
      s.order = order;
      const std::string out = run(s);
      EXPECT_EQ(has(out, "5001"), c.first) << c.what << ", order " << order << "\n" << out;
      EXPECT_EQ(has(out, "5002"), c.second) << c.what << ", order " << order;
      EXPECT_EQ(out.find("WIDGET-100") != std::string::npos, c.widget) << c.what;
    }
  }
}

// A drop-ship invoice and a drop-ship line never print.
TEST_F(PackingList, DropShipInvoicesAndLinesAreLeftOut) {
  const std::int32_t widget = line_of("WIDGET-100");
  ASSERT_GT(widget, 0);
  set_field(BL_FILE_INVOICE_LINES, widget, BL_LINE_DROP_SHIP, "Y");
  std::string out = run({});
  EXPECT_TRUE(has(out, "5001"));
  EXPECT_EQ(out.find("WIDGET-100"), std::string::npos) << out;
  EXPECT_NE(out.find("LAPTOP-14"), std::string::npos);
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_DROP_SHIP, "Y");
  out = run({});
  EXPECT_FALSE(has(out, "5001")) << out;
  EXPECT_TRUE(has(out, "5002"));
}

// A box of 80 on carrier 1 (maximum 70) is listed after the packing lists,
// one of exactly 70 is not.
TEST_F(PackingList, BoxesAboveTheirCarriersMaximumAreListed) {
  int h = -1, b = -1;
  FileListEntry list[] = {
      {-BL_FILE_INVOICE_HEADERS, DD_LOOKUP, &h}, {-BL_FILE_BOXES, DD_LOOKUP, &b}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
  std::int32_t n = 1, first = 0, second = 0;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, h, 'G'), RC_OK);
  (void)dd_get_field(2, BL_HDR_FIRST_BOX.number, &first, h);
  n = first;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, b, 'G'), RC_OK);
  (void)dd_get_field(2, BL_BOX_NEXT.number, &second, b);
  rec_close_all();
  const double heavy = 80, limit = 70;
  set_field(BL_FILE_BOXES, first, BL_BOX_WEIGHT, &heavy);
  set_field(BL_FILE_BOXES, second, BL_BOX_WEIGHT, &limit);
  const std::string out = run({});
  const std::size_t list_at = out.find("BOXES OVER THEIR CARRIER'S WEIGHT");
  ASSERT_NE(list_at, std::string::npos) << out;
  const std::string rest = out.substr(list_at);
  EXPECT_NE(rest.find("UPS02 GROUND            1   80.00"), std::string::npos) << rest;
  EXPECT_EQ(rest.find("  2   70.00"), std::string::npos) << rest;
}

// The page per box: the work file (bytes as handed to SORT00), the sort,
// the restarted program printing a page per box, and the work file gone.
// The widget line lies in boxes 1 and 3: on box 3 its ordered and
// back-ordered quantities are blank and the remark names box 1.
TEST_F(PackingList, APageForEachBoxThroughTheSortAndTheRestart) {
  const std::int32_t widget = line_of("WIDGET-100");
  const std::int32_t laptop = line_of("LAPTOP-14");
  ASSERT_GT(widget, 0);
  add_box(BL_FILE_INVOICE_LINES, widget, BL_LINE_FIRST_BOX, "D", 3, 4.0, 6.0);
  add_box(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_FIRST_BOX, "M", 3, 0.0, 12.5);
  const std::string work = work_file();
  con_.type("P\r1\r" + Selection{}.keys() + "Y\r");
  const std::string request = run_program(KXBL11);
  ASSERT_EQ(request.rfind("SORT00", 0), 0u) << request << con_.screen();
  const std::string bytes = slurp(work);
  ASSERT_EQ(bytes.size(), 5u * 16) << "a header and a record per box of a line";
  const auto record = [&](int n) { return bytes.substr(16 * n, 16); };
  const auto be = [](std::int32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  EXPECT_EQ(record(0), std::string("\4\0\0\0\13\0\1\0\0\0\0\0\0\0\0\0", 16));
  const std::string seq1 = be(1);
  EXPECT_EQ(record(1), seq1 + std::string("\1\1\0\0", 4) + be(widget) + be(0));
  EXPECT_EQ(record(2), seq1 + std::string("\3\1\0\0", 4) + be(widget) + be(0));
  EXPECT_EQ(record(3), seq1 + std::string("\2\2\0\0", 4) + be(laptop) + be(1));
  EXPECT_EQ(record(4), seq1 + std::string("\2\2\0\0", 4) + be(laptop) + be(2));

  con_.type("");
  EXPECT_NE(run_program(SORT00).find("KXBL11"), std::string::npos) << con_.screen();
  const std::string out_path = demo_.user() + "BOXES.TXT";
  std::remove(out_path.c_str());
  con_.type("F\r" + out_path + "\r!!Q\r");
  (void)run_program(KXBL11);
  const std::string out = slurp(out_path);
  EXPECT_FALSE(std::filesystem::exists(work)) << "the work file was left";
  const std::size_t box1 = out.find("Box   1 ");
  const std::size_t box2 = out.find("Box   2 ");
  const std::size_t box3 = out.find("Box   3 ");
  ASSERT_NE(box1, std::string::npos) << out;
  ASSERT_LT(box1, box2) << out;
  ASSERT_LT(box2, box3) << out;
  const std::string page1 = out.substr(box1, box2 - box1);
  const std::string page2 = out.substr(box2, box3 - box2);
  const std::string page3 = out.substr(box3);
  EXPECT_NE(page1.find("WIDGET-100            STANDARD WIDGET                  10.00   10.00"),
            std::string::npos)
      << page1;
  EXPECT_EQ(page1.find("For Above"), std::string::npos) << page1;
  EXPECT_NE(page2.find("Serial/Lot LT14-0003"), std::string::npos) << page2;
  EXPECT_NE(page2.find("Serial/Lot LT14-0007"), std::string::npos) << page2;
  EXPECT_EQ(page2.find("WIDGET"), std::string::npos) << page2;
  EXPECT_NE(page3.find("WIDGET-100            STANDARD WIDGET                           4.00"
                       "            \r\n"
                       "                      For Above Quantities See Box   1"),
            std::string::npos)
      << page3;
  EXPECT_EQ(page3.find("LAPTOP"), std::string::npos) << page3;
}

// A work file that is not Packing List's is deleted at the start and
// nothing prints: Department Summary's (its first account 11) and Carrier
// Recap's.
TEST_F(PackingList, AnotherReportsWorkFileIsDeletedAtTheStart) {
  const std::string work = work_file();
  for (const Bytes& header : {Bytes{1, 0, 0, 0, 11, 0, 1, 0, 0, 0, 0, 0, 1, 6, 'N', 0},
                              Bytes{1, 0, 0, 0, 7, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}}) {
    {
      std::ofstream f(work, std::ios::binary);
      f.write(reinterpret_cast<const char*>(header.data()), 16);
      f.write("\0\0\0\1\1\1\0\0\0\0\0\1\0\0\0\0", 16);
    }
    con_.type("Q\r");
    (void)run_program(KXBL11);
    EXPECT_FALSE(std::filesystem::exists(work));
    EXPECT_EQ(con_.keys_left(), 0u) << "no destination was asked";
  }
}

// The labels three across: 5001's two boxes and 5002's one label share a
// row, each with its own box count, carrier and customer; invoices that are
// not C.O.D. show no amount and no "COD Amt:".
TEST_F(PackingList, LabelsShowTheirOwnInvoicesValues) {
  const std::string out = labels();
  EXPECT_NE(
      out.find("Box  1  Of  2  UPS02 GROUN Box  2  Of  2  UPS02 GROUN Box  1  Of  1  UPS05 NEXT"),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("Cust 100001                Cust 100001                Cust 100005"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("COD Amt:"), std::string::npos) << out;
  EXPECT_EQ(out.find("Cash/Cashier"), std::string::npos) << out;
  EXPECT_EQ(out.find("0.00"), std::string::npos) << "no amount on a label not C.O.D.\n" << out;
}

// The amount line of each label, in print order: the text after "Cust NNNNNN".
std::vector<std::string> amounts(const std::string& out) {
  std::vector<std::string> v;
  for (std::size_t at = out.find("Cust "); at != std::string::npos; at = out.find("Cust ", at + 1))
    v.push_back(out.substr(at + 12, 14));
  return v;
}

// C.O.D. labels: with a payment each box shows its share of the balance
// (the first box also the rounding remainder) and "COD Amt:"; without one
// the box amounts and no "COD Amt:". A customer paying cash only gets the
// mark and the remark.
TEST_F(PackingList, CodLabelsShowTheShareOrTheBoxAmounts) {
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_COD, "Y");
  std::string out = labels("Y");
  std::vector<std::string> a = amounts(out);
  ASSERT_EQ(a.size(), 2u) << "C.O.D. invoices only\n" << out;
  // Box 1: its declared value and freight with the tax (45 + 10.95 +
  // 149.73); box 2 its own (1998 + 10.95).
  EXPECT_EQ(a[0], "      205.68  ") << out;
  EXPECT_EQ(a[1], "     2008.95  ") << out;
  EXPECT_NEAR(std::stod(a[0]) + std::stod(a[1]), 2214.63, 1e-6) << "the invoice's total";
  EXPECT_EQ(out.find("COD Amt:"), std::string::npos) << out;

  const double payment = 214.62;  // a balance of 2000.01 over two boxes
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_PAYMENT_AMOUNT, &payment);
  out = labels("Y");
  a = amounts(out);
  ASSERT_EQ(a.size(), 2u) << out;
  const double first = std::stod(a[0]), second = std::stod(a[1]);
  EXPECT_NEAR(first + second, 2000.01, 1e-6) << out;
  EXPECT_NEAR(second, 1000.01, 0.011) << out;
  const std::size_t cod = out.find("COD Amt:");
  ASSERT_NE(cod, std::string::npos) << out;
  EXPECT_EQ(out.substr(cod, 22),
            "COD Amt:" + std::string(a[0].substr(0, 12)).insert(0, 1, ' ') + ":")
      << out;
}

// A share of exactly -999.99 (a credit over three labels) still prints: "no
// share" is a flag of its own.
TEST_F(PackingList, AShareOfMinus999Point99Prints) {
  const double total = -3099.97, payment = 100.0, nothing = 0.0;
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_COD, "Y");
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_INVOICE_TOTAL, &total);
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_PAYMENT_AMOUNT, &payment);
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_TAX_TOTAL, &nothing);
  add_box(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_FIRST_BOX, "M", 3, 0.0, 1.0);
  const std::string out = labels("Y");
  EXPECT_NE(out.find("COD Amt:      -999.99:"), std::string::npos) << out;
}

// The last box takes what the boxes fall short of the merchandise amount;
// a second run finds nothing to add and writes nothing.
TEST_F(PackingList, TheLastBoxTakesTheShortfallOnce) {
  const double short_value = 1990.0;
  set_field(BL_FILE_BOXES, kBox2, BL_BOX_VALUE, &short_value);
  set_field(BL_FILE_INVOICE_HEADERS, 1, BL_HDR_COD, "Y");  // the labels show their amounts
  const std::vector<std::string> a = amounts(labels());
  EXPECT_DOUBLE_EQ(box_value(kBox2), 1998.0);
  ASSERT_GE(a.size(), 2u);
  EXPECT_NEAR(std::stod(a[0]) + std::stod(a[1]), 2214.63, 1e-6) << "the labels add up to the total";
  EXPECT_DOUBLE_EQ(box_value(kBox1), 45.0);
  const std::string boxes = demo_.user() + "KXBL0104.DAT";
  const std::string before = slurp(boxes);
  ASSERT_FALSE(before.empty());
  (void)labels();
  EXPECT_EQ(slurp(boxes), before) << "the second run wrote";
}

// Another station holds the last box while it changes the box's freight:
// the run waits for it, and the correction is made on that station's record
// (its freight kept, the value made up to the merchandise amount with it).
ChildStation* g_holder = nullptr;
OsCallTable g_calls;
int g_waits = 0;
// The first sleep of the run: it is waiting for the other station, which
// now lets go.
int sleep_and_let_go(long ns) {
  if (g_waits++ == 0 && g_holder != nullptr) {
    g_holder->signal('u');
    (void)g_holder->await();
  }
  return g_calls.sleep_ns(ns);
}

double box_field(std::int32_t box, FieldRef f) {
  int b = -1;
  FileListEntry list[] = {{-BL_FILE_BOXES, DD_LOOKUP, &b}, {0, 0, nullptr}};
  EXPECT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
  std::int32_t n = box;
  double v = 0;
  EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, b, 'G'), RC_OK);
  (void)dd_get_field(2, f.number, &v, b);
  rec_close_all();
  return v;
}

TEST_F(PackingList, TheCorrectionWaitsForAnotherStationAndKeepsItsChange) {
  const double short_value = 1990.0;
  set_field(BL_FILE_BOXES, kBox2, BL_BOX_VALUE, &short_value);
  ChildStation other([](ChildStation& me) {
    int b = -1;
    FileListEntry list[] = {{-BL_FILE_BOXES, DD_SHARED, &b}, {0, 0, nullptr}};
    if (dd_open_files(BL_MODULE, "01", list) != RC_OK) return 1;
    if (lock_acquire_record(kBox2, b) != RC_OK) return 2;
    std::int32_t n = kBox2;
    if (rec_op(REC_GROUP_DATA, &n, b, 'G') != RC_OK) return 3;
    const double freight = 15.95;
    (void)dd_put_field(2, BL_BOX_FREIGHT.number, &freight, b);
    n = kBox2;
    if (rec_op(REC_GROUP_DATA, &n, b, 'P') != RC_OK) return 4;
    me.signal('h');
    (void)me.await();
    (void)lock_release_record(kBox2, b);
    me.signal('d');
    return 0;
  });
  ASSERT_EQ(other.await(), 'h');
  g_holder = &other;
  g_waits = 0;
  g_calls = os_calls;
  os_calls.sleep_ns = sleep_and_let_go;
  (void)labels();
  os_calls.sleep_ns = g_calls.sleep_ns;
  g_holder = nullptr;
  EXPECT_EQ(other.join(), 0);
  EXPECT_GE(g_waits, 1) << "the run did not wait";
  EXPECT_DOUBLE_EQ(box_field(kBox2, BL_BOX_FREIGHT), 15.95) << "the other station's change";
  // 45 + 10.95 + value + 15.95 = 2064.90, the merchandise amount.
  EXPECT_NEAR(box_field(kBox2, BL_BOX_VALUE), 1993.0, 1e-9);
}

// A printer that cannot be opened again after the test print ends the label
// run: no label is printed (prn_write would fall back to printer 0), the label work
// file is gone and no box is touched.
int g_printer_opens = 0;
int refuse_second_printer_open(const char* path, int flags, int mode) {
  if (std::strstr(path, "LPT1.PRN") != nullptr && ++g_printer_opens == 2)
    os_fault_arm(OsCall::Open, 1, OS_EACCES);
  return g_calls.open(path, flags, mode);
}

TEST_F(PackingList, APrinterLostAfterTheTestPrintEndsTheLabelRun) {
  const double short_value = 1990.0;
  set_field(BL_FILE_BOXES, kBox2, BL_BOX_VALUE, &short_value);
  const std::string boxes = slurp(demo_.user() + "KXBL0104.DAT");
  const std::string work = work_file();
  g_calls = os_calls;
  g_printer_opens = 0;
  os_calls.open = refuse_second_printer_open;
  con_.type("P\r2\r" + Selection{}.keys() + "N\rP\r1\rN\rQ\r");
  (void)run_program(KXBL11);
  os_calls.open = g_calls.open;
  os_fault_clear();
  EXPECT_EQ(con_.keys_left(), 0u);
  // The message stands under the menu that comes back.
  const std::size_t quit = Selection{}.keys().size() + 12;
  EXPECT_NE(con_.row_at_key(quit, 23).find("81/9R-Printer Or Drive Not Available"),
            std::string::npos)
      << con_.screen_at_key(quit);
  const std::string printed = slurp(demo_.user() + "SPOOL/LPT1.PRN");
  EXPECT_EQ(printed.find("XXXXXXXX"), 0u) << printed;
  EXPECT_EQ(printed.find("KORAX"), std::string::npos) << "a label was printed\n" << printed;
  EXPECT_FALSE(std::filesystem::exists(work));
  EXPECT_EQ(slurp(demo_.user() + "KXBL0104.DAT"), boxes) << "a box was corrected";
}

}  // namespace
