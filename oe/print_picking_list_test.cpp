// Print Picking List (KXOE03): the quantity rules as a table; the work
// records and header against bytes written by hand; and the program run in
// the test process on the kit's demo company (SORT00 run between its two
// runs on the sorted path): the start-up's handling of a stale work file,
// nothing selected, a failing work-file write, serial lines, the component
// listings and a kit that contains itself, the Items totals through the
// unit class, the sorted list by bin over two warehouses against its golden
// text, and lines that changed between the selection and the print.
//
// Demo lines that pick (quantity to pick Q): 1001 WIDGET-100 10 and BRUSH-2
// 4, 1002 PAINT-WHT 2 (line 3), 1004 BRUSH-2 2, 1006 TAPE-BLUE 4, 1007
// WIDGET-100 3; every other line is picked or billed in full.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "lib/wk.h"
#include "oe/oe_linked.h"
#include "oe/oe_programs.h"
#include "oe/oe_records.h"
#include "oe/print_picking_list.h"
#include "platform/os_calls.h"
#include "platform/os_clock.h"
#include "sort/sort.h"
#include "tests/support/demo_numbers.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

std::string golden(const std::string& name, const std::string& printed) {
  const std::string path = std::string(KX_SOURCE_DIR) + "/tests/golden/" + name;
  if (std::getenv("KX_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << printed;
  return slurp(path);
}

// ---- the quantity rules ----

TEST(PickingQuantities, ToPickAndTheSkipRulesForEachList) {
  struct Case {
    Oe03Quantities q;
    double to_pick;
    bool out_orders, out_items, out_sorted_items;
  };
  const Case cases[] = {
      {{10, 0, 0, 0}, 10, false, false, false},  // nothing done yet: all of it
      {{10, 0, 0, 10}, 10, true, true, true},    // picked in full
      {{10, 0, 0, 4}, 10, false, false, false},  // partly picked, nothing back-ordered
      {{10, 6, 4, 0}, 4, false, false, false},   // back-ordered 4 whatever was billed
      {{10, 6, 4, 10}, 4, false, false, false},  // ... or picked
      {{10, 4, 4, 2}, 4, false, false, false},
      {{5, 5, 0, 0}, 0, true, true, true},     // billed in full
      {{3, 3, 3, 0}, 3, false, true, true},    // billed = ordered: Items leave it out
      {{0, 0, 0, 0}, 0, true, true, true},     // a text line
      {{5, 2, 0, -1}, 0, false, false, true},  // Q = 0 < B: only Q <= B leaves it out
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.q.ordered) + "/" + std::to_string(c.q.billed) + "/" +
                             std::to_string(c.q.backordered) + "/" + std::to_string(c.q.picked);
    EXPECT_EQ(oe03_to_pick(c.q), c.to_pick) << what;
    EXPECT_EQ(oe03_left_out(c.q, false, false), c.out_orders) << what;
    EXPECT_EQ(oe03_left_out(c.q, true, false), c.out_items) << what;
    EXPECT_EQ(oe03_left_out(c.q, true, true), c.out_sorted_items) << what;
  }
}

// ---- the work file's bytes ----

std::vector<std::uint8_t> bytes(std::initializer_list<std::pair<int, std::string>> parts) {
  std::vector<std::uint8_t> b(OE03_RECORD_SIZE, 0);
  for (const auto& [at, text] : parts)
    for (std::size_t i = 0; i < text.size(); ++i) b[at + i] = static_cast<std::uint8_t>(text[i]);
  return b;
}

TEST(PickingWorkFile, RecordsAndHeaderAreTheBytesOfTheLayout) {
  PickWorkRecord r;
  r.warehouse = 0x0102;
  std::strcpy(r.bin, "W1-07");
  std::strcpy(r.item, "BRUSH-2");
  std::strcpy(r.order, "    1004");
  std::strcpy(r.customer, "100004");
  r.line = 0x01020304;
  const std::string line = std::string("\x01\x02\x03\x04", 4);
  const std::string wh = "\x01\x02";
  struct Case {
    const char* what;
    bool items, by_bin;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      {"Orders", false, false,
       bytes({{0, wh},
              {29, "    1004"},
              {37, "100004"},
              {51, "W1-07 "},
              {57, "BRUSH-2              "},
              {78, line}})},
      {"Orders by bin", false, true,
       bytes({{0, wh},
              {2, "W1-07 "},
              {37, "100004"},
              {43, "    1004"},
              {57, "BRUSH-2              "},
              {78, line}})},
      {"Items", true, false,
       bytes({{0, wh},
              {2, "W1-07 "},
              {8, "BRUSH-2              "},
              {37, "100004"},
              {43, "    1004"},
              {78, line}})},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out(OE03_RECORD_SIZE, 0xAA);
    oe03_encode_record(r, c.items, c.by_bin, out.data());
    EXPECT_EQ(out, c.expected) << c.what;
    PickWorkRecord back;
    oe03_decode_record(out.data(), c.items, c.by_bin, &back);
    EXPECT_EQ(back.warehouse, r.warehouse) << c.what;
    EXPECT_STREQ(back.bin, "W1-07 ") << c.what;
    EXPECT_STREQ(back.order, r.order) << c.what;
    EXPECT_STREQ(back.customer, r.customer) << c.what;
    EXPECT_EQ(back.line, r.line) << c.what;
  }
  PickWorkHeader h;
  h.count = 0x00030201;
  h.layout = 1;
  h.components = 'C';
  h.mode = OE03_MODE_ITEMS;
  h.order_lines = 'Y';
  h.units = 'N';
  h.by_bin = 'Y';
  std::uint8_t out[OE03_HEADER_SIZE];
  oe03_encode_header(h, out);
  const std::uint8_t expected[OE03_HEADER_SIZE] = {1, 2, 3, 0, 3, 1, 'C', 2, 'Y', 'N', 'Y', 0};
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 12),
            std::vector<std::uint8_t>(expected, expected + 12));
  PickWorkHeader back;
  oe03_decode_header(expected, &back);
  EXPECT_EQ(back.count, 0x00030201);
  EXPECT_EQ(back.program, 3);
  EXPECT_EQ(back.mode, OE03_MODE_ITEMS);
  EXPECT_EQ(back.by_bin, 'Y');
}

