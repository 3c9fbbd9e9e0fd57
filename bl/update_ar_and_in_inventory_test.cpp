// Update A/R And IN's inventory pass on invoices added to a kit-made demo
// data set, one invoice at a time through bl08_post_lines_in as the driver
// calls it: the room check file by file with a rerun after each stop
// (compared byte for byte with a run that had room from the start), the
// commitments released or added by a line, a chain member removed while
// another station holds its neighbour, and a whole run stopped by a fault
// after pass 1 followed by another.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bl/bl_demo_fixture.h"
#include "bl/bl_programs.h"
#include "bl/update_ar_and_in.h"
#include "lib/msg.h"
#include "lib/ses.h"
#include "platform/os_calls.h"
#include "tests/support/dialog_console.h"
#include "tests/support/fake_console.h"
#include "tests/support/program_run.h"
#include "tests/support/station.h"

namespace {

constexpr int H = BL_FILE_INVOICE_HEADERS;
constexpr int L = BL_FILE_INVOICE_LINES;
constexpr int S = BL_FILE_LINE_SERIALS;
constexpr std::int32_t kWidget = 1, kHeavy = 2, kGloves = 9, kDrill = 21, kKitDesk = 26;
constexpr int kInFiles[] = {IN_FILE_ITEMS,        IN_IDX_ITEM_NUMBER,  IN_FILE_ITEM_STOCK,
                            IN_FILE_SERIALS,      IN_FILE_COMPONENTS,  IN_FILE_COMMITMENTS,
                            IN_FILE_TRANSACTIONS, IN_FILE_UNIT_CLASSES};

struct LineSpec {
  std::int32_t item;
  const char* number;
  double ordered, shipped, price;
  std::int16_t warehouse = 1;
  const char* serial = nullptr;  // one invoice serial of the whole quantity
  const char* status = "";
};

struct Commitment {
  std::string order, customer, kind;
  std::int16_t warehouse;
  double qty;
};

class Bl08Inventory : public BillingDemo {
 protected:
  FakeConsole con;
  Bl08State state;

