// Drop Ship P.O.'s (KXOE52): the work file's records, header and sort
// request against bytes written by hand; the selection's rules as a table;
// and the program run in the test process on the kit's demo company, with
// SORT00 between its two runs: the start-up's handling of a stale work file,
// nothing selected, grouping into purchase orders, the ship-to addresses,
// the purchase-order numbers (also from two stations at once), costs and
// units, the capacity check, the account prompt, and order lines that
// change or that another station creates from meanwhile.
//
// The fixture's drop-ship order is demo order 1001 (customer 100001, its
// own ship-to 0) made a drop shipment: line 1 WIDGET-100 (item 1; its
// vendor record of V00001 costs 2.00 in class 1) and line 2 BRUSH-2 (item
// 7, no vendor record: item 103 = 2.00), both of V00001, 10 and 4 to ship;
// the demo's drop-ship order 1010 is made an ordinary one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/date.h"
#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "lib/wk.h"
#include "oe/drop_ship_pos.h"
#include "oe/oe_access.h"
#include "oe/oe_linked.h"
#include "oe/oe_programs.h"
#include "oe/oe_records.h"
#include "oe/oe_round.h"
#include "oe/oe_unit.h"
#include "platform/os_calls.h"
#include "platform/os_clock.h"
#include "sort/sort.h"
#include "sort/sort_request.h"
#include "tests/support/demo_numbers.h"
#include "tests/support/dialog_console.h"
#include "tests/support/harness.h"
#include "tests/support/program_run.h"
#include "tests/support/station.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// ---- the work file's bytes ----

TEST(DropShipWorkFile, RecordHeaderAndSortRequestAreTheBytesOfTheLayout) {
  DropShipWorkRecord r;
  std::strcpy(r.vendor, "V00002");
  std::strcpy(r.customer, "100001");
  r.ship_to = 2;
  r.item = 0x0102030A;
  r.line = 0x00000104;
  std::uint8_t out[OE52_RECORD_SIZE];
  std::memset(out, 0xAA, sizeof out);
  oe52_encode_record(r, out);
  const std::string want("V00002100001\x02\0\0\0\x01\x02\x03\x0A\0\0\x01\x04", 24);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 24), want);
  DropShipWorkRecord back;
  oe52_decode_record(reinterpret_cast<const std::uint8_t*>(want.data()), &back);
  EXPECT_STREQ(back.vendor, "V00002");
  EXPECT_STREQ(back.customer, "100001");
  EXPECT_EQ(back.ship_to, 2);
  EXPECT_EQ(back.item, 0x0102030A);
  EXPECT_EQ(back.line, 0x104);
  // A short vendor number is blank-padded, so it sorts as the field holds it.
  std::strcpy(r.vendor, "V1");
  oe52_encode_record(r, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "V1    ");

  DropShipWorkHeader h;
  h.count = 0x00030201;
  std::uint8_t hb[OE52_HEADER_SIZE];
  oe52_encode_header(h, hb);
  const std::uint8_t hwant[OE52_HEADER_SIZE] = {1, 2, 3, 0, 52, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(hb, hb + 6), std::vector<std::uint8_t>(hwant, hwant + 6));
  DropShipWorkHeader hback;
  oe52_decode_header(hwant, &hback);
  EXPECT_EQ(hback.count, 0x00030201);
  EXPECT_EQ(hback.program, 52);
}

// ---- the program on the demo company ----

class DropShip : public ::testing::Test {
 protected:
  void SetUp() override {
    os_clock_fix(OsClockTime{2004, 5, 10, 8, 30, 0});
    // The demo's own drop-ship order is taken out: the fixture's is the only one.
    set_header(demo::kDropShipOrderRecord, OE_HDR_DROP_SHIP, "N");
    set_header(1, OE_HDR_DROP_SHIP, "Y");
    make_drop_ship(1, "V00001", 0);
    make_drop_ship(2, "V00001", 0);
  }
  void TearDown() override {
    os_clock_unfix();
    lock_release_all();
    rec_close_all();
  }