// ---- the program ----

// The selection's answers, typed in the order the steps ask them (the demo
// keeps warehouses and components, so every group but 6 is offered in
// Orders mode).
struct Answers {
  std::string order_from, order_to;
  std::string sorted, by_bin, no_stock, components, order_lines, units;
  std::string keys(bool items) const {
    std::string k = order_from + "\r" + order_to + "\r" + std::string(12, '\r');  // group 4
    k += "\r\r";                                                                  // 7
    k += "\r\r";                                                                  // 11
    k += sorted + "\r";                                                           // 10
    if (sorted == "Y") k += by_bin + "\r";                                        // 12
    k += no_stock + "\r" + components + "\r";                                     // 8, 5
    if (items) k += order_lines + "\r";                                           // 6
    return k + units + "\r";                                                      // 9
  }
};

class PickingList : public ::testing::Test {
 protected:
  void SetUp() override { os_clock_fix(OsClockTime{2004, 5, 10, 8, 30, 0}); }
  void TearDown() override {
    os_clock_unfix();
    os_fault_clear();
    rec_close_all();
  }

  std::string out_file() const { return demo_.user() + "PICK.TXT"; }

  // A direct list (Orders or Items) to the file.
  std::string run(const Answers& a, bool items = false) {
    std::remove(out_file().c_str());
    con_.type(std::string(items ? "I\r" : "O\r") + "1\r" + a.keys(items) + "F\r" + out_file() +
              "\r!!Q\r");
    (void)run_program(KXOE03);
    return slurp(out_file());
  }

  // The sorted path's first run: the request it left (SORT00's when the
  // work file was written).
  std::string select_sorted(Answers a, bool items = false) {
    a.sorted = "Y";
    con_.type(std::string(items ? "I\r" : "O\r") + "1\r" + a.keys(items));
    return run_program(KXOE03);
  }
  // SORT00, then the program again printing the sorted file to the file.
  std::string sort_and_print() {
    std::remove(out_file().c_str());
    EXPECT_NE(run_program(SORT00).find("KXOE0302.OVR"), std::string::npos);
    con_.type("F\r" + out_file() + "\r!!Q\r");
    (void)run_program(KXOE03);
    return slurp(out_file());
  }