  void SetUp() override {
    BillingDemo::SetUp();
    bl08 = &state;
    std::strcpy(ses_company, "01");
    std::strcpy(ses_module_code, "KXBL");
    std::strcpy(state.in_company, "01");
    state.in_linked = true;
    state.use_components = state.use_serials = state.use_commitments = 1;
    state.use_warehouses = state.keep_history = state.fifo = 1;
    std::strcpy(state.customer, "100002");
    std::strcpy(state.customer_name, "BAYSIDE SUPPLY");
    state.posting_date = 38130;
    bl_slot[BL_IDX_INVOICE_NUMBER] = open(BL_MODULE, BL_IDX_INVOICE_NUMBER);
    open_inventory();
    ses_screen_active = 0;
  }
  void TearDown() override {
    bl08 = nullptr;
    BillingDemo::TearDown();
  }
  void open_inventory() {
    for (int& s : state.in_slot) s = -1;
    for (int f : kInFiles) state.in_slot[f] = open(IN_MODULE, f);
  }
  // Every file opened again (after rec_close_all).
  void reopen() {
    bl_clear_slots();
    for (int f = BL_FILE_INVOICE_HEADERS; f <= BL_FILE_CARRIERS; ++f)
      bl_slot[f] = open(BL_MODULE, f);
    bl_slot[BL_IDX_INVOICE_NUMBER] = open(BL_MODULE, BL_IDX_INVOICE_NUMBER);
    open_inventory();
  }
  static int in(int f) { return bl08->in_slot[f]; }
  static void in_get(int f, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, in(f), 'G'), RC_OK) << f << " " << n;
  }
  static double in_dbl(int f, FieldRef r) {
    double v = 0;
    EXPECT_EQ(dd_get_field(r.group, r.number, &v, in(f)), RC_OK) << r.number;
    return v;
  }
  static std::int32_t in_lng(int f, FieldRef r) {
    std::int32_t v = 0;
    EXPECT_EQ(dd_get_field(r.group, r.number, &v, in(f)), RC_OK) << r.number;
    return v;
  }
  static std::string in_text(int f, FieldRef r) {
    char v[64] = {};
    EXPECT_EQ(dd_get_field(r.group, r.number, v, in(f)), RC_OK) << r.number;
    std::string t = v;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }

  // Adds a printed invoice for 100002 (order `order`, blank for none) with
  // its lines chained, each line's serial with it; the header's record.
  std::int32_t add(const std::vector<LineSpec>& lines, const char* order = "",
                   const char* number = "    7701") {
    const std::int32_t n = new_invoice(number, 1);
    get_record(H, n);
    set_text(H, BL_HDR_CUSTOMER_NUMBER, "100002");
    set_text(H, BL_HDR_CUSTOMER_NAME, "BAYSIDE SUPPLY");
    set_text(H, BL_HDR_ORDER_NUMBER, order);
    set_text(H, BL_HDR_STATUS, "Y");
    put_record(H, n);
    // The driver's keys of the invoice, as read from the header.
    EXPECT_EQ(dd_get_field(2, BL_HDR_ORDER_NUMBER.number, state.order, slot(H)), RC_OK);
    EXPECT_EQ(dd_get_field(2, BL_HDR_CUSTOMER_NUMBER.number, state.customer, slot(H)), RC_OK);
    EXPECT_EQ(dd_get_field(2, BL_HDR_CUSTOMER_NAME.number, state.customer_name, slot(H)), RC_OK);
    std::vector<std::int32_t> recs;
    for (const LineSpec& ls : lines) {
      EXPECT_EQ(dd_clear_group(REC_GROUP_DATA, slot(L)), RC_OK);
      set_long(L, BL_LINE_HEADER_REC, n);
      set_long(L, BL_LINE_ITEM_REC, ls.item);
      set_text(L, BL_LINE_ITEM_NUMBER, ls.number);
      set(L, BL_LINE_QTY_ORDERED, ls.ordered);
      set(L, BL_LINE_QTY_SHIPPED, ls.shipped);
      set(L, BL_LINE_PRICE, ls.price);
      set_long(L, BL_LINE_DATE, 38125);
      EXPECT_EQ(dd_put_field(2, BL_LINE_WAREHOUSE.number, &ls.warehouse, slot(L)), RC_OK);
      set_text(L, BL_LINE_POSTING_STATUS, ls.status);
      std::int32_t r = 0;
      EXPECT_EQ(rec_op(REC_GROUP_DATA, &r, slot(L), 'A'), RC_OK);
      if (ls.serial != nullptr) {
        EXPECT_EQ(dd_clear_group(REC_GROUP_DATA, slot(S)), RC_OK);
        set_long(S, BL_SER_LINE_REC, r);
        set_text(S, BL_SER_NUMBER, ls.serial);
        set(S, BL_SER_QTY, ls.shipped);
        set(S, BL_SER_COST, 70.0);
        set(S, BL_SER_PRICE, ls.price);
        std::int32_t sr = 0;
        EXPECT_EQ(rec_op(REC_GROUP_DATA, &sr, slot(S), 'A'), RC_OK);
        get_record(L, r);
        set_long(L, BL_LINE_FIRST_SERIAL, sr);
        set_long(L, BL_LINE_LAST_SERIAL, sr);
        put_record(L, r);
      }
      recs.push_back(r);
    }
    for (std::size_t i = 0; i < recs.size(); ++i) {
      get_record(L, recs[i]);
      set_long(L, BL_LINE_PREV, i == 0 ? 0 : recs[i - 1]);
      set_long(L, BL_LINE_NEXT, i + 1 == recs.size() ? 0 : recs[i + 1]);
      put_record(L, recs[i]);
    }
    get_record(H, n);
    set_long(H, BL_HDR_FIRST_LINE, recs.front());
    set_long(H, BL_HDR_LAST_LINE, recs.back());
    put_record(H, n);
    lines_ = recs;
    return n;
  }
  std::vector<std::int32_t> lines_;

  // Pass 1 on invoice n as the driver calls it.
  static int post(std::int32_t n) {
    msg_shown = 0;
    get_record(H, n);
    return bl08_post_lines_in();
  }
  std::string statuses() const {
    std::string v;
    for (std::int32_t r : lines_) {
      get_record(L, r);
      char s[4] = {};
      EXPECT_EQ(dd_get_field(2, BL_LINE_POSTING_STATUS.number, s, slot(L)), RC_OK);
      v += s[0] == 0 || s[0] == ' ' ? '-' : s[0];
    }
    return v;
  }

  // Adds a commitment record of `item` at the end of its chain.
  static void commit(std::int32_t item, const Commitment& c) {
    const int it = in(IN_FILE_ITEMS);
    const int k = in(IN_FILE_COMMITMENTS);
    in_get(IN_FILE_ITEMS, item);
    OrderChain d{in_lng(IN_FILE_ITEMS, IN_ITEM_LAST_COMMIT),
                 in_lng(IN_FILE_ITEMS, IN_ITEM_FIRST_COMMIT),
                 in_lng(IN_FILE_ITEMS, IN_ITEM_LAST_COMMIT),
                 0,
                 k,
                 IN_COMMIT_NEXT.number,
                 IN_COMMIT_PREV.number};
    ASSERT_EQ(dd_clear_group(REC_GROUP_DATA, k), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_COMMIT_ITEM.number, &item, k), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_COMMIT_ORDER_NUMBER.number, c.order.c_str(), k), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_COMMIT_CUSTOMER.number, c.customer.c_str(), k), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_COMMIT_KIND.number, c.kind.c_str(), k), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_COMMIT_WAREHOUSE.number, &c.warehouse, k), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_COMMIT_QTY.number, &c.qty, k), RC_OK);
    ASSERT_EQ(bl08_chain_insert(d, 1), RC_OK);
    in_get(IN_FILE_ITEMS, item);
    ASSERT_EQ(dd_put_field(2, IN_ITEM_FIRST_COMMIT.number, &d.first, it), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_ITEM_LAST_COMMIT.number, &d.last, it), RC_OK);
    std::int32_t n = item;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, it, 'P'), RC_OK);
  }
  static void set_committed(std::int32_t item, double q) {
    in_get(IN_FILE_ITEMS, item);
    ASSERT_EQ(dd_put_field(2, IN_ITEM_QTY_COMMITTED.number, &q, in(IN_FILE_ITEMS)), RC_OK);
    std::int32_t n = item;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, in(IN_FILE_ITEMS), 'P'), RC_OK);
  }
  // The item's commitments in chain order, both links checked.
  static std::vector<Commitment> commitments(std::int32_t item) {
    std::vector<Commitment> v;
    in_get(IN_FILE_ITEMS, item);
    std::int32_t prev = 0;
    for (std::int32_t r = in_lng(IN_FILE_ITEMS, IN_ITEM_FIRST_COMMIT); r > 0 && v.size() < 20;) {
      in_get(IN_FILE_COMMITMENTS, r);
      EXPECT_EQ(in_lng(IN_FILE_COMMITMENTS, IN_COMMIT_PREV), prev);
      std::int16_t w = 0;
      EXPECT_EQ(dd_get_field(2, IN_COMMIT_WAREHOUSE.number, &w, in(IN_FILE_COMMITMENTS)), RC_OK);
      v.push_back({in_text(IN_FILE_COMMITMENTS, IN_COMMIT_ORDER_NUMBER),
                   in_text(IN_FILE_COMMITMENTS, IN_COMMIT_CUSTOMER),
                   in_text(IN_FILE_COMMITMENTS, IN_COMMIT_KIND), w,
                   in_dbl(IN_FILE_COMMITMENTS, IN_COMMIT_QTY)});
      prev = r;
      r = in_lng(IN_FILE_COMMITMENTS, IN_COMMIT_NEXT);
    }
    in_get(IN_FILE_ITEMS, item);
    EXPECT_EQ(in_lng(IN_FILE_ITEMS, IN_ITEM_LAST_COMMIT), prev);
    return v;
  }
  static double committed(std::int32_t item) {
    in_get(IN_FILE_ITEMS, item);
    return in_dbl(IN_FILE_ITEMS, IN_ITEM_QTY_COMMITTED);
  }

  // The data set's files, name and bytes.
  std::map<std::string, std::string> files(const char* prefix) const {
    std::map<std::string, std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() + "user/")) {
      const std::string name = e.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      std::ifstream f(e.path(), std::ios::binary);
      v[name] = std::string(std::istreambuf_iterator<char>(f), {});
    }
    return v;
  }
  void restore(const std::map<std::string, std::string>& saved) {
    rec_close_all();
    for (const auto& [name, bytes] : saved) {
      std::ofstream f(dir.path() + "user/" + name, std::ios::binary | std::ios::trunc);
      f << bytes;
    }
    reopen();
  }
  // Sets the capacity of inventory file f to its records in use and `free`
  // more; the capacity it had.
  static std::int32_t set_room(int f, std::int32_t free) {
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, in(f)), RC_OK);
    const std::int32_t had = h.capacity;
    h.capacity = h.in_use + free;
    rec_swap_header(&h);
    EXPECT_EQ(rec_write(&h, 0, sizeof h, in(f)), RC_OK);
    return had;
  }
  static void put_capacity(int f, std::int32_t capacity) {
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, in(f)), RC_OK);
    h.capacity = capacity;
    rec_swap_header(&h);
    EXPECT_EQ(rec_write(&h, 0, sizeof h, in(f)), RC_OK);
  }
};

