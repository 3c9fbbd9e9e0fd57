// Delete Invoices on the kit's demo company (invoice 5001: header 1, lines
// 1 and 2, serial records 1 and 2, boxes 1-5; invoice 5002: header 2, lines
// 3 and 4), its two lines linked by the tests to order lines 1 (WIDGET-100,
// order 1001) and 4 (LAPTOP-14, order 1003): what each state of the
// invoice, its lines and the order lines gives back; nothing of a deleted
// invoice left; a failing write or delete at every step followed by a
// second Delete; and a second station holding the order line.
#include "bl/delete_invoices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "lib/acc.h"
#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "oe/oe_records.h"
#include "platform/os_calls.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

constexpr std::int32_t kInvoice5001 = 1;
constexpr std::int32_t kWidgetLine = 1;  // order 1001's WIDGET-100 line
constexpr std::int32_t kLaptopLine = 4;  // order 1003's LAPTOP-14 line
constexpr std::int32_t kBrushLine = 2;   // order 1001's BRUSH-2 line
constexpr std::int32_t kFreeLine = 700;  // no order line there

class DeleteInvoices : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  // A new demo data set in a new folder, its files open.
  void fresh() {
    lock_release_all();
    rec_close_all();
    dir_ = std::make_unique<TempDir>();
    ctx_ = KitContext{};
    ASSERT_EQ(kit_prepare(ctx_, data_dir(), "", true), 0);
    ASSERT_EQ(kit_run(ctx_, false), 0);
    rec_close_all();
    std::memcpy(ses_module_code, "KXBL", 5);
    std::memcpy(ses_company, "01", 3);
    open();
  }
  void TearDown() override {
    os_fault_clear();
    lock_release_all();
    rec_close_all();
  }

  // The files as Delete Invoices opens them, order lines by the control
  // record's link; order headers for the tests.
  void open() {
    lock_release_all();
    rec_close_all();
    bl_clear_slots();
    std::vector<FileListEntry> list;
    for (int f : {1, 2, 3, 4, 6, 7, 8, 9})
      list.push_back({static_cast<std::int16_t>(-f), DD_SHARED, &bl_slot[f]});
    list.push_back({0, 0, nullptr});
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list.data()), RC_OK);
    order_lines_ = bl51_open_order_lines();
    FileListEntry oe[] = {{-OE_FILE_ORDER_HEADERS, DD_SHARED, &order_headers_}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(OE_MODULE, "01", oe), RC_OK);
    if (order_lines_ < 0) {
      FileListEntry l[] = {{-OE_FILE_ORDER_LINES, DD_SHARED, &order_lines_view_}, {0, 0, nullptr}};
      ASSERT_EQ(dd_open_files(OE_MODULE, "01", l), RC_OK);
    } else {
      order_lines_view_ = order_lines_;
    }
    bl51_begin(order_lines_);
  }

  static void get(int slot, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'G'), RC_OK) << n;
  }
  static void put(int slot, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot, 'P'), RC_OK) << n;
  }
  template <typename T>
  static void set(int slot, std::int32_t n, FieldRef f, const T& v) {
    get(slot, n);
    if constexpr (std::is_pointer_v<T>) {
      ASSERT_EQ(dd_put_field(f.group, f.number, v, slot), RC_OK);
    } else {
      ASSERT_EQ(dd_put_field(f.group, f.number, &v, slot), RC_OK);
    }
    put(slot, n);
  }
  static double dbl(int slot, std::int32_t n, FieldRef f) {
    std::int32_t r = n;
    double v = -1;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &r, slot, 'G'), RC_OK);
    EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot), RC_OK);
    return v;
  }
  static bool in_use(int file, std::int32_t n) {
    return rec_is_free(n, bl_slot[file]) == RC_IN_USE;
  }
  static std::vector<std::uint8_t> disk(int slot, std::int32_t n) {
    std::vector<std::uint8_t> r(static_cast<std::size_t>(file_slots[slot].rec_len));
    EXPECT_EQ(rec_read(r.data(), n, file_slots[slot].rec_len, slot), RC_OK);
    return r;
  }

  // Invoice 5001's lines made from order lines: the widget line (10 shipped)
  // from `widget`, the laptop line (2) from `laptop` (0: typed); the order
  // lines show what they billed.
  void link(std::int32_t widget, std::int32_t laptop) {
    const int l = bl_slot[BL_FILE_INVOICE_LINES];
    set(l, 1, BL_LINE_ORDER_LINE, widget);
    set(l, 2, BL_LINE_ORDER_LINE, laptop);
    set(order_lines_view_, kWidgetLine, OE_LINE_QTY_BILLED, 10.0);
    set(order_lines_view_, kWidgetLine, OE_LINE_QTY_BACKORDERED, 0.0);
    set(order_lines_view_, kLaptopLine, OE_LINE_QTY_BILLED, 2.0);
    set(order_lines_view_, kLaptopLine, OE_LINE_QTY_BACKORDERED, 0.0);
  }
  double billed(std::int32_t line) { return dbl(order_lines_view_, line, OE_LINE_QTY_BILLED); }
  double back(std::int32_t line) { return dbl(order_lines_view_, line, OE_LINE_QTY_BACKORDERED); }

  // Invoice 5001's header read as bl51_find_invoice leaves it, deleted.
  static int delete_5001() {
    std::int32_t n = kInvoice5001;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, bl_slot[BL_FILE_INVOICE_HEADERS], 'g'), RC_OK);
    return bl51_delete_records(kInvoice5001);
  }

  // Nothing of invoice 5001 in files 1-4 nor its number in index 6;
  // invoice 5002 whole.
  void expect_5001_gone() {
    EXPECT_FALSE(in_use(BL_FILE_INVOICE_HEADERS, 1));
    for (std::int32_t r : {1, 2}) EXPECT_FALSE(in_use(BL_FILE_INVOICE_LINES, r)) << "line " << r;
    for (std::int32_t r : {1, 2}) EXPECT_FALSE(in_use(BL_FILE_LINE_SERIALS, r)) << "serial " << r;
    for (std::int32_t r = 1; r <= 5; ++r) EXPECT_FALSE(in_use(BL_FILE_BOXES, r)) << "box " << r;
    EXPECT_TRUE(in_use(BL_FILE_INVOICE_HEADERS, 2));
    for (std::int32_t r : {3, 4}) EXPECT_TRUE(in_use(BL_FILE_INVOICE_LINES, r)) << "line " << r;
    std::uint8_t key[12] = {};
    std::memcpy(key, "    5001", 8);
    EXPECT_EQ(idx_search(key, 8, 0, bl_slot[BL_IDX_INVOICE_NUMBER]), -RC_KEY_NOT_FOUND);
  }

  void reindex() {
    rec_close_all();
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, data_dir(), "", false), 0);
    ASSERT_NE(kit_reindex_step, nullptr);
    for (const char* f :
         {"KXBL0101.DAT", "KXBL0102.DAT", "KXBL0103.DAT", "KXBL0104.DAT", "KXOE0102.DAT"})
      ASSERT_EQ(kit_reindex_step(ctx, f), 0) << f;
  }

  int kit_check() {
    rec_close_all();
    KitContext check;
    int rc = kit_prepare(check, data_dir(), "", false);
    if (rc == 0) rc = kit_run(check, true);
    const int faults = check.faults;
    open();
    return rc != 0 ? rc : faults;
  }

  std::string data_dir() const { return dir_->path(); }

  std::unique_ptr<TempDir> dir_;
  KitContext ctx_;
  int order_lines_ = -1;       // the program's order-line slot, -1 not linked
  int order_lines_view_ = -1;  // the tests' view of the order lines
  int order_headers_ = -1;
};