  std::string work_file() {
    std::memcpy(ses_module_code, "KXOE", 5);
    std::memcpy(ses_company, "01", 3);
    char name[256] = {};
    EXPECT_EQ(wk_name(name), RC_OK);
    return name;
  }

  void set_field(const char* module, int file, std::int32_t record, int field, const void* value) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(module, "01", list), RC_OK);
    std::int32_t n = record;
    ASSERT_EQ(rec_op(2, &n, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(2, field, value, slot), RC_OK);
    ASSERT_EQ(rec_op(2, &n, slot, 'P'), RC_OK);
    rec_close_all();
  }
  void set_line(std::int32_t line, FieldRef f, const void* value) {
    set_field(OE_MODULE, OE_FILE_ORDER_LINES, line, f.number, value);
  }
  void set_item(std::int32_t item, FieldRef f, const void* value) {
    set_field(IN_MODULE, IN_FILE_ITEMS, item, f.number, value);
  }
  // Line 3 (order 1002) becomes `quantity` of item record `item`.
  void line_of_item(std::int32_t item, const char* number, double quantity) {
    set_line(3, OE_LINE_ITEM_REC, &item);
    set_line(3, OE_LINE_ITEM_NUMBER, number);
    set_line(3, OE_LINE_DESCRIPTION, number);
    set_line(3, OE_LINE_QTY_ORDERED, &quantity);
    set_line(3, OE_LINE_QTY_BACKORDERED, &quantity);
  }

  DemoData demo_;
  DialogConsole con_;
};

// The component lines of a list: each indented item number and its quantity.
std::vector<std::string> component_lines(const std::string& out) {
  std::vector<std::string> v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    if (l.size() < 80 || l.compare(0, 3, "   ") != 0 || l[3] == ' ') continue;
    const std::string item = l.substr(3, l.find(' ', 3) - 3);
    std::string q = l.substr(70, 10);
    q.erase(0, q.find_first_not_of(' '));
    q.erase(q.find_last_not_of(' ') + 1);
    v.push_back(item + " " + q);
  }
  return v;
}

TEST_F(PickingList, AStaleWorkFileIsDeletedWithoutAMessage) {
  const std::string name = work_file();
  for (const std::string& content :
       {std::string("\x05\0\0\0\x02\x01\0\x01NNN\0", 12), std::string("\x05\0\0", 3)}) {
    std::ofstream(name, std::ios::binary) << content;
    ASSERT_TRUE(exists(name));
    con_.clear_output();
    con_.type("Q\r");
    (void)run_program(KXOE03);
    EXPECT_FALSE(exists(name)) << content.size();
    EXPECT_EQ(con_.output().find("WK.DAT"), std::string::npos) << "no message";
    EXPECT_NE(con_.output().find("Select- Quit,Orders,Items:"), std::string::npos);
  }
}

TEST_F(PickingList, ASortedRunThatSelectsNothingLeavesNoFileAndStartsNoSort) {
  const std::string request = select_sorted({.order_from = demo::next_order_typed()});
  EXPECT_EQ(request.find("SORT"), std::string::npos) << request;
  EXPECT_FALSE(exists(work_file()));
  EXPECT_FALSE(exists(demo_.user() + "WORK00.DAT"));
}

// The second work-record write fails (disk full): the file is deleted, the
// code is reported naming it, and no sort is asked for.
TEST_F(PickingList, AFailedWorkFileWriteDeletesTheFileAndNamesIt) {
  Answers a{.sorted = "Y"};
  const std::string keys = "O\r1\r" + a.keys(false);
  con_.type(keys);
  const std::string request = run_program(KXOE03, [&](std::size_t n) {
    if (n == keys.size() - 1) os_fault_arm(OsCall::Pwrite, 3, OS_ENOSPC);
  });
  EXPECT_GE(os_fault_fired(), 1);
  EXPECT_EQ(request.find("SORT"), std::string::npos) << request;
  EXPECT_FALSE(exists(work_file()));
  EXPECT_NE(con_.output().find("Disk Full Writing KXOE00WK.DAT"), std::string::npos);
}