// Four lines, each needing records of its own files: WIDGET-200 shipping 2
// of 5 without an order (a transaction, a "B" commitment of 3), a return of
// one GLOVES-L into warehouse 1, which it lacks, without cost layers (a
// transaction, a new layer, the warehouse record), DRILL-18V
// with serial DR18-510 not on file (a transaction, the serial, its
// warehouse record) and WIDGET-100 from warehouse 3, which it lacks (a
// transaction, the warehouse record, between warehouses 2 and 5). With
// exactly the room the invoice needs it posts; with one file one record
// short of what line k needs, 31 names that file, lines before k are posted
// and k and after untouched; a rerun with room then leaves the inventory
// files byte for byte as the run that had room from the start.
TEST_F(Bl08Inventory, AFileOneShortStopsBeforeTheLineAndARerunPostsEachOnce) {
  // WIDGET-100 keeps warehouses 1 and 2; a record for warehouse 5 after them.
  {
    const int s = in(IN_FILE_ITEM_STOCK);
    in_get(IN_FILE_ITEMS, kWidget);
    OrderChain d{in_lng(IN_FILE_ITEMS, FieldRef{2, IN_ITEM_FIRST_WAREHOUSE.number + 1}),
                 in_lng(IN_FILE_ITEMS, IN_ITEM_FIRST_WAREHOUSE),
                 in_lng(IN_FILE_ITEMS, FieldRef{2, IN_ITEM_FIRST_WAREHOUSE.number + 1}),
                 0,
                 s,
                 IN_STOCK_NEXT.number,
                 IN_STOCK_PREV.number};
    ASSERT_EQ(dd_clear_group(REC_GROUP_DATA, s), RC_OK);
    const std::uint8_t kind = IN_STOCK_KIND_ITEM_WAREHOUSE;
    const std::int16_t five = 5;
    const double qty = 7;
    ASSERT_EQ(dd_put_field(2, IN_STOCK_KIND.number, &kind, s), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_STOCK_OWNER.number, &kWidget, s), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_STOCK_WAREHOUSE.number, &five, s), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_STOCK_QTY.number, &qty, s), RC_OK);
    ASSERT_EQ(bl08_chain_insert(d, 1), RC_OK);
    in_get(IN_FILE_ITEMS, kWidget);
    ASSERT_EQ(dd_put_field(2, IN_ITEM_FIRST_WAREHOUSE.number, &d.first, in(IN_FILE_ITEMS)), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_ITEM_FIRST_WAREHOUSE.number + 1, &d.last, in(IN_FILE_ITEMS)),
              RC_OK);
    std::int32_t n = kWidget;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, in(IN_FILE_ITEMS), 'P'), RC_OK);
  }
  const std::int32_t n = add({{kHeavy, "WIDGET-200", 5, 2, 9.75},
                              {kGloves, "GLOVES-L", -1, -1, 8.5},
                              {kDrill, "DRILL-18V", 1, 1, 129.0, 1, "DR18-510"},
                              {kWidget, "WIDGET-100", 1, 1, 4.5, 3}});
  // What each line writes, by file.
  const std::map<int, std::vector<std::int32_t>> needs = {
      {IN_FILE_TRANSACTIONS, {1, 1, 1, 1}},
      {IN_FILE_ITEM_STOCK, {0, 2, 1, 1}},
      {IN_FILE_SERIALS, {0, 0, 1, 0}},
      {IN_FILE_COMMITMENTS, {1, 0, 0, 0}},
  };
  const auto pristine = files("KX");

  // With exactly the room the whole invoice needs.
  std::map<int, std::int32_t> capacity;
  for (const auto& [f, v] : needs) {
    std::int32_t all = 0;
    for (std::int32_t c : v) all += c;
    capacity[f] = set_room(f, all);
  }
  ASSERT_EQ(post(n), 0) << con.take();
  EXPECT_EQ(statuses(), "IIII");
  for (const auto& [f, c] : capacity) put_capacity(f, c);
  // Warehouse 3 went between 2 and 5.
  {
    std::vector<int> order;
    in_get(IN_FILE_ITEMS, kWidget);
    for (std::int32_t r = in_lng(IN_FILE_ITEMS, IN_ITEM_FIRST_WAREHOUSE); r > 0 && order.size() < 9;
         r = in_lng(IN_FILE_ITEM_STOCK, IN_STOCK_NEXT)) {
      in_get(IN_FILE_ITEM_STOCK, r);
      std::int16_t w = 0;
      EXPECT_EQ(dd_get_field(2, IN_STOCK_WAREHOUSE.number, &w, in(IN_FILE_ITEM_STOCK)), RC_OK);
      order.push_back(w);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 5}));
  }
  rec_close_all();
  const auto reference = files("KXIN");
  reopen();

  const struct {
    int file;
    int line;  // from 0
    const char* name;
  } cases[] = {
      {IN_FILE_TRANSACTIONS, 0, "KXIN0112.DAT"}, {IN_FILE_TRANSACTIONS, 2, "KXIN0112.DAT"},
      {IN_FILE_ITEM_STOCK, 1, "KXIN0106.DAT"},   {IN_FILE_ITEM_STOCK, 2, "KXIN0106.DAT"},
      {IN_FILE_ITEM_STOCK, 3, "KXIN0106.DAT"},   {IN_FILE_SERIALS, 2, "KXIN0108.DAT"},
      {IN_FILE_COMMITMENTS, 0, "KXIN0110.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " short for line " + std::to_string(c.line + 1));
    restore(pristine);
    std::int32_t before = 0;
    const std::vector<std::int32_t>& v = needs.at(c.file);
    for (int i = 0; i < c.line; ++i) before += v[static_cast<std::size_t>(i)];
    const std::int32_t had = set_room(c.file, before + v[static_cast<std::size_t>(c.line)] - 1);
    con.take();
    ses_screen_active = 1;
    EXPECT_EQ(post(n), 1);
    ses_screen_active = 0;
    const std::string out = con.take();
    EXPECT_NE(out.find(std::string("File Full: ") + c.name), std::string::npos) << out;
    std::string want(4, '-');
    for (int i = 0; i < c.line; ++i) want[static_cast<std::size_t>(i)] = 'I';
    EXPECT_EQ(statuses(), want);
    put_capacity(c.file, had);
    ASSERT_EQ(post(n), 0) << con.take();
    EXPECT_EQ(statuses(), "IIII");
    rec_close_all();
    const auto now = files("KXIN");
    for (const auto& [name, bytes] : reference)
      EXPECT_TRUE(now.at(name) == bytes) << name << " differs from the run with room";
    reopen();
  }
}