// Each row one state of the invoice and its link: whether the widget line's
// order line takes back its 10 (74 down, 83 up), and never a change to the
// order header or to the order line's picked quantity (92).
TEST_F(DeleteInvoices, TheShippedQuantityGoesBackOnlyWhileNothingIsPosted) {
  struct Case {
    const char* what;
    const char* oe_company;  // control 56
    std::int32_t widget_from;
    char header_status;
    char line_status;  // the laptop line's 90
    bool given;
  };
  const Case cases[] = {
      {"linked, not printed", "01", kWidgetLine, ' ', ' ', true},
      {"linked, printed", "01", kWidgetLine, 'Y', ' ', true},
      {"order entry not linked", "00", kWidgetLine, ' ', ' ', false},
      {"typed line (125 = 0)", "01", 0, ' ', ' ', false},
      {"posted (header U)", "01", kWidgetLine, 'U', ' ', false},
      {"a line posted to inventory", "01", kWidgetLine, 'Y', 'I', false},
      {"a line posted to receivables", "01", kWidgetLine, 'Y', 'B', false},
      {"the order line free", "01", kFreeLine, ' ', ' ', false},
      {"the order line of another item", "01", kBrushLine, ' ', ' ', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    const int l = bl_slot[BL_FILE_INVOICE_LINES];
    std::int32_t zero = 0;
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, l, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(1, BL_CTL_OE_COMPANY.number, c.oe_company, l), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, l, 'P'), RC_OK);
    open();
    EXPECT_EQ(order_lines_ >= 0, c.oe_company[1] == '1');
    link(c.widget_from, kLaptopLine);
    const char hs[2] = {c.header_status, 0}, ls[2] = {c.line_status, 0};
    set(bl_slot[BL_FILE_INVOICE_HEADERS], 1, BL_HDR_STATUS, static_cast<const char*>(hs));
    set(l, 2, BL_LINE_POSTING_STATUS, static_cast<const char*>(ls));
    const double brush_billed = billed(kBrushLine), brush_back = back(kBrushLine);
    const double picked = dbl(order_lines_view_, kWidgetLine, OE_LINE_QTY_PICKED);
    const auto header = disk(order_headers_, 1);

    ASSERT_EQ(delete_5001(), RC_OK);

    expect_5001_gone();
    EXPECT_DOUBLE_EQ(billed(kWidgetLine), c.given ? 0 : 10);
    EXPECT_DOUBLE_EQ(back(kWidgetLine), c.given ? 10 : 0);
    EXPECT_DOUBLE_EQ(dbl(order_lines_view_, kWidgetLine, OE_LINE_QTY_PICKED), picked);
    // The laptop line comes from its order line in every row: given back
    // whenever the invoice gives back at all.
    const bool laptop = order_lines_ >= 0 && c.header_status != 'U' && c.line_status == ' ';
    EXPECT_DOUBLE_EQ(billed(kLaptopLine), laptop ? 0 : 2);
    EXPECT_DOUBLE_EQ(back(kLaptopLine), laptop ? 2 : 0);
    EXPECT_DOUBLE_EQ(billed(kBrushLine), brush_billed);
    EXPECT_DOUBLE_EQ(back(kBrushLine), brush_back);
    EXPECT_EQ(disk(order_headers_, 1), header);
    EXPECT_FALSE(rec_is_free(kFreeLine, order_lines_view_) == RC_IN_USE);
  }
}