// DRILL-18V is serial-tracked: 5 to pick without serial records gives three
// lines to fill in and a blank one; the laptops of 1003 (made pickable) print
// their serial records, the first with its pick quantity 115, the second
// with its quantity 103.
TEST_F(PickingList, SerialLinesBlankToFillInOrTheRecordsQuantities) {
  line_of_item(21, "DRILL-18V", 5);
  set_line(3, OE_LINE_SERIALIZED, "Y");
  const double two = 2, none = 0, half = 0.5;
  set_line(4, OE_LINE_QTY_BACKORDERED, &two);
  set_line(4, OE_LINE_QTY_PICKED, &none);
  set_field(OE_MODULE, OE_FILE_LINE_SERIALS, 1, OE_SER_PICK_QTY.number, &half);
  const std::string out = run({.order_from = "1002", .order_to = "1003"});
  const std::string blank = "Serial _____________________ Qty ________";
  std::size_t at = out.find("DRILL-18V");
  ASSERT_NE(at, std::string::npos) << out;
  for (int i = 0; i < 3; ++i) {
    at = out.find(blank, at + 1);
    ASSERT_NE(at, std::string::npos) << i;
  }
  const std::size_t next_line = out.find('\n', at) + 1;
  EXPECT_EQ(out.substr(next_line, 80), std::string(80, ' ')) << "the blank line";
  EXPECT_EQ(out.find(blank, at + 1), std::string::npos) << "a fourth line";
  EXPECT_NE(out.find("Serial LT14-0011             Qty    0.50"), std::string::npos) << out;
  EXPECT_NE(out.find("Serial LT14-0012             Qty    1.00"), std::string::npos);
}