  static int open(const char* module, int file) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(module, "01", list), RC_OK) << module << file;
    return slot;
  }
  void set_field(const char* module, int file, std::int32_t record, FieldRef f, const void* value) {
    const int slot = open(module, file);
    std::int32_t n = record;
    ASSERT_EQ(rec_op(f.group, &n, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(f.group, f.number, value, slot), RC_OK);
    ASSERT_EQ(rec_op(f.group, &n, slot, 'P'), RC_OK);
    rec_close_all();
  }
  void set_line(std::int32_t line, FieldRef f, const void* value) {
    set_field(OE_MODULE, OE_FILE_ORDER_LINES, line, f, value);
  }
  void set_header(std::int32_t order, FieldRef f, const void* value) {
    set_field(OE_MODULE, OE_FILE_ORDER_HEADERS, order, f, value);
  }
  void make_drop_ship(std::int32_t line, const char* vendor, std::uint8_t ship_to) {
    set_line(line, OE_LINE_DROP_SHIP, "Y");
    set_line(line, OE_LINE_VENDOR, vendor);
    set_line(line, OE_LINE_DROP_SHIP_TO, &ship_to);
  }
  template <typename T>
  T get(const char* module, int file, std::int32_t record, FieldRef f) {
    const int slot = open(module, file);
    std::int32_t n = record;
    T v{};
    EXPECT_EQ(rec_op(f.group, &n, slot, 'G'), RC_OK) << module << file << " " << record;
    EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot), RC_OK);
    rec_close_all();
    return v;
  }
  std::string text(const char* module, int file, std::int32_t record, FieldRef f) {
    const int slot = open(module, file);
    std::int32_t n = record;
    char v[256] = {};
    EXPECT_EQ(rec_op(f.group, &n, slot, 'G'), RC_OK) << module << file << " " << record;
    EXPECT_EQ(dd_get_field(f.group, f.number, v, slot), RC_OK);
    rec_close_all();
    std::string s(v);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  char drop(std::int32_t line) {
    return text(OE_MODULE, OE_FILE_ORDER_LINES, line, OE_LINE_DROP_SHIP)[0];
  }
  // The records in use of a file.
  std::vector<std::int32_t> in_use(const char* module, int file) {
    const int slot = open(module, file);
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, slot), RC_OK);
    std::vector<std::int32_t> v;
    for (std::int32_t r = 1; r <= h.capacity; ++r)
      if (rec_is_free(r, slot) == RC_IN_USE) v.push_back(r);
    rec_close_all();
    return v;
  }
  std::vector<std::uint8_t> file_bytes(const std::string& name) {
    const std::string s = slurp(demo_.user() + name);
    return {s.begin(), s.end()};
  }

  std::string work_file() {
    std::memcpy(ses_module_code, "KXOE", 5);
    std::memcpy(ses_company, "01", 3);
    char name[256] = {};
    EXPECT_EQ(wk_name(name), RC_OK);
    return name;
  }
  std::string request_file() const { return demo_.user() + "WORK00.DAT"; }

  // This process as one station of the routines, without screens.
  void open_routines() {
    rec_close_all();
    for (LockEntry*& p : lock_table) p = nullptr;
    std::memcpy(ses_module_code, "KXOE", 5);
    std::memcpy(ses_company, "01", 3);
    oe52 = Oe52State{};
    oe52_open_files();
    oe52_set_defaults();
    oe52.set.today = 38117;
  }
  static void read_into(int slot, std::int32_t record) {
    std::int32_t n = record;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK);
  }

  // "Create" with the ranges (typed texts, RTN for the rest) and Y: the
  // request the run left.
  std::string select(const std::string& ranges = "", const std::string& after = "") {
    std::string keys = "C\r" + ranges;
    const int typed = static_cast<int>(std::count(ranges.begin(), ranges.end(), '\r'));
    keys += std::string(static_cast<std::size_t>(18 - typed), '\r') + "Y\r" + after;
    con_.type(keys);
    return run_program(KXOE52);
  }
  // SORT00, then the program again creating from the sorted file; `keys`
  // what the creating run is asked, then Quit.
  std::string sort_and_create(const std::string& keys = "") {
    EXPECT_NE(run_program(SORT00).find("KXOE5202.OVR"), std::string::npos);
    con_.type(keys + "Q\r");
    return run_program(KXOE52);
  }
  // The work records the selection wrote (the file left for SORT00).
  std::vector<DropShipWorkRecord> work_records() {
    const std::string b = slurp(work_file());
    std::vector<DropShipWorkRecord> v;
    if (b.size() < OE52_HEADER_SIZE) return v;
    DropShipWorkHeader h;
    oe52_decode_header(reinterpret_cast<const std::uint8_t*>(b.data()), &h);
    for (std::int32_t n = 1; n <= h.count; ++n) {
      if (b.size() < static_cast<std::size_t>((n + 1) * OE52_RECORD_SIZE)) break;
      DropShipWorkRecord r;
      oe52_decode_record(reinterpret_cast<const std::uint8_t*>(b.data()) + n * OE52_RECORD_SIZE,
                         &r);
      v.push_back(r);
    }
    return v;
  }
  std::vector<std::int32_t> work_lines() {
    std::vector<std::int32_t> v;
    for (const auto& r : work_records()) v.push_back(r.line);
    return v;
  }

  DemoData demo_;
  DialogConsole con_;
};

TEST_F(DropShip, AStaleWorkFileIsDeletedWithoutAMessage) {
  const std::string name = work_file();
  for (const std::string& content :
       {std::string("\x01\0\0\0\x03\0", 6) + std::string(24, 'x'), std::string("\x01\0", 2)}) {
    std::ofstream(name, std::ios::binary) << content;
    con_.clear_output();
    con_.type("Q\r");
    (void)run_program(KXOE52);
    EXPECT_FALSE(exists(name)) << content.size();
    EXPECT_EQ(con_.output().find("WK.DAT"), std::string::npos) << "no message";
    EXPECT_NE(con_.output().find("Select- Quit,Create:"), std::string::npos);
  }
  EXPECT_TRUE(in_use(PO_MODULE, PO_FILE_PO_HEADERS).empty());
}

TEST_F(DropShip, ASelectionWithoutAQualifyingLineLeavesNoWorkFileAndNoSort) {
  const std::string request = select("1002\r");
  EXPECT_EQ(request.find("SORT"), std::string::npos) << request;
  EXPECT_FALSE(exists(work_file()));
  EXPECT_FALSE(exists(request_file()));
}

TEST_F(DropShip, TheSelectionWritesItsLinesAndHandsThemToTheSort) {
  const std::string request = select();
  EXPECT_NE(request.find("SORT0002.OVR"), std::string::npos) << request;
  EXPECT_EQ(work_lines(), (std::vector<std::int32_t>{1, 2}));
  const auto recs = work_records();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_STREQ(recs[0].vendor, "V00001");
  EXPECT_STREQ(recs[0].customer, "100001");
  EXPECT_EQ(recs[0].item, 1);
  EXPECT_EQ(recs[1].item, 7);
  // The sort request, byte by byte.
  const std::string req = slurp(request_file());
  ASSERT_EQ(req.size(), static_cast<std::size_t>(SORT_REQUEST_SIZE));
  std::string want(SORT_REQUEST_SIZE, '\0');
  const std::string path = work_file();
  want.replace(0, path.size(), path);
  want.replace(70, 7, "PKXOE52");
  const char numbers[] = {1, 0, 0, 0, 3, 0, 0, 0, 24, 0, 24, 0, 0, 0};
  want.replace(140, sizeof numbers, numbers, sizeof numbers);
  EXPECT_EQ(req, want);
}

// The second work record's write fails (disk full): the code is reported
// naming the work file, which is deleted, and no sort is asked for.
TEST_F(DropShip, AFailedWorkFileWriteIsReportedAndLeavesNoFile) {
  const std::string keys = "C\r" + std::string(18, '\r') + "Y\r";
  con_.type(keys);
  const std::string request = run_program(KXOE52, [&](std::size_t n) {
    if (n == keys.size() - 1) os_fault_arm(OsCall::Pwrite, 3, OS_ENOSPC);
  });
  EXPECT_GE(os_fault_fired(), 1);
  os_fault_clear();
  EXPECT_EQ(request.find("SORT"), std::string::npos) << request;
  EXPECT_FALSE(exists(work_file()));
  EXPECT_FALSE(exists(request_file()));
  EXPECT_NE(con_.output().find("Disk Full Writing KXOE00WK.DAT"), std::string::npos);
}