// After the deletion the data set passes the kit's checks, chains and
// indexes alike.
TEST_F(DeleteInvoices, NothingOfTheInvoiceIsLeftAndTheDataSetChecksClean) {
  link(kWidgetLine, kLaptopLine);
  ASSERT_EQ(kit_check(), 0);
  ASSERT_EQ(delete_5001(), RC_OK);
  expect_5001_gone();
  EXPECT_EQ(kit_check(), 0);
}

// A write or delete that fails at the Nth write of the deletion (N = 1, 2,
// ... until a deletion meets none): the failure is answered (or absorbed by
// the record layer), and after the key areas are rebuilt a second Delete
// removes what is left; each order line is given back at most once,
// and only a failure in its own give-back leaves it without.
TEST_F(DeleteInvoices, AFailureAtAnyWriteLeavesAnInvoiceThatASecondDeleteRemoves) {
  link(kWidgetLine, kLaptopLine);
  const std::string user = data_dir() + "user/";
  const std::string saved = data_dir() + "saved/";
  rec_close_all();
  std::filesystem::copy(user, saved);
  int given_back_twice = 0, runs = 0;
  for (long n = 1; n < 2000; ++n) {
    SCOPED_TRACE(testing::Message() << "failure at write " << n);
    rec_close_all();
    std::filesystem::copy(saved, user,
                          std::filesystem::copy_options::overwrite_existing |
                              std::filesystem::copy_options::recursive);
    open();
    os_fault_arm(OsCall::Pwrite, n, OS_EIO);
    const int first = delete_5001();
    const bool fired = os_fault_fired() > 0;
    os_fault_clear();
    if (!fired) {
      EXPECT_EQ(first, RC_OK);
      expect_5001_gone();
      break;
    }
    ++runs;
    // A failure the record layer absorbed (the index mark's write) leaves
    // nothing to finish.
    if (first == RC_OK) expect_5001_gone();
    // Key areas a failed change left marked rebuilt, as an operator would
    // (kxkit reindex); then a new run of the program.
    reindex();
    open();
    if (in_use(BL_FILE_INVOICE_HEADERS, kInvoice5001)) {
      ASSERT_EQ(delete_5001(), RC_OK);
    }
    expect_5001_gone();
    for (std::int32_t line : {kWidgetLine, kLaptopLine}) {
      const double shipped = line == kWidgetLine ? 10 : 2;
      EXPECT_DOUBLE_EQ(billed(line) + back(line), shipped) << "order line " << line;
      EXPECT_TRUE(back(line) == 0 || back(line) == shipped) << "order line " << line;
      if (back(line) > shipped) ++given_back_twice;
    }
    EXPECT_EQ(kit_check(), 0);
  }
  EXPECT_GT(runs, 10);
  EXPECT_EQ(given_back_twice, 0);
}