// KIT-OFFICE (2 on line 3, no stock of its own): KIT-DESK (DESK-OAK,
// LAMP-DESK, STAPLER), CHAIR-OFF, FILE-CAB and 2 PAPER-A4, which here has a
// component of its own (STAPLER) without being a kit. The kit lists itself
// into its kits; 'C' lists again, also into PAPER-A4; 'I' the immediate
// components; 'R' the lowest level.
TEST_F(PickingList, ComponentListingsOfATwoLevelKit) {
  line_of_item(27, "KIT-OFFICE", 2);
  const std::int32_t stapler_only = 3;
  set_item(15, IN_ITEM_FIRST_COMPONENT, &stapler_only);
  const std::vector<std::string> kit = {"KIT-DESK 2.00", "DESK-OAK 2.00",  "LAMP-DESK 2.00",
                                        "STAPLER 2.00",  "CHAIR-OFF 2.00", "FILE-CAB 2.00",
                                        "PAPER-A4 4.00"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> v = kit;
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  struct Case {
    const char* listing;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", kit},
      {"C", with({"KIT-DESK 2.00", "DESK-OAK 2.00", "LAMP-DESK 2.00", "STAPLER 2.00",
                  "CHAIR-OFF 2.00", "FILE-CAB 2.00", "PAPER-A4 4.00", "STAPLER 4.00"})},
      {"I", with({"KIT-DESK 2.00", "CHAIR-OFF 2.00", "FILE-CAB 2.00", "PAPER-A4 4.00"})},
      {"R", with({"DESK-OAK 2.00", "LAMP-DESK 2.00", "STAPLER 2.00", "CHAIR-OFF 2.00",
                  "FILE-CAB 2.00", "STAPLER 4.00"})},
  };
  for (const Case& c : cases) {
    const std::string out =
        run({.order_from = "1002", .order_to = "1002", .no_stock = "Y", .components = c.listing});
    EXPECT_EQ(component_lines(out), c.lines) << "'" << c.listing << "'\n" << out;
  }
  EXPECT_EQ(run({.order_from = "1002", .order_to = "1002"}).find("KIT-OFFICE"), std::string::npos)
      << "an item without stock is left out unless asked for";
}

// STAPLER made a kit of KIT-DESK's own components (itself among them): the
// walk reports it once it meets it again on its path and goes on.
TEST_F(PickingList, AKitThatContainsItselfIsReportedAndTheListGoesOn) {
  line_of_item(26, "KIT-DESK", 1);
  const std::int32_t desk_components = 1;
  set_item(17, IN_ITEM_FIRST_COMPONENT, &desk_components);
  set_item(17, IN_ITEM_IS_KIT, "Y");
  const std::string out = run({.no_stock = "Y"});
  EXPECT_NE(con_.output().find("Kit Contains Itself Or Is Nested Too Deep"), std::string::npos);
  EXPECT_NE(con_.output().find("STAPLER"), std::string::npos);
  EXPECT_EQ(component_lines(out),
            (std::vector<std::string>{"DESK-OAK 1.00", "LAMP-DESK 1.00", "STAPLER 1.00",
                                      "DESK-OAK 1.00", "LAMP-DESK 1.00"}))
      << out;
  EXPECT_NE(out.find("Order     1006"), std::string::npos) << "the orders after it";
}

// TAPE-BLUE is kept by the case of 24: line 3 made 2 of it beside 1006's 4.
// In the unit class the item's heading and total are 144, its order lines
// 96 and 48; an item of one order line (WIDGET-SALE, here on 1004's second
// line) gets no total when the order lines are listed.
TEST_F(PickingList, ItemsTotalsThroughTheUnitClassAndOneLineItemsWithoutTotal) {
  line_of_item(8, "TAPE-BLUE", 2);
  std::string out = run({.order_lines = "Y", .units = "Y"}, true);
  const std::size_t tape = out.find("TAPE-BLUE             TAPE-BLUE                1  W1-08");
  ASSERT_NE(tape, std::string::npos) << out;
  EXPECT_EQ(out.substr(tape + 60, 20), "   480.00   144.00  ");
  const std::string listed = out.substr(tape, 4 * 82);
  EXPECT_NE(listed.find("1002  100006   FIRST STREET CAFE                                48.00"),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find("1006  100010   JUNCTION PRINTING                                96.00"),
            std::string::npos);
  EXPECT_NE(
      listed.find("Total TAPE-BLUE                                                    144.00"),
      std::string::npos);
  EXPECT_NE(out.find("Total BRUSH-2"), std::string::npos);
  const double one = 1;
  const std::int32_t sale = 29;
  set_line(7, OE_LINE_ITEM_REC, &sale);
  set_line(7, OE_LINE_ITEM_NUMBER, "WIDGET-SALE");
  set_line(7, OE_LINE_QTY_BACKORDERED, &one);
  out = run({.order_lines = "Y"}, true);
  ASSERT_NE(out.find("WIDGET-SALE"), std::string::npos) << out;
  EXPECT_EQ(out.find("Total WIDGET-SALE"), std::string::npos) << out;
  out = run({}, true);
  EXPECT_NE(out.find("Total WIDGET-SALE"), std::string::npos) << out;
}

// 1001's widgets and 1002's paint moved to warehouse 2 (bins W2-01, W2-05):
// the list sorted by bin prints warehouse 1's bins in order, then warehouse
// 2 on a page of its own.
TEST_F(PickingList, SortedByBinOverTwoWarehousesMatchesItsGoldenText) {
  const std::int16_t two = 2;
  set_line(1, OE_LINE_WAREHOUSE, &two);
  set_line(3, OE_LINE_WAREHOUSE, &two);
  ASSERT_NE(select_sorted({.by_bin = "Y"}).find("SORT"), std::string::npos);
  ASSERT_TRUE(exists(work_file()));
  const std::string out = sort_and_print();
  EXPECT_EQ(out, golden("print_picking_by_bin.txt", out));
  EXPECT_FALSE(exists(work_file()));
  const std::vector<const char*> order = {"W1-01", "W1-07", "W1-08", "W2-01", "W2-05"};
  std::size_t at = 0;
  for (const char* bin : order) {
    const std::size_t found = out.find(bin);
    EXPECT_GT(found, at) << bin;
    at = found;
  }
}

// Between the selection and the print: 1006's line deleted, 1002's line
// freed, 1001's widget line moved to order 1004; each is passed over.
TEST_F(PickingList, LinesChangedSinceTheSelectionArePassedOver) {
  ASSERT_NE(select_sorted({}).find("SORT"), std::string::npos);
  const std::int32_t deleted = ITEM_REC_DELETED_LINE, order_1004 = 4;
  set_line(9, OE_LINE_ITEM_REC, &deleted);
  set_line(1, OE_LINE_ORDER_REC, &order_1004);
  {
    int slot = -1;
    FileListEntry list[] = {{-OE_FILE_ORDER_LINES, DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(OE_MODULE, "01", list), RC_OK);
    std::int32_t n = 3;
    ASSERT_EQ(rec_op(2, &n, slot, 'G'), RC_OK);
    ASSERT_EQ(rec_op(2, &n, slot, 'D'), RC_OK);
    rec_close_all();
  }
  const std::string out = sort_and_print();
  EXPECT_EQ(out.find("TAPE-BLUE"), std::string::npos) << out;
  EXPECT_EQ(out.find("PAINT-WHT"), std::string::npos) << out;
  EXPECT_EQ(out.find("    10.00"), std::string::npos) << "1001's widgets\n" << out;
  EXPECT_NE(out.find("Order     1001"), std::string::npos) << "its brushes still print";
  EXPECT_NE(out.find("Order     1007"), std::string::npos);
}

// The Items list sorted by bin, 1001's widgets moved to warehouse 2: each
// bin (and each warehouse) starts a page with its item and order lines, a
// total only under an item of more than one line.
TEST_F(PickingList, SortedItemsByBinGroupTheLinesOfEachItemAndWarehouse) {
  const std::int16_t two = 2;
  set_line(1, OE_LINE_WAREHOUSE, &two);
  ASSERT_NE(select_sorted({.by_bin = "Y", .order_lines = "Y"}, true).find("SORT"),
            std::string::npos);
  const std::string out = sort_and_print();
  std::vector<std::string> shown;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("PICKING LIST BY ITEM", 0) == 0) shown.push_back("page");
    if (l.size() > 70 && l[0] != ' ' && l.compare(0, 4, "Item") != 0 && l[0] != '-' &&
        l.rfind("PICKING", 0) != 0)
      shown.push_back(l.substr(0, l.find(' ')) + " " + l.substr(50, 6));
    if (l.rfind("     Total ", 0) == 0)
      shown.push_back("total " + l.substr(11, l.find(' ', 11) - 11));
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{"page", "LAMP-DESK A13   ", "page", "WIDGET-100 W1-01 ",
                                      "total WIDGET-100", "page", "PAINT-WHT W1-05 ", "page",
                                      "PAINT-BLK W1-06 ", "page", "BRUSH-2 W1-07 ",
                                      "total BRUSH-2", "page", "TAPE-BLUE W1-08 ", "page",
                                      "WIDGET-100 W2-01 "}))
      << out;
}