// One purchase order of two lines: vendor V00001, customer 100001, ship-to
// the order's own; the lines' costs 2.00 x 10 and 2.00 x 4.
TEST_F(DropShip, TwoLinesOfOneVendorCustomerAndShipToMakeOnePurchaseOrder) {
  (void)select();
  (void)sort_and_create();
  const std::int32_t today = date_to_day(ses_work_date_text);
  EXPECT_FALSE(exists(work_file()));
  EXPECT_FALSE(exists(request_file()));
  ASSERT_EQ(in_use(PO_MODULE, PO_FILE_PO_HEADERS), (std::vector<std::int32_t>{1}));
  ASSERT_EQ(in_use(PO_MODULE, PO_FILE_PO_LINES), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(in_use(PO_MODULE, PO_FILE_PO_EXTRA), (std::vector<std::int32_t>{1, 2}));
  const char* po = PO_MODULE;
  EXPECT_EQ(text(po, 3, 1, PO_HDR_NUMBER), "    5001");
  EXPECT_EQ(text(po, 3, 1, PO_HDR_VENDOR), "V00001");
  EXPECT_EQ(text(po, 3, 1, FieldRef{2, 6}), "GLOBAL WIDGET MFG");
  EXPECT_EQ(text(po, 3, 1, PO_HDR_TERMS), "NET 30");
  EXPECT_EQ(text(po, 3, 1, PO_HDR_SHIP_NAME), "ACME HARDWARE");
  EXPECT_EQ(text(po, 3, 1, PO_HDR_SHIP_PHONE), "555-1001");
  EXPECT_EQ(text(po, 3, 1, PO_HDR_ORDER_NUMBER), "    1001");
  EXPECT_EQ(text(po, 3, 1, PO_HDR_SHIP_VIA), "GROUND");
  EXPECT_EQ(text(po, 3, 1, PO_HDR_FOB), "ORIGIN");
  EXPECT_EQ(text(po, 3, 1, PO_HDR_FLAG51), "N");
  EXPECT_EQ(get<std::int32_t>(po, 3, 1, PO_HDR_DATE), today);
  EXPECT_EQ(get<std::int16_t>(po, 3, 1, PO_HDR_WAREHOUSE), 1);
  EXPECT_DOUBLE_EQ(get<double>(po, 3, 1, PO_HDR_TOTAL), 28.0);
  EXPECT_EQ(get<std::int32_t>(po, 3, 1, PO_HDR_FIRST_LINE), 1);
  EXPECT_EQ(get<std::int32_t>(po, 3, 1, PO_HDR_LAST_LINE), 2);
  EXPECT_EQ(get<std::int32_t>(po, 4, 1, PO_LINE_NEXT), 2);
  EXPECT_EQ(get<std::int32_t>(po, 4, 2, PO_LINE_PREV), 1);
  EXPECT_EQ(get<std::int32_t>(po, 4, 1, PO_LINE_PREV), 0);
  EXPECT_EQ(get<std::int32_t>(po, 4, 2, PO_LINE_NEXT), 0);
  EXPECT_EQ(get<std::int32_t>(po, 4, 2, PO_LINE_HEADER), 1);
  EXPECT_EQ(text(po, 4, 1, PO_LINE_ITEM_NUMBER), "WIDGET-100");
  EXPECT_EQ(text(po, 4, 2, PO_LINE_ITEM_NUMBER), "BRUSH-2");
  EXPECT_EQ(text(po, 4, 2, PO_LINE_ITEM_CODE2), "BRUS-7");
  EXPECT_EQ(get<std::int32_t>(po, 4, 2, PO_LINE_ITEM_REC), 7);
  EXPECT_DOUBLE_EQ(get<double>(po, 4, 1, PO_LINE_QTY), 10.0);
  EXPECT_DOUBLE_EQ(get<double>(po, 4, 2, PO_LINE_QTY), 4.0);
  EXPECT_DOUBLE_EQ(get<double>(po, 4, 2, PO_LINE_UNIT_COST), 2.0);
  EXPECT_EQ(get<std::int16_t>(po, 4, 1, PO_LINE_ACCOUNT), 1);
  EXPECT_EQ(text(po, 5, 2, PO_HIST_KIND), "O");
  EXPECT_EQ(text(po, 5, 2, PO_HDR_NUMBER), "    5001");
  EXPECT_EQ(text(po, 5, 2, PO_LINE_ITEM_NUMBER), "BRUSH-2");
  EXPECT_DOUBLE_EQ(get<double>(po, 5, 2, PO_HIST_QTY), 4.0);
  EXPECT_EQ(get<std::int32_t>(po, 5, 2, PO_HIST_DATE), today);
  EXPECT_EQ(text(po, 3, 0, PO_CTL_NEXT_PO_NUMBER), "    5002");
  EXPECT_DOUBLE_EQ(get<double>(po, 1, 1, PO_VEND_PURCHASES), 28.0);
  EXPECT_DOUBLE_EQ(get<double>(po, 1, 1, PO_VEND_PURCHASES_ACCUM), 28.0);
  EXPECT_EQ(get<std::int32_t>(po, 1, 1, PO_VEND_LAST_PURCHASE), today);
  EXPECT_GT(today, 0);
  EXPECT_DOUBLE_EQ(get<double>(po, 6, 1, PO_ACCT_PURCHASES), 28.0);
  EXPECT_DOUBLE_EQ(get<double>(po, 6, 1, PO_ACCT_PURCHASES_ACCUM), 28.0);
  EXPECT_DOUBLE_EQ(get<double>(IN_MODULE, 1, 1, IN_ITEM_QTY_ON_ORDER), 10.0);
  EXPECT_DOUBLE_EQ(get<double>(IN_MODULE, 1, 7, IN_ITEM_QTY_ON_ORDER), 4.0);
  EXPECT_EQ(drop(1), 'C');
  EXPECT_EQ(drop(2), 'C');
  std::string check;
  EXPECT_EQ(demo_.check(&check), 0) << check;
}

// Each case changes one thing of order 1001 or its line 1 (in the buffers,
// nothing written) or one bound, and says whether the order and the line
// qualify. Bounds are inclusive, texts compare as bytes, dates as days.
TEST_F(DropShip, WhichOrdersAndLinesQualify) {
  open_routines();
  const int h = oe_slot[OE_FILE_ORDER_HEADERS], l = oe_slot[OE_FILE_ORDER_LINES];
  using Change = std::function<void(Oe52Selection&)>;
  auto line_text = [&](FieldRef f, const char* v) {
    return [=](Oe52Selection&) { ASSERT_EQ(dd_put_field(f.group, f.number, v, l), RC_OK); };
  };
  auto line_long = [&](FieldRef f, std::int32_t v) {
    return [=](Oe52Selection&) { ASSERT_EQ(dd_put_field(f.group, f.number, &v, l), RC_OK); };
  };
  struct Case {
    const char* what;
    Change change;
    bool order;
    Oe52Line line;
  };
  const Case cases[] = {
      {"as it is", [](Oe52Selection&) {}, true, Oe52Line::Taken},
      {"order not drop ship",
       [&](Oe52Selection&) { ASSERT_EQ(dd_put_field(2, OE_HDR_DROP_SHIP.number, "N", h), 0); },
       false, Oe52Line::Taken},
      {"text line", line_long(OE_LINE_ITEM_REC, 0), true, Oe52Line::PassedOver},
      {"non-inventory line", line_long(OE_LINE_ITEM_REC, -1), true, Oe52Line::PassedOver},
      {"line not drop ship", line_text(OE_LINE_DROP_SHIP, "N"), true, Oe52Line::PassedOver},
      {"line ordered already", line_text(OE_LINE_DROP_SHIP, "C"), true, Oe52Line::PassedOver},
      {"blank vendor", line_text(OE_LINE_VENDOR, ""), true, Oe52Line::PassedOver},
      {"vendor not on file", line_text(OE_LINE_VENDOR, "V09999"), true, Oe52Line::UnknownVendor},
      {"order from = its number", [](Oe52Selection& s) { std::strcpy(s.order_from, "    1001"); },
       true, Oe52Line::Taken},
      {"order to below it", [](Oe52Selection& s) { std::strcpy(s.order_to, "    1000"); }, false,
       Oe52Line::Taken},
      {"customer to = its number", [](Oe52Selection& s) { std::strcpy(s.customer_to, "100001"); },
       true, Oe52Line::Taken},
      {"customer from above it", [](Oe52Selection& s) { std::strcpy(s.customer_from, "100002"); },
       false, Oe52Line::Taken},
      {"name to lower case: above upper case",
       [](Oe52Selection& s) { std::strcpy(s.name_to, "acme                          "); }, true,
       Oe52Line::Taken},
      {"name to one byte below",
       [](Oe52Selection& s) { std::strcpy(s.name_to, "ACME HARDWARD                 "); }, false,
       Oe52Line::Taken},
      {"order date from = its day", [](Oe52Selection& s) { s.date_from = 38117; }, true,
       Oe52Line::Taken},
      {"order date from the next day", [](Oe52Selection& s) { s.date_from = 38118; }, false,
       Oe52Line::Taken},
      {"ship date to = its day", [](Oe52Selection& s) { s.ship_to = 38120; }, true,
       Oe52Line::Taken},
      {"ship date to the day before", [](Oe52Selection& s) { s.ship_to = 38119; }, false,
       Oe52Line::Taken},
      {"vendor from = it", [](Oe52Selection& s) { std::strcpy(s.vendor_from, "V00001"); }, true,
       Oe52Line::Taken},
      {"vendor to below it", [](Oe52Selection& s) { std::strcpy(s.vendor_to, "V00000"); }, true,
       Oe52Line::PassedOver},
      {"line date to = its day", [](Oe52Selection& s) { s.line_to = 38117; }, true,
       Oe52Line::Taken},
      {"line date from the next day", [](Oe52Selection& s) { s.line_from = 38118; }, true,
       Oe52Line::PassedOver},
      {"item from = it",
       [](Oe52Selection& s) { std::strcpy(s.item_from, "WIDGET-100           "); }, true,
       Oe52Line::Taken},
      {"item from just above it",
       [](Oe52Selection& s) { std::strcpy(s.item_from, "WIDGET-100!          "); }, true,
       Oe52Line::PassedOver},
      {"second code to = it", [](Oe52Selection& s) { std::strcpy(s.code_to, "WIDG-1         "); },
       true, Oe52Line::Taken},
      {"second code to below it",
       [](Oe52Selection& s) { std::strcpy(s.code_to, "WIDG-0         "); }, true,
       Oe52Line::PassedOver},
  };
  for (const Case& c : cases) {
    oe52_set_defaults();
    read_into(h, 1);
    read_into(l, 1);
    c.change(oe52.sel);
    EXPECT_EQ(oe52_order_qualifies(), c.order) << c.what;
    EXPECT_EQ(oe52_line_qualifies(), c.line) << c.what;
  }
}

// A vendor not on file is listed in group 3 and its line stays 'Y'; the
// other line is ordered.
TEST_F(DropShip, AnUnknownVendorIsListedAndItsLineStaysPending) {
  set_line(2, OE_LINE_VENDOR, "V09999");
  con_.clear_output();
  (void)select("", "\r");  // RTN to "Please Enter RTN To Continue:"
  EXPECT_NE(con_.output().find("V09999"), std::string::npos);
  EXPECT_NE(con_.output().find("Please Enter RTN To Continue:"), std::string::npos);
  EXPECT_EQ(work_lines(), (std::vector<std::int32_t>{1}));
  (void)sort_and_create();
  EXPECT_EQ(in_use(PO_MODULE, PO_FILE_PO_LINES), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(drop(1), 'C');
  EXPECT_EQ(drop(2), 'Y');
}

// Group 3's 54 positions: the 55th vendor goes unlisted, its line passed
// over all the same.
TEST_F(DropShip, AtMostFiftyFourVendorsAreListed) {
  open_routines();
  for (int i = 0; i < 60; ++i) {
    char v[8];
    std::snprintf(v, sizeof v, "X%05d", i);
    oe52_list_unknown(v);
    oe52_list_unknown(v);  // a vendor is listed once
  }
  EXPECT_EQ(oe52.unknown_count, OE52_UNKNOWN_ROWS);
  EXPECT_STREQ(oe52.unknown[53], "X00053");
}

// Line 2 ships to ship-to 1 of the customer: a second purchase order, which
// takes that ship-to's address.
TEST_F(DropShip, TwoShipTosMakeTwoPurchaseOrders) {
  make_drop_ship(2, "V00001", 1);
  (void)select();
  (void)sort_and_create();
  ASSERT_EQ(in_use(PO_MODULE, PO_FILE_PO_HEADERS), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(get<std::int32_t>(PO_MODULE, 3, 1, PO_HDR_FIRST_LINE), 1);
  EXPECT_EQ(get<std::int32_t>(PO_MODULE, 3, 1, PO_HDR_LAST_LINE), 1);
  EXPECT_EQ(get<std::int32_t>(PO_MODULE, 3, 2, PO_HDR_FIRST_LINE), 2);
  EXPECT_EQ(get<std::int32_t>(PO_MODULE, 4, 2, PO_LINE_HEADER), 2);
  EXPECT_DOUBLE_EQ(get<double>(PO_MODULE, 3, 1, PO_HDR_TOTAL), 20.0);
  EXPECT_DOUBLE_EQ(get<double>(PO_MODULE, 3, 2, PO_HDR_TOTAL), 8.0);
  EXPECT_EQ(text(PO_MODULE, 3, 2, PO_HDR_NUMBER), "    5002");
  EXPECT_EQ(text(PO_MODULE, 3, 0, PO_CTL_NEXT_PO_NUMBER), "    5003");
  EXPECT_EQ(text(PO_MODULE, 3, 2, PO_HDR_SHIP_NAME), "ACME HARDWARE WAREHOUSE");
  EXPECT_EQ(text(PO_MODULE, 3, 2, FieldRef{2, 32}), "80226");
}

// The ship-to address of a purchase order by the line's ship-to number:
// each case orders line 1 alone once more (a new purchase order).
TEST_F(DropShip, TheShipToAddressByTheLinesShipToNumber) {
  set_line(2, OE_LINE_DROP_SHIP, "N");
  struct Case {
    const char* what;
    std::uint8_t order_ship_to, line_ship_to;
    const char* name;
    const char* zip;
    const char* phone;
  };
  const Case cases[] = {
      {"none", 0, 0, "ACME HARDWARE", "62701", "555-1001"},
      {"the order's own", 2, 2, "ACME HARDWARE", "62701", "555-1001"},
      {"another found", 0, 2, "ACME HARDWARE DOWNTOWN", "29601", ""},
      {"another not found", 0, 9, "ACME HARDWARE", "62701", "555-1001"},
  };
  std::int32_t po = 0;
  for (const Case& c : cases) {
    set_header(1, OE_HDR_SHIP_TO_NUMBER, &c.order_ship_to);
    make_drop_ship(1, "V00001", c.line_ship_to);
    (void)select();
    (void)sort_and_create();
    ++po;
    ASSERT_EQ(in_use(PO_MODULE, PO_FILE_PO_HEADERS).size(), static_cast<std::size_t>(po)) << c.what;
    EXPECT_EQ(text(PO_MODULE, 3, po, PO_HDR_SHIP_NAME), c.name) << c.what;
    EXPECT_EQ(text(PO_MODULE, 3, po, FieldRef{2, 32}), c.zip) << c.what;
    EXPECT_EQ(text(PO_MODULE, 3, po, PO_HDR_SHIP_PHONE), c.phone) << c.what;
  }
}

// ---- purchase-order numbers ----

TEST_F(DropShip, NumbersFromTheControlRecord) {
  const struct {
    const char* stored;
    const char* taken;
    const char* left;
  } cases[] = {
      {"", "       1", "       2"},
      {"00000099", "00000099", "00000100"},
      {"    5001", "    5001", "    5002"},
  };
  for (const auto& c : cases) {
    set_field(PO_MODULE, PO_FILE_PO_HEADERS, 0, PO_CTL_NEXT_PO_NUMBER, c.stored);
    open_routines();
    char number[9] = {};
    ASSERT_EQ(oe52_take_po_number(number), RC_OK) << c.stored;
    EXPECT_STREQ(number, c.taken);
    rec_close_all();
    EXPECT_EQ(text(PO_MODULE, 3, 0, PO_CTL_NEXT_PO_NUMBER), std::string(c.left)) << c.stored;
  }
}

// Two stations taking numbers at once never get the same one: the second
// station writes its numbers into a file, the first keeps its own.
TEST_F(DropShip, TwoStationsTakingNumbersAtOnceGetDistinctOnes) {
  const std::string theirs = demo_.user() + "THEIRS.TXT";
  constexpr int kEach = 40;
  ChildStation other([&](ChildStation& me) {
    open_routines();
    std::ofstream out(theirs);
    me.signal();
    (void)me.await();
    for (int i = 0; i < kEach; ++i) {
      char number[9] = {};
      if (oe52_take_po_number(number) != RC_OK) return 1;
      out << number << "\n";
    }
    return 0;
  });
  open_routines();
  ASSERT_NE(other.await(), 0);
  other.signal();
  std::set<std::string> numbers;
  for (int i = 0; i < kEach; ++i) {
    char number[9] = {};
    ASSERT_EQ(oe52_take_po_number(number), RC_OK);
    numbers.insert(number);
  }
  ASSERT_EQ(other.join(), 0);
  std::ifstream in(theirs);
  for (std::string n; std::getline(in, n);) numbers.insert(n);
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(2 * kEach));
  rec_close_all();
  EXPECT_EQ(text(PO_MODULE, 3, 0, PO_CTL_NEXT_PO_NUMBER), "    5081");
}

// ---- costs and units ----

// WIDGET-100 (item 1) bought from V00001, whose vendor record (stock record
// 6) costs 2.00, or from a vendor without one (item 103 = 2.10).
TEST_F(DropShip, TheCostFromTheVendorRecordOrTheItem) {
  struct Case {
    const char* what;
    const char* vendor;
    bool inventory, vendor_records;
    double stock_cost, unit_cost, amount;
  };
  const Case cases[] = {
      {"the vendor's record", "V00001", true, true, 2.0, 2.0, 12.0},
      {"no record of that vendor", "V00009", true, true, 2.1, 2.1, 12.6},
      {"vendor records not kept", "V00001", true, false, 2.1, 2.1, 12.6},
      {"inventory not linked", "V00001", false, true, 0, 0, 0},
  };
  open_routines();
  for (const Case& c : cases) {
    oe52.set.inventory = c.inventory;
    oe52.set.vendor_records = c.vendor_records;
    Oe52Costing k;
    ASSERT_EQ(oe52_cost_line(1, c.vendor, 6, &k), RC_OK) << c.what;
    EXPECT_DOUBLE_EQ(k.stock_qty, 6) << c.what;
    EXPECT_DOUBLE_EQ(k.purchase_qty, 6) << c.what;
    EXPECT_DOUBLE_EQ(k.stock_cost, c.stock_cost) << c.what;
    EXPECT_DOUBLE_EQ(k.unit_cost, c.unit_cost) << c.what;
    EXPECT_DOUBLE_EQ(k.amount, c.amount) << c.what;
  }
}

// The item's unit class (record 3, made factor f and direction d) gives the
// stock quantity S, the vendor's purchase class (record 4) the purchase
// quantity P and the cost in that unit; the vendor record costs 24.00.
TEST_F(DropShip, UnitsOfTheItemAndOfTheVendor) {
  struct Case {
    double item_factor;
    std::uint8_t item_direction;
    double buy_factor;
    std::uint8_t buy_direction;
    double s, p, cost, amount;
  };
  const Case cases[] = {
      {0, 0, 12, 0, 6, 0.5, 288, 144},  // bought by the dozen
      {0, 0, 12, 1, 6, 72, 2, 144},     // bought by the twelfth
      {0, 0, 0, 0, 6, 6, 24, 144},      // a factor of 0 converts nothing
      {12, 0, 0, 0, 0.5, 0.5, 24, 12},  // the item stocked by the dozen
      {12, 1, 12, 1, 72, 864, 2, 1728},
  };
  const std::uint8_t item_class = 3, buy_class = 4;
  const double vendor_cost = 24;
  set_field(IN_MODULE, IN_FILE_ITEMS, 1, IN_ITEM_UNIT_CLASS, &item_class);
  set_field(IN_MODULE, IN_FILE_ITEM_STOCK, 6, IN_STOCK_LEVEL, &buy_class);
  set_field(IN_MODULE, IN_FILE_ITEM_STOCK, 6, IN_STOCK_AMOUNT, &vendor_cost);
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.item_factor) + "/" +
                             std::to_string(c.item_direction) + " " + std::to_string(c.buy_factor) +
                             "/" + std::to_string(c.buy_direction);
    set_field(IN_MODULE, IN_FILE_UNIT_CLASSES, 3, IN_UNIT_FACTOR, &c.item_factor);
    set_field(IN_MODULE, IN_FILE_UNIT_CLASSES, 3, IN_UNIT_DIRECTION, &c.item_direction);
    set_field(IN_MODULE, IN_FILE_UNIT_CLASSES, 4, IN_UNIT_FACTOR, &c.buy_factor);
    set_field(IN_MODULE, IN_FILE_UNIT_CLASSES, 4, IN_UNIT_DIRECTION, &c.buy_direction);
    open_routines();
    Oe52Costing k;
    ASSERT_EQ(oe52_cost_line(1, "V00001", 6, &k), RC_OK) << what;
    EXPECT_DOUBLE_EQ(k.stock_qty, c.s) << what;
    EXPECT_DOUBLE_EQ(k.purchase_qty, c.p) << what;
    EXPECT_DOUBLE_EQ(k.unit_cost, c.cost) << what;
    EXPECT_DOUBLE_EQ(k.amount, c.amount) << what;
    rec_close_all();
  }
}