// Commitments a line changes: from an order, the order's records of the
// customer and warehouse released oldest first (4 gone, 5 left at 3) and
// the others kept; never below 0; without an order a shortfall adds "B",
// shipping more releases blank-order records of any kind letter; a kit's
// components get lower-case records.
TEST_F(Bl08Inventory, ShippingReleasesOrAddsCommitments) {
  // From an order of its own (the demo's order 1900 commits WIDGET-200
  // too): 6 of WIDGET-200.
  const std::string order = "    1950";
  const auto of_order = [&order] {
    std::vector<Commitment> v;
    for (const Commitment& c : commitments(kHeavy))
      if (c.order == order) v.push_back(c);
    return v;
  };
  const std::size_t others = commitments(kHeavy).size();
  commit(kHeavy, {order, "100002", "O", 1, 4});
  commit(kHeavy, {order, "100002", "O", 1, 5});
  commit(kHeavy, {order, "100001", "O", 1, 2});
  commit(kHeavy, {order, "100002", "O", 2, 3});
  set_committed(kHeavy, 14);
  ASSERT_EQ(post(add({{kHeavy, "WIDGET-200", 6, 6, 9.75}}, order.c_str())), 0) << con.take();
  std::vector<Commitment> left = of_order();
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].customer, "100002");
  EXPECT_DOUBLE_EQ(left[0].qty, 3);
  EXPECT_EQ(left[1].customer, "100001");
  EXPECT_EQ(left[2].warehouse, 2);
  EXPECT_EQ(commitments(kHeavy).size(), others + 3) << "other orders' records kept";
  EXPECT_DOUBLE_EQ(committed(kHeavy), 8);

  // Released past what the item counts: 0, not below.
  set_committed(kHeavy, 1);
  ASSERT_EQ(post(add({{kHeavy, "WIDGET-200", 3, 3, 9.75}}, order.c_str())), 0) << con.take();
  EXPECT_EQ(of_order().size(), 2u);
  EXPECT_DOUBLE_EQ(committed(kHeavy), 0);

  // Without an order: 8 of 10 adds "B" 2 after the last.
  ASSERT_EQ(post(add({{kGloves, "GLOVES-L", 10, 8, 8.5}})), 0) << con.take();
  left = commitments(kGloves);
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left.back().kind, "B");
  EXPECT_EQ(left.back().customer, "100002");
  EXPECT_EQ(left.back().order, "");
  EXPECT_DOUBLE_EQ(left.back().qty, 2);
  const double gloves = committed(kGloves);

  // Shipping 5 of 2 releases 3 of the blank-order records of 100002 and
  // warehouse 1, oldest first, whatever their kind.
  commit(kGloves, {"", "100002", "o", 1, 1});
  commit(kGloves, {"", "100003", "B", 1, 4});
  set_committed(kGloves, gloves + 5);
  ASSERT_EQ(post(add({{kGloves, "GLOVES-L", 2, 5, 8.5}})), 0) << con.take();
  left = commitments(kGloves);
  ASSERT_EQ(left.size(), 1u) << "the B of 2 and the o of 1 released";
  EXPECT_EQ(left[0].customer, "100003");
  EXPECT_DOUBLE_EQ(committed(kGloves), gloves + 5 - 3);

  // A kit short by one: "B" for the kit, "b" for each of its components.
  ASSERT_EQ(post(add({{kKitDesk, "KIT-DESK", 2, 1, 480.0}})), 0) << con.take();
  ASSERT_EQ(commitments(kKitDesk).size(), 1u);
  EXPECT_EQ(commitments(kKitDesk)[0].kind, "B");
  for (std::int32_t part : {12, 13, 17}) {
    const std::vector<Commitment> c = commitments(part);
    ASSERT_FALSE(c.empty()) << part;
    EXPECT_EQ(c.back().kind, "b") << part;
    EXPECT_DOUBLE_EQ(c.back().qty, 1) << part;
  }
}