// Without inventory (control 57 "00") every line qualifies whatever its
// stock, and prints without stock, bin or components.
TEST_F(PickingList, WithoutInventoryLinesPrintWithoutStockBinsOrComponents) {
  line_of_item(27, "KIT-OFFICE", 2);
  {
    int slot = -1;
    FileListEntry list[] = {{-OE_FILE_ORDER_LINES, DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(OE_MODULE, "01", list), RC_OK);
    std::int32_t zero = 0;
    ASSERT_EQ(rec_op(1, &zero, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(1, OE_CTL_IN_COMPANY.number, "00", slot), RC_OK);
    ASSERT_EQ(rec_op(1, &zero, slot, 'P'), RC_OK);
    rec_close_all();
  }
  // Without inventory the component group is not offered.
  con_.type("O\r1\r1002\r1002\r" + std::string(12 + 2 + 2, '\r') + "\r\r\rF\r" + out_file() +
            "\r!!Q\r");
  (void)run_program(KXOE03);
  const std::string out = slurp(out_file());
  const std::size_t at = out.find("KIT-OFFICE            KIT-OFFICE");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.substr(at + 44, 36), "   1                          2.00  ") << out;
  EXPECT_TRUE(component_lines(out).empty()) << out;
}

// Up on group 4's first field goes back to the layout list; up at the
// destination goes back to the unit-class answer, the last step.
TEST_F(PickingList, TheSelectionGoesBackOneStep) {
  const std::string up = "\x1b[A";
  const std::string keys = Answers{.order_from = "1006", .order_to = "1006"}.keys(false);
  con_.type("O\r1\r" + up + "1\r" + keys + up + "\rF\r" + out_file() + "\r!!Q\r");
  (void)run_program(KXOE03);
  const std::string out = slurp(out_file());
  EXPECT_NE(out.find("Order     1006"), std::string::npos) << out;
  EXPECT_EQ(out.find("Order     1001"), std::string::npos) << out;
}

}  // namespace