// FIFO costing of an item without a record of the vendor: layers of 3 at
// 10.00 and 5 at 12.00 chained from item 28/29.
class DropShipLayers : public DropShip {
 protected:
  void SetUp() override {
    DropShip::SetUp();
    const std::uint8_t fifo = 1;
    set_field(IN_MODULE, IN_FILE_ITEMS, 0, IN_CTL_FIFO_COSTING, &fifo);
    const int stock = open(IN_MODULE, IN_FILE_ITEM_STOCK);
    first_ = add_layer(stock, 3, 10, 0);
    second_ = add_layer(stock, 5, 12, first_);
    rec_close_all();
    set_field(IN_MODULE, IN_FILE_ITEM_STOCK, first_, IN_STOCK_NEXT, &second_);
    set_field(IN_MODULE, IN_FILE_ITEMS, 1, IN_ITEM_FIRST_LAYER, &first_);
    set_field(IN_MODULE, IN_FILE_ITEMS, 1, IN_ITEM_LAST_LAYER, &second_);
  }
  static std::int32_t add_layer(int stock, double qty, double cost, std::int32_t prev) {
    EXPECT_EQ(dd_clear_group(REC_GROUP_DATA, stock), RC_OK);
    const std::int32_t item = 1, none = 0;
    EXPECT_EQ(dd_put_field(2, IN_STOCK_OWNER.number, &item, stock), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_STOCK_QTY.number, &qty, stock), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_STOCK_AMOUNT.number, &cost, stock), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_STOCK_NEXT.number, &none, stock), RC_OK);
    EXPECT_EQ(dd_put_field(2, IN_STOCK_PREV.number, &prev, stock), RC_OK);
    std::int32_t n = 0;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, stock, 'A'), RC_OK);
    return n;
  }
  bool layer_in_use(std::int32_t r) {
    const int stock = open(IN_MODULE, IN_FILE_ITEM_STOCK);
    const bool used = rec_is_free(r, stock) == RC_IN_USE;
    rec_close_all();
    return used;
  }
  Oe52Costing cost(double quantity) {
    open_routines();
    EXPECT_TRUE(oe52.set.fifo);
    Oe52Costing k;
    EXPECT_EQ(oe52_cost_line(1, "V00009", quantity, &k), RC_OK);
    rec_close_all();
    return k;
  }
  std::int32_t first_ = 0, second_ = 0;
};