// A second station holds the widget's order line while the deletion gives
// back: the deletion waits for it, reads it again, and the other station's
// change (1 more back-ordered, written under its lock) and the 10 given
// back both land.
TEST_F(DeleteInvoices, AnOrderLineHeldElsewhereIsWaitedForAndBothChangesLand) {
  link(kWidgetLine, 0);
  ChildStation other([&](ChildStation& me) {
    rec_close_all();
    lock_release_all();
    int s = -1, lines = -1;
    FileListEntry l[] = {{-OE_FILE_ORDER_LINES, DD_SHARED, &s}, {0, 0, nullptr}};
    FileListEntry b[] = {{-BL_FILE_INVOICE_LINES, DD_SHARED, &lines}, {0, 0, nullptr}};
    if (dd_open_files(OE_MODULE, "01", l) != RC_OK) return 1;
    if (dd_open_files(BL_MODULE, "01", b) != RC_OK) return 1;
    if (lock_acquire_record(kWidgetLine, s) != RC_OK) return 2;
    me.signal('H');
    // The deletion has reached the give-back once the invoice line is gone.
    while (rec_is_free(1, lines) == RC_IN_USE) sys_delay();
    std::int32_t n = kWidgetLine;
    double q = 0;
    if (rec_op(REC_GROUP_DATA, &n, s, 'G') != RC_OK) return 3;
    if (dd_get_field(2, OE_LINE_QTY_BACKORDERED.number, &q, s) != RC_OK) return 3;
    q += 1;
    if (dd_put_field(2, OE_LINE_QTY_BACKORDERED.number, &q, s) != RC_OK) return 3;
    if (rec_op(REC_GROUP_DATA, &n, s, 'P') != RC_OK) return 3;
    (void)lock_release_record(kWidgetLine, s);
    return 0;
  });
  ASSERT_EQ(other.await(), 'H');
  EXPECT_EQ(delete_5001(), RC_OK);
  EXPECT_EQ(other.join(), 0);
  EXPECT_DOUBLE_EQ(billed(kWidgetLine), 0);
  EXPECT_DOUBLE_EQ(back(kWidgetLine), 11);
}

}  // namespace