// Pass 3 over invoices posted to receivables ('U') and others: deleted
// when every line with a stock item is 'B' (lines without one, 0 or -1,
// count whatever their status), kept when a stock line is 'I'; 'N' and 'Y'
// never; an invoice whose line chain runs into another invoice's line is
// kept, and so is that invoice.
TEST_F(Bl08Inventory, PassThreeDeletesOnlyInvoicesPostedInFull) {
  std::strcpy(state.from_number, "        ");
  std::strcpy(state.to_number, "zzzzzzzz");
  std::strcpy(state.from_customer, "      ");
  std::strcpy(state.to_customer, "zzzzzz");
  state.to_date = 73049;
  const struct {
    const char* number;
    const char* status;
    std::vector<LineSpec> lines;
    bool deleted;
  } cases[] = {
      {"    7801",
       "U",
       {{kWidget, "WIDGET-100", 1, 1, 4.5, 1, nullptr, "B"},
        {0, "TEXT LINE", 0, 0, 0, 0, nullptr, ""},
        {-1, "NON-INVENTORY", 1, 1, 50, 1, nullptr, "I"}},
       true},
      {"    7802",
       "U",
       {{kWidget, "WIDGET-100", 1, 1, 4.5, 1, nullptr, "B"},
        {kHeavy, "WIDGET-200", 1, 1, 9.75, 1, nullptr, "I"}},
       false},
      {"    7803", "N", {{kWidget, "WIDGET-100", 1, 1, 4.5, 1, nullptr, "B"}}, false},
      {"    7804", "Y", {{kWidget, "WIDGET-100", 1, 1, 4.5, 1, nullptr, "B"}}, false},
  };
  std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> made;
  for (const auto& c : cases) {
    const std::int32_t n = add(c.lines, "", c.number);
    get_record(H, n);
    set_text(H, BL_HDR_STATUS, c.status);
    put_record(H, n);
    made.emplace_back(n, lines_);
  }
  // 7805 'U' all 'B', its first line's chain running into the line of
  // 7806, which is printed and not posted yet.
  const std::int32_t a = add({{kWidget, "WIDGET-100", 1, 1, 4.5, 1, nullptr, "B"}}, "", "    7805");
  const std::int32_t a_line = lines_[0];
  const std::int32_t b = add({{kWidget, "WIDGET-100", 1, 1, 4.5, 1, nullptr, "B"}}, "", "    7806");
  const std::int32_t b_line = lines_[0];
  get_record(H, a);
  set_text(H, BL_HDR_STATUS, "U");
  put_record(H, a);
  get_record(L, a_line);
  set_long(L, BL_LINE_NEXT, b_line);
  put_record(L, a_line);

  bl08_delete_posted();

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].number);
    const bool gone = rec_is_free(made[i].first, slot(H)) != RC_IN_USE;
    EXPECT_EQ(gone, cases[i].deleted);
    for (std::int32_t r : made[i].second)
      EXPECT_EQ(rec_is_free(r, slot(L)) != RC_IN_USE, cases[i].deleted) << "line " << r;
  }
  EXPECT_EQ(rec_is_free(a, slot(H)), RC_IN_USE) << "its chain reached another invoice";
  EXPECT_EQ(rec_is_free(a_line, slot(L)), RC_IN_USE);
  EXPECT_EQ(rec_is_free(b_line, slot(L)), RC_IN_USE) << "another invoice's line is never taken";
  EXPECT_EQ(rec_is_free(b, slot(H)), RC_IN_USE);
}