TEST_F(DropShipLayers, FourTakeTheFirstLayerWholeAndOneOfTheSecond) {
  const Oe52Costing k = cost(4);
  EXPECT_DOUBLE_EQ(k.unit_cost, 10.5);  // (3 x 10.00 + 1 x 12.00) / 4
  EXPECT_DOUBLE_EQ(k.amount, 42.0);
  EXPECT_FALSE(layer_in_use(first_));
  EXPECT_EQ(get<std::int32_t>(IN_MODULE, 1, 1, IN_ITEM_FIRST_LAYER), second_);
  EXPECT_EQ(get<std::int32_t>(IN_MODULE, 1, 1, IN_ITEM_LAST_LAYER), second_);
  EXPECT_EQ(get<std::int32_t>(IN_MODULE, 6, second_, IN_STOCK_PREV), 0);
  EXPECT_DOUBLE_EQ(get<double>(IN_MODULE, 6, second_, IN_STOCK_QTY), 4.0);
  std::string check;
  EXPECT_EQ(demo_.check(&check), 0) << check;
}

TEST_F(DropShipLayers, BeyondTheLayersAtTheItemsCost) {
  const Oe52Costing k = cost(10);  // 3 x 10 + 5 x 12 + 2 x 2.10 (item 100)
  EXPECT_DOUBLE_EQ(k.unit_cost, 9.42);
  EXPECT_FALSE(layer_in_use(first_));
  EXPECT_FALSE(layer_in_use(second_));
  EXPECT_EQ(get<std::int32_t>(IN_MODULE, 1, 1, IN_ITEM_FIRST_LAYER), 0);
  EXPECT_EQ(get<std::int32_t>(IN_MODULE, 1, 1, IN_ITEM_LAST_LAYER), 0);
}