// ---- the program, run in the test process on a demo copy ----

namespace {

constexpr char kSure[] = "ARE YOU SURE";
const std::string kUp = "\x1b[A";

// On the demo's first two invoices.
class DeleteInvoicesRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(demo_keep_invoices_to(5002), RC_OK); }
  void TearDown() override { rec_close_all(); }

  // Record n of a file of the demo copy, one field set.
  template <typename T>
  void set_field(const char* module, int file, std::int32_t n, FieldRef f, const T& v) {
    int s = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &s}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(module, "01", list), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, s, 'G'), RC_OK);
    if constexpr (std::is_pointer_v<T>) {
      ASSERT_EQ(dd_put_field(f.group, f.number, v, s), RC_OK);
    } else {
      ASSERT_EQ(dd_put_field(f.group, f.number, &v, s), RC_OK);
    }
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, s, 'P'), RC_OK);
    rec_close_all();
  }
  double order_line(std::int32_t n, FieldRef f) {
    int s = -1;
    FileListEntry list[] = {{-OE_FILE_ORDER_LINES, DD_SHARED, &s}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(OE_MODULE, "01", list), RC_OK);
    double v = -1;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, s, 'G'), RC_OK);
    EXPECT_EQ(dd_get_field(f.group, f.number, &v, s), RC_OK);
    rec_close_all();
    return v;
  }
  bool in_use(int file, std::int32_t n) {
    int s = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &s}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    const bool used = rec_is_free(n, s) == RC_IN_USE;
    rec_close_all();
    return used;
  }
  // Invoice 5001's widget line made from order 1001's widget line.
  void link() {
    set_field(BL_MODULE, BL_FILE_INVOICE_LINES, 1, BL_LINE_ORDER_LINE, kWidgetLine);
    set_field(OE_MODULE, OE_FILE_ORDER_LINES, kWidgetLine, OE_LINE_QTY_BILLED, 10.0);
    set_field(OE_MODULE, OE_FILE_ORDER_LINES, kWidgetLine, OE_LINE_QTY_BACKORDERED, 0.0);
  }
  // A Delete code for the billing company (access entry 102 of record 2).
  void set_delete_code(int code) {
    std::fstream f(demo_.user() + "KXBL01DS.DAT", std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.is_open());
    f.seekp(2 * SES_COMPANY_RECORD_SIZE + 2 * ACC_DELETE);
    f.put(static_cast<char>(code >> 8));
    f.put(static_cast<char>(code & 0xFF));
  }
  static bool shows(const std::string& screen, const char* what) {
    return screen.find(what) != std::string::npos;
  }

  DemoData demo_;
  DialogConsole con_;
};

