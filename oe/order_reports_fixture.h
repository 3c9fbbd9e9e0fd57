// A fixture of the tests of the order-entry programs that read orders
// (Outstanding Orders, Backorder Notices, View Orders): the kit's demo
// company in a temporary folder, the clock fixed on 05.10.04 08:30, helpers
// that change a field of a stored record, add a copy of an order header,
// append a copy of a line to an order's chain or give a serial record a box,
// and the golden texts of tests/golden/. For tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_records.h"
#include "platform/os_clock.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"

namespace oe_reports_test {

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The golden text of a report (tests/golden/). With KX_UPDATE_GOLDEN set the
// printed text replaces it, to be checked by eye before it is committed.
inline std::string golden(const std::string& name, const std::string& printed) {
  const std::string path = std::string(KX_SOURCE_DIR) + "/tests/golden/" + name;
  if (std::getenv("KX_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << printed;
  return slurp(path);
}

// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    v.push_back(line);
  }
  return v;
}

inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class OrderReportTest : public ::testing::Test {
 protected:
  void SetUp() override { os_clock_fix(OsClockTime{2004, 5, 10, 8, 30, 0}); }
  void TearDown() override {
    os_clock_unfix();
    rec_close_all();
  }

  std::string out_path() const { return demo_.user() + "REP.TXT"; }

  // Runs the program with the keys typed; the file printed.
  std::string run(void (*entry)(), const std::string& keys) {
    std::remove(out_path().c_str());
    con_.type(keys);
    screen_ = run_program(entry);
    return slurp(out_path());
  }

  // Changes one field of record `record` of order file `file` (group 1: the
  // control record).
  void set_field(int file, std::int32_t record, int field, const void* value, int group = 2,
                 const char* module = "KXOE") {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(module, "01", list), RC_OK);
    std::int32_t n = group == 1 ? 0 : record;
    ASSERT_EQ(rec_op(group, &n, slot, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(group, field, value, slot), RC_OK);
    ASSERT_EQ(rec_op(group, &n, slot, 'P'), RC_OK);
    rec_close_all();
  }

  // Appends a copy of line `from` to the chain of order header `order`,
  // with `change` applied before it is added: its record.
  std::int32_t append_line(std::int32_t order, std::int32_t from,
                           const std::function<void(int)>& change = {}) {
    int h = -1, l = -1;
    FileListEntry list[] = {{-OE_FILE_ORDER_HEADERS, DD_SHARED, &h},
                            {OE_FILE_ORDER_LINES, DD_SHARED, &l},
                            {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(OE_MODULE, "01", list), RC_OK);
    std::int32_t n = order;
    EXPECT_EQ(rec_op(2, &n, h, 'G'), RC_OK);
    std::int32_t last = 0, zero = 0, added = 0;
    (void)dd_get_field(2, OE_HDR_LAST_LINE.number, &last, h);
    n = from;
    EXPECT_EQ(rec_op(2, &n, l, 'G'), RC_OK);
    (void)dd_put_field(2, OE_LINE_ORDER_REC.number, &order, l);
    (void)dd_put_field(2, OE_LINE_NEXT.number, &zero, l);
    (void)dd_put_field(2, OE_LINE_PREV.number, &last, l);
    for (FieldRef f :
         {OE_LINE_FIRST_BOX, OE_LINE_LAST_BOX, OE_LINE_FIRST_SERIAL, OE_LINE_LAST_SERIAL})
      (void)dd_put_field(2, f.number, &zero, l);
    if (change) change(l);
    EXPECT_EQ(rec_op(2, &added, l, 'A'), RC_OK);
    if (last > 0) {
      n = last;
      EXPECT_EQ(rec_op(2, &n, l, 'G'), RC_OK);
      (void)dd_put_field(2, OE_LINE_NEXT.number, &added, l);
      EXPECT_EQ(rec_op(2, &n, l, 'P'), RC_OK);
    } else {
      (void)dd_put_field(2, OE_HDR_FIRST_LINE.number, &added, h);
    }
    (void)dd_put_field(2, OE_HDR_LAST_LINE.number, &added, h);
    n = order;
    EXPECT_EQ(rec_op(2, &n, h, 'P'), RC_OK);
    rec_close_all();
    return added;
  }

  // Adds a copy of order header `from` numbered `number` (right-justified,
  // 8 characters), without lines or boxes, with `change` applied: its record.
  std::int32_t add_order(std::int32_t from, const char* number,
                         const std::function<void(int)>& change = {}) {
    int h = -1;
    FileListEntry list[] = {{-OE_FILE_ORDER_HEADERS, DD_SHARED, &h}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(OE_MODULE, "01", list), RC_OK);
    std::int32_t n = from, zero = 0, added = 0;
    EXPECT_EQ(rec_op(2, &n, h, 'G'), RC_OK);
    (void)dd_put_field(2, OE_HDR_ORDER_NUMBER.number, number, h);
    for (FieldRef f : {OE_HDR_FIRST_LINE, OE_HDR_LAST_LINE, OE_HDR_FIRST_BOX, OE_HDR_LAST_BOX})
      (void)dd_put_field(2, f.number, &zero, h);
    if (change) change(h);
    EXPECT_EQ(rec_op(2, &added, h, 'A'), RC_OK);
    rec_close_all();
    return added;
  }

  // A box of serial record `serial` (box number, quantity), its only one.
  void serial_box(std::int32_t serial, std::uint8_t number, double quantity) {
    int b = -1, sl = -1;
    FileListEntry list[] = {
        {-OE_FILE_BOXES, DD_SHARED, &b}, {OE_FILE_LINE_SERIALS, DD_SHARED, &sl}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(OE_MODULE, "01", list), RC_OK);
    ASSERT_EQ(dd_clear_group(2, b), RC_OK);  // blanks and zeros: a record in use
    std::int32_t zero = 0, added = 0;
    (void)dd_put_field(2, OE_BOX_OWNER_REC.number, &serial, b);
    (void)dd_put_field(2, OE_BOX_NEXT.number, &zero, b);
    (void)dd_put_field(2, OE_BOX_PREV.number, &zero, b);
    (void)dd_put_field(2, OE_BOX_NUMBER.number, &number, b);
    (void)dd_put_field(2, OE_BOX_QTY.number, &quantity, b);
    (void)dd_put_field(2, OE_BOX_OWNER_KIND.number, "S", b);
    ASSERT_EQ(rec_op(2, &added, b, 'A'), RC_OK);
    std::int32_t n = serial;
    ASSERT_EQ(rec_op(2, &n, sl, 'G'), RC_OK);
    (void)dd_put_field(2, OE_SER_FIRST_BOX.number, &added, sl);
    (void)dd_put_field(2, OE_SER_LAST_BOX.number, &added, sl);
    ASSERT_EQ(rec_op(2, &n, sl, 'P'), RC_OK);
    rec_close_all();
  }

  DemoData demo_;
  DialogConsole con_;
  std::string screen_;
};

}  // namespace oe_reports_test