TEST_F(DropShipLayers, NothingToStockUsesNoLayerAndTakesTheAverageCost) {
  const Oe52Costing k = cost(0);
  EXPECT_DOUBLE_EQ(k.unit_cost, 2.1);
  EXPECT_TRUE(layer_in_use(first_));
  EXPECT_DOUBLE_EQ(get<double>(IN_MODULE, 6, first_, IN_STOCK_QTY), 3.0);
}

// ---- the capacity check ----

void set_free(DemoData& demo, int file, std::int32_t free_records) {
  (void)demo;
  int slot = -1;
  FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files(PO_MODULE, "01", list), RC_OK);
  RecordFileHeader h{};
  ASSERT_EQ(rec_read_header(&h, slot), RC_OK);
  h.in_use = h.capacity - free_records;
  ASSERT_EQ(rec_write_header(&h, slot), RC_OK);
  rec_close_all();
}

// The run needs one header, two lines and two history records: too few
// free records in any of the three files gives 179 naming the file whose
// count first goes past its free records (the later file when several do
// at the same record), nothing is created and the work file goes.
TEST_F(DropShip, TooFewFreeRecordsNameTheFileAndCreateNothing) {
  struct Case {
    std::int32_t headers, lines, history;
    const char* named;
  };
  const Case cases[] = {
      {0, 2, 2, "KXPO0103.DAT"}, {1, 1, 2, "KXPO0104.DAT"}, {1, 2, 1, "KXPO0105.DAT"},
      {1, 1, 1, "KXPO0105.DAT"},  // lines and history short at the same record
      {0, 1, 1, "KXPO0103.DAT"},  // the header is short at the first record
  };
  const std::int32_t capacity[] = {0, 0, 0, 300, 1000, 1000};
  for (const Case& c : cases) {
    set_free(demo_, PO_FILE_PO_HEADERS, c.headers);
    set_free(demo_, PO_FILE_PO_LINES, c.lines);
    set_free(demo_, PO_FILE_PO_EXTRA, c.history);
    (void)select();
    con_.clear_output();
    (void)sort_and_create("\r");
    EXPECT_NE(con_.output().find(std::string("Not Enough Free Records For This Run: ") + c.named),
              std::string::npos)
        << c.named;
    EXPECT_FALSE(exists(work_file())) << c.named;
    EXPECT_EQ(drop(1), 'Y') << c.named;
    EXPECT_EQ(drop(2), 'Y') << c.named;
    EXPECT_EQ(text(PO_MODULE, 3, 0, PO_CTL_NEXT_PO_NUMBER), "    5001") << c.named;
    for (int f : {PO_FILE_PO_HEADERS, PO_FILE_PO_LINES, PO_FILE_PO_EXTRA})
      set_free(demo_, f, capacity[f]);
    EXPECT_TRUE(in_use(PO_MODULE, PO_FILE_PO_HEADERS).empty()) << c.named;
    EXPECT_TRUE(in_use(PO_MODULE, PO_FILE_PO_LINES).empty()) << c.named;
  }
  // With just enough room the run is made.
  set_free(demo_, PO_FILE_PO_HEADERS, 1);
  set_free(demo_, PO_FILE_PO_LINES, 2);
  set_free(demo_, PO_FILE_PO_EXTRA, 2);
  (void)select();
  (void)sort_and_create();
  EXPECT_EQ(drop(1), 'C');
  EXPECT_EQ(drop(2), 'C');
}