// Blank numbers step from the lowest invoice, 5 past the last; a number not
// on file is 33; N keeps the invoice, Y deletes it and gives the widget
// line's 10 back; the next blank number after the deletion shows the
// invoice that followed.
TEST_F(DeleteInvoicesRun, FindingStepsThroughTheInvoicesAndYDeletesTheOneShown) {
  link();
  std::string keys = "D\r";
  const std::size_t first_sure = keys.size() + 1;
  keys += "\rN\r";  // 5001
  const std::size_t second_sure = keys.size() + 1;
  keys += "\rN\r";  // 5002
  const std::size_t past_last = keys.size() + 1;
  keys += "\r ";  // no more: its window waits for a key
  const std::size_t missing = keys.size() + 5;
  keys += "9999\r5001\rY\r";
  const std::size_t after = keys.size() + 3;
  keys += "D\r\rN\r" + kUp + "Q\r";
  con_.type(keys);
  (void)run_program(KXBL51);

  const std::string one = con_.screen_at_key(first_sure);
  EXPECT_TRUE(shows(one, kSure) && shows(one, "5001") && shows(one, "100001")) << one;
  const std::string two = con_.screen_at_key(second_sure);
  EXPECT_TRUE(shows(two, "5002") && shows(two, "100005")) << two;
  EXPECT_TRUE(shows(con_.screen_at_key(past_last), "No More Records In KXBL0101.DAT"))
      << con_.screen_at_key(past_last);
  EXPECT_TRUE(shows(con_.screen_at_key(missing), "Not On File")) << con_.screen_at_key(missing);
  const std::string next = con_.screen_at_key(after);
  EXPECT_TRUE(shows(next, "5002") && shows(next, kSure)) << next;
  EXPECT_EQ(con_.keys_left(), 0u);

  EXPECT_FALSE(in_use(BL_FILE_INVOICE_HEADERS, 1));
  EXPECT_TRUE(in_use(BL_FILE_INVOICE_HEADERS, 2));
  for (std::int32_t r = 1; r <= 5; ++r) EXPECT_FALSE(in_use(BL_FILE_BOXES, r)) << r;
  EXPECT_DOUBLE_EQ(order_line(kWidgetLine, OE_LINE_QTY_BILLED), 0);
  EXPECT_DOUBLE_EQ(order_line(kWidgetLine, OE_LINE_QTY_BACKORDERED), 10);
  EXPECT_EQ(demo_.check(), 0);
}

// A header another station holds is reported with its code and the number
// is asked again; an invoice found is held until N, and free after it.
TEST_F(DeleteInvoicesRun, AHeaderHeldElsewhereIsReportedAndNReleasesTheInvoice) {
  LockStation other(BL_MODULE, "01", BL_FILE_INVOICE_HEADERS);
  ASSERT_TRUE(other.hold(1));
  std::string keys = "D\r5001\r";
  const std::size_t refused = keys.size();
  keys += "5002\r";
  const std::size_t sure = keys.size();
  keys += "N\r";
  const std::size_t asked_again = keys.size();
  keys += kUp + "Q\r";
  con_.type(keys);
  bool held_at_sure = false, free_after = false;
  (void)run_program(KXBL51, [&](std::size_t n) {
    if (n == sure) held_at_sure = !other.can_lock(2);
    if (n == asked_again) free_after = other.can_lock(2);
  });
  other.release();
  const std::string at = con_.screen_at_key(refused);
  EXPECT_TRUE(shows(at, "Record In Use By Another Station")) << at;
  EXPECT_TRUE(held_at_sure);
  EXPECT_TRUE(free_after);
  EXPECT_TRUE(in_use(BL_FILE_INVOICE_HEADERS, 1));
  EXPECT_TRUE(in_use(BL_FILE_INVOICE_HEADERS, 2));
}

// Under a Delete code, a wrong code refuses the Delete (back to the menu,
// no invoice asked for) and deletes nothing.
TEST_F(DeleteInvoicesRun, ARefusedCodeDeletesNothing) {
  set_delete_code(2468);
  con_.type("D\r1111\rQ\r");
  (void)run_program(KXBL51);
  EXPECT_TRUE(shows(con_.screen_at_key(2), "Authorization")) << con_.screen_at_key(2);
  EXPECT_FALSE(shows(con_.output(), kSure));
  EXPECT_TRUE(in_use(BL_FILE_INVOICE_HEADERS, 1));
  EXPECT_TRUE(in_use(BL_FILE_INVOICE_HEADERS, 2));
  EXPECT_EQ(con_.keys_left(), 0u);
}

}  // namespace