// Pass 3 keeps an invoice whose header or line box chain reaches a box of
// another owner: removing it would take that box too, or leave its chain
// pointing at a freed record.
TEST_F(Bl08Inventory, PassThreeKeepsAnInvoiceWhoseBoxChainReachesAnotherOwner) {
  std::strcpy(state.from_number, "        ");
  std::strcpy(state.to_number, "zzzzzzzz");
  std::strcpy(state.from_customer, "      ");
  std::strcpy(state.to_customer, "zzzzzz");
  state.to_date = 73049;
  const int boxes = slot(BL_FILE_BOXES);
  std::int32_t foreign = 1;
  while (rec_is_free(foreign, boxes) != RC_IN_USE) ++foreign;
  const std::vector<std::uint8_t> box_before = disk(BL_FILE_BOXES, foreign);
  for (const bool on_header : {true, false}) {
    SCOPED_TRACE(on_header ? "header box" : "line box");
    const std::int32_t n = add({{kWidget, "WIDGET-100", 1, 1, 4.5, 1, nullptr, "B"}}, "",
                               on_header ? "    7807" : "    7808");
    const std::int32_t line = lines_[0];
    get_record(H, n);
    set_text(H, BL_HDR_STATUS, "U");
    if (on_header) set_long(H, BL_HDR_FIRST_BOX, foreign);
    put_record(H, n);
    if (!on_header) {
      get_record(L, line);
      set_long(L, BL_LINE_FIRST_BOX, foreign);
      put_record(L, line);
    }

    bl08_delete_posted();

    EXPECT_EQ(rec_is_free(n, slot(H)), RC_IN_USE) << "removed over another owner's box";
    EXPECT_EQ(rec_is_free(line, slot(L)), RC_IN_USE);
    EXPECT_EQ(rec_is_free(foreign, boxes), RC_IN_USE);
    EXPECT_EQ(disk(BL_FILE_BOXES, foreign), box_before);
  }
}