// ---- the account ----

// Line 1's account 4 is free in purchasing file 6 (accounts 1-3 of 20).
class DropShipAccount : public DropShip {
 protected:
  void SetUp() override {
    DropShip::SetUp();
    set_line(2, OE_LINE_DROP_SHIP, "N");
    const std::int16_t free_account = 4;
    set_line(1, OE_LINE_SALES_ACCOUNT, &free_account);
  }
  std::vector<std::uint8_t> accounts() { return file_bytes("KXPO0106.DAT"); }
};

TEST_F(DropShipAccount, AFreeAccountIsAskedWithinItsRange) {
  (void)select();
  con_.clear_output();
  // 21 is out of the range "1".."20"; 5 is in it but free; 2 is taken.
  (void)sort_and_create("21\r5\r2\r");
  EXPECT_NE(con_.output().find("Account Not On File"), std::string::npos);
  EXPECT_NE(con_.output().find("Invalid Entry"), std::string::npos);
  EXPECT_EQ(get<std::int16_t>(PO_MODULE, 4, 1, PO_LINE_ACCOUNT), 2);
  EXPECT_EQ(get<std::int16_t>(PO_MODULE, 5, 1, PO_LINE_ACCOUNT), 2);
  EXPECT_DOUBLE_EQ(get<double>(PO_MODULE, 6, 2, PO_ACCT_PURCHASES), 20.0);
  EXPECT_DOUBLE_EQ(get<double>(PO_MODULE, 6, 1, PO_ACCT_PURCHASES), 0.0);
  EXPECT_EQ(drop(1), 'C');
}

TEST_F(DropShipAccount, EscapeLeavesTheLineWithoutAnAccount) {
  const auto before = accounts();
  (void)select();
  (void)sort_and_create(std::string(harness::kUp));
  EXPECT_EQ(get<std::int16_t>(PO_MODULE, 4, 1, PO_LINE_ACCOUNT), 0);
  EXPECT_EQ(accounts(), before);
  EXPECT_EQ(drop(1), 'C');
}

TEST_F(DropShipAccount, WithNoAccountInUseNothingIsAsked) {
  const int slot = open(PO_MODULE, PO_FILE_ACCOUNTS);
  for (std::int32_t a = 1; a <= 3; ++a) {
    std::int32_t n = a;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'D'), RC_OK);
  }
  rec_close_all();
  const auto before = accounts();
  (void)select();
  EXPECT_NE(sort_and_create().find("KXOE0002.OVR"), std::string::npos);  // Quit read at the menu
  EXPECT_EQ(get<std::int16_t>(PO_MODULE, 4, 1, PO_LINE_ACCOUNT), 0);
  EXPECT_EQ(accounts(), before);
  EXPECT_EQ(drop(1), 'C');
}

// ---- lines that change after the sort ----

// A line set 'N' or deleted between the sort and the creating run gets no
// purchase-order line; with none left no purchase order is started.
TEST_F(DropShip, ALineChangedAfterTheSortIsPassedOver) {
  (void)select();
  set_line(1, OE_LINE_DROP_SHIP, "N");
  (void)sort_and_create();
  EXPECT_EQ(in_use(PO_MODULE, PO_FILE_PO_LINES), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(get<std::int32_t>(PO_MODULE, 4, 1, PO_LINE_ITEM_REC), 7);
  EXPECT_EQ(drop(1), 'N');

  make_drop_ship(1, "V00001", 0);
  set_line(2, OE_LINE_DROP_SHIP, "Y");
  (void)select();
  set_line(1, OE_LINE_VENDOR, "V00002");  // another vendor now
  const int lines = open(OE_MODULE, OE_FILE_ORDER_LINES);
  std::int32_t n = 2;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, lines, 'G'), RC_OK);
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, lines, 'D'), RC_OK);
  rec_close_all();
  (void)sort_and_create();
  EXPECT_EQ(in_use(PO_MODULE, PO_FILE_PO_HEADERS), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(in_use(PO_MODULE, PO_FILE_PO_LINES), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(text(PO_MODULE, 3, 0, PO_CTL_NEXT_PO_NUMBER), "    5002");
  EXPECT_EQ(drop(1), 'Y');
}

// ---- two stations creating at once ----

ChildStation* waiting_station = nullptr;
bool told_waiting = false;
int (*real_sleep)(long) = nullptr;

// A station's first wait for a lock tells the test it is waiting.
int sleep_and_tell(long nsec) {
  if (!told_waiting && waiting_station != nullptr) {
    told_waiting = true;
    waiting_station->signal('w');
  }
  return real_sleep(nsec);
}

// Two stations create from the same sorted lines while a third holds line
// 1: both wait on it, and once it is let go one creates from it while the
// other waits on that one's lock and then finds the line ordered. Each
// order line gets one purchase-order line, whichever station made it.
TEST_F(DropShip, TwoStationsCreatingOverTheSameLinesOrderEachLineOnce) {
  (void)select();
  ASSERT_NE(run_program(SORT00).find("KXOE5202.OVR"), std::string::npos);
  const std::string sorted = slurp(work_file());
  ASSERT_EQ(sorted.size(), 3u * OE52_RECORD_SIZE);
  const std::string copies[] = {demo_.user() + "W1.DAT", demo_.user() + "W2.DAT"};
  for (const std::string& c : copies) std::ofstream(c, std::ios::binary) << sorted;
  LockStation holder(OE_MODULE, "01", OE_FILE_ORDER_LINES);
  ASSERT_TRUE(holder.hold(1));
  auto station = [&](const std::string& copy) {
    return [&, copy](ChildStation& me) {
      open_routines();
      int slot = -1;
      if (rec_open(copy.c_str(), 1, &slot) != RC_OK) return 1;
      waiting_station = &me;
      real_sleep = os_calls.sleep_ns;
      os_calls.sleep_ns = sleep_and_tell;
      const int rc = oe52_create(slot, 2);
      os_calls.sleep_ns = real_sleep;
      return rc == RC_OK ? 0 : 2;
    };
  };
  ChildStation b(station(copies[0]));
  ChildStation c(station(copies[1]));
  EXPECT_EQ(b.await(), 'w');
  EXPECT_EQ(c.await(), 'w');
  holder.release();
  EXPECT_EQ(b.join(), 0);
  EXPECT_EQ(c.join(), 0);
  const auto po_lines = in_use(PO_MODULE, PO_FILE_PO_LINES);
  ASSERT_EQ(po_lines.size(), 2u);
  std::multiset<std::int32_t> items;
  for (std::int32_t r : po_lines)
    items.insert(get<std::int32_t>(PO_MODULE, 4, r, PO_LINE_ITEM_REC));
  EXPECT_EQ(items, (std::multiset<std::int32_t>{1, 7}));
  EXPECT_EQ(in_use(PO_MODULE, PO_FILE_PO_EXTRA).size(), 2u);
  const std::size_t pos = in_use(PO_MODULE, PO_FILE_PO_HEADERS).size();
  EXPECT_TRUE(pos == 1 || pos == 2) << pos;
  EXPECT_DOUBLE_EQ(get<double>(IN_MODULE, 1, 1, IN_ITEM_QTY_ON_ORDER), 10.0);
  EXPECT_DOUBLE_EQ(get<double>(PO_MODULE, 1, 1, PO_VEND_PURCHASES), 28.0);
  EXPECT_EQ(drop(1), 'C');
  EXPECT_EQ(drop(2), 'C');
  std::string check;
  EXPECT_EQ(demo_.check(&check), 0) << check;
}

}  // namespace