// A delete that fails in pass 3 is reported and ends the pass: the invoice
// in hand keeps its header, the one after it is not touched.
TEST_F(Bl08Inventory, AFailedDeleteEndsPassThree) {
  std::strcpy(state.from_number, "        ");
  std::strcpy(state.to_number, "zzzzzzzz");
  std::strcpy(state.from_customer, "      ");
  std::strcpy(state.to_customer, "zzzzzz");
  state.to_date = 73049;
  std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> made;
  for (const char* number : {"    7811", "    7812"}) {
    const std::int32_t n = add({{kWidget, "WIDGET-100", 1, 1, 4.5, 1, nullptr, "B"},
                                {kHeavy, "WIDGET-200", 2, 2, 9.75, 1, nullptr, "B"}},
                               "", number);
    get_record(H, n);
    set_text(H, BL_HDR_STATUS, "U");
    put_record(H, n);
    made.emplace_back(n, lines_);
  }
  const auto in_use = [&](std::int32_t r, int file) {
    return rec_is_free(r, slot(file)) == RC_IN_USE;
  };
  os_fault_clear();
  // The second write of pass 3 (in the first line's delete) fails; the rest
  // succeed, so a pass that went on would remove the second invoice.
  os_fault_arm(OsCall::Pwrite, 2, OS_EIO);
  bl08_delete_posted();
  const long fired = os_fault_fired();
  os_fault_clear();
  ASSERT_GE(fired, 1);
  EXPECT_NE(con.output().find("File Not Open Or System Error"), std::string::npos) << con.output();
  EXPECT_TRUE(in_use(made[0].first, H)) << "the header went before its lines";
  EXPECT_TRUE(in_use(made[1].first, H)) << "pass 3 went on after a failure";
  for (std::int32_t r : made[1].second) EXPECT_TRUE(in_use(r, L)) << r;
}

// A kit line without a cost of its own is costed from its components'
// layers without using them up; the components' posting then takes its
// own quantity from them once: DESK-OAK's layers 1 @ 200 and 5 @ 260 give
// the desk set 200 + LAMP-DESK 15 + STAPLER 5.50 = 220.50, and leave 5 @ 260.
TEST_F(Bl08Inventory, AKitIsCostedFromItsComponentsLayersWhichItsPostingUsesOnce) {
  constexpr std::int32_t kDesk = 12;
  const int s = in(IN_FILE_ITEM_STOCK);
  for (const auto& [q, cost] : std::vector<std::pair<double, double>>{{1, 200}, {5, 260}}) {
    in_get(IN_FILE_ITEMS, kDesk);
    OrderChain d{in_lng(IN_FILE_ITEMS, IN_ITEM_LAST_LAYER),
                 in_lng(IN_FILE_ITEMS, IN_ITEM_FIRST_LAYER),
                 in_lng(IN_FILE_ITEMS, IN_ITEM_LAST_LAYER),
                 0,
                 s,
                 IN_STOCK_NEXT.number,
                 IN_STOCK_PREV.number};
    ASSERT_EQ(dd_clear_group(REC_GROUP_DATA, s), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_STOCK_OWNER.number, &kDesk, s), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_STOCK_QTY.number, &q, s), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_STOCK_AMOUNT.number, &cost, s), RC_OK);
    ASSERT_EQ(bl08_chain_insert(d, 1), RC_OK);
    in_get(IN_FILE_ITEMS, kDesk);
    ASSERT_EQ(dd_put_field(2, IN_ITEM_FIRST_LAYER.number, &d.first, in(IN_FILE_ITEMS)), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_ITEM_LAST_LAYER.number, &d.last, in(IN_FILE_ITEMS)), RC_OK);
    std::int32_t n = kDesk;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, in(IN_FILE_ITEMS), 'P'), RC_OK);
  }
  ASSERT_EQ(post(add({{kKitDesk, "KIT-DESK", 1, 1, 480.0}})), 0) << con.take();
  get_record(L, lines_[0]);
  EXPECT_DOUBLE_EQ(dbl(L, BL_LINE_COST), 220.5);
  in_get(IN_FILE_ITEMS, kKitDesk);
  EXPECT_DOUBLE_EQ(in_dbl(IN_FILE_ITEMS, IN_ITEM_COST_OF_SALES), 220.5);
  std::vector<std::pair<double, double>> left;
  in_get(IN_FILE_ITEMS, kDesk);
  for (std::int32_t r = in_lng(IN_FILE_ITEMS, IN_ITEM_FIRST_LAYER); r > 0 && left.size() < 5;
       r = in_lng(IN_FILE_ITEM_STOCK, IN_STOCK_NEXT)) {
    in_get(IN_FILE_ITEM_STOCK, r);
    left.emplace_back(in_dbl(IN_FILE_ITEM_STOCK, IN_STOCK_QTY),
                      in_dbl(IN_FILE_ITEM_STOCK, IN_STOCK_AMOUNT));
  }
  EXPECT_EQ(left, (std::vector<std::pair<double, double>>{{5, 260}}));
}

// A layer used up is unlinked while another station holds the layer after
// it: the removal waits for the lock and relinks the neighbour once it is
// given back.
TEST_F(Bl08Inventory, RemovalWaitsForAHeldNeighbour) {
  const int s = in(IN_FILE_ITEM_STOCK);
  std::vector<std::int32_t> layer;
  OrderChain d{0, 0, 0, 0, s, IN_STOCK_NEXT.number, IN_STOCK_PREV.number};
  for (double q : {5.0, 3.0, 2.0}) {
    d.position = d.last;
    ASSERT_EQ(dd_clear_group(REC_GROUP_DATA, s), RC_OK);
    ASSERT_EQ(dd_put_field(2, IN_STOCK_QTY.number, &q, s), RC_OK);
    ASSERT_EQ(bl08_chain_insert(d, 1), RC_OK);
    layer.push_back(d.new_record);
  }
  LockStation other(IN_MODULE, "01", IN_FILE_ITEM_STOCK);
  ASSERT_TRUE(other.hold(layer[1]));
  rec_close_all();
  ChildStation remover([this, &d, &layer](ChildStation& self) {
    reopen();
    d.slot = in(IN_FILE_ITEM_STOCK);
    d.new_record = layer[0];
    self.signal('s');
    const int rc = bl08_chain_remove(d);
    self.signal('d');
    return rc == RC_OK && d.first == layer[1] ? 0 : 1;
  });
  ASSERT_EQ(remover.await(), 's');
  reopen();
  other.release();
  ASSERT_EQ(remover.await(), 'd');
  EXPECT_EQ(remover.join(), 0);
  in_get(IN_FILE_ITEM_STOCK, layer[1]);
  EXPECT_EQ(in_lng(IN_FILE_ITEM_STOCK, IN_STOCK_PREV), 0) << "relinked after the release";
  EXPECT_NE(rec_is_free(layer[0], in(IN_FILE_ITEM_STOCK)), RC_IN_USE);
}

}  // namespace

namespace {

// The first write after the receivables files are opened again, once
// inventory's were: the first write of pass 2 fails.
bool inventory_opened = false;
int (*real_open)(const char*, int, int) = nullptr;
int open_arming_pass_2(const char* path, int flags, int mode) {
  const std::string p = path;
  if (p.find("KXIN0101.DAT") != std::string::npos) inventory_opened = true;
  if (inventory_opened && p.find("KXAR0101.DAT") != std::string::npos) {
    inventory_opened = false;
    os_fault_arm(OsCall::Pwrite, 1, OS_EIO);
  }
  return real_open(path, flags, mode);
}

std::string inventory_files(const std::string& user) {
  std::string all;
  for (const char* f :
       {"KXIN0101.DAT", "KXIN0106.DAT", "KXIN0108.DAT", "KXIN0110.DAT", "KXIN0112.DAT"}) {
    std::ifstream in(user + f, std::ios::binary);
    all += std::string(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

// 5001 printed: a run whose first write after pass 1 fails leaves its lines
// posted to inventory and marked; the next run posts nothing of them again.
TEST(Bl08Rerun, AFaultAfterPassOneLeavesNothingForTheNextRunToPostAgain) {
  DemoData demo;
  {
    int h = -1;
    FileListEntry list[] = {{-BL_FILE_INVOICE_HEADERS, DD_SHARED, &h}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    std::int32_t n = 1;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, h, 'G'), RC_OK);
    ASSERT_EQ(dd_put_field(2, BL_HDR_STATUS.number, "Y", h), RC_OK);
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, h, 'P'), RC_OK);
    rec_close_all();
  }
  const std::string before = inventory_files(demo.user());
  const std::string keys = "U\r" + std::string(6, '\r') + "N\rY\r";
  {
    DialogConsole con;
    con.type(keys + "\r\r\rQ\r");
    real_open = os_calls.open;
    os_calls.open = open_arming_pass_2;
    (void)run_program(KXBL08);
    os_calls.open = real_open;
    EXPECT_GT(os_fault_fired(), 0) << con.screen();
    os_fault_clear();
  }
  const std::string posted = inventory_files(demo.user());
  EXPECT_NE(posted, before) << "pass 1 posted 5001";
  {
    int l = -1;
    FileListEntry list[] = {{-BL_FILE_INVOICE_LINES, DD_SHARED, &l}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
    for (std::int32_t n : {1, 2}) {
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, l, 'G'), RC_OK);
      char s[4] = {};
      ASSERT_EQ(dd_get_field(2, BL_LINE_POSTING_STATUS.number, s, l), RC_OK);
      EXPECT_STREQ(s, "I") << "line " << n;
    }
    int h = -1;
    FileListEntry headers[] = {{-BL_FILE_INVOICE_HEADERS, DD_SHARED, &h}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(BL_MODULE, "01", headers), RC_OK);
    std::int32_t one = 1;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &one, h, 'G'), RC_OK);
    char s[4] = {};
    ASSERT_EQ(dd_get_field(2, BL_HDR_STATUS.number, s, h), RC_OK);
    EXPECT_STREQ(s, "Y") << "pass 2 stopped before 5001 was marked, so it is walked again";
    rec_close_all();
  }
  {
    DialogConsole con;
    con.type(keys + "\r\r\rQ\r");
    (void)run_program(KXBL08);
  }
  EXPECT_EQ(inventory_files(demo.user()), posted) << "the second run posted 5001 again";
}

}  // namespace
