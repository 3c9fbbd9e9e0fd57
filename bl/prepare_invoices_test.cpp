// Prepare Invoices run in this process on the demo data set, its keys typed
// through the dialog console: the hand-over of Transfer's list (broken and
// whole lists, the answers, invoices held elsewhere), the copies from the
// customer and its ship-tos, a new customer, the header checks, due dates,
// the recomputes at the save, invoice numbers, and the locks between
// stations.
//
// The demo: invoices 5001 (record 1, for 100001 on its ship-to 1, carrier 1,
// tax areas 1 and 2) and 5002 (record 2, printed, tax-exempt 100005);
// control 54 "    5003"; ten carrier records, 1-3 in use; the zone chart
// ZIP3 0-199 zone 2 ... 800-999 zone 6, zone carriers 1, 1, 2, 1, 3.
#include "bl/prepare_invoices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bl/bl_invoice_numbers.h"
#include "bl/bl_pricing.h"
#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/bl_round.h"
#include "ci/ci_program_test.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_linked.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/harness.h"
#include "tests/support/station.h"

namespace {

using harness::kUp;
using Bytes = std::vector<std::uint8_t>;

constexpr char kMainMenu[] = "Select- Quit,Add,Change,Turn Sure Off:";
constexpr char kLineMenu[] = "Select- Quit,Add,Change,Delete,Edit 1st. Page,Totals,Print:";
constexpr char kLineHeads[] = "Ln Item Number";
constexpr char kTake[] = "Take This Invoice (Y/N/Q)";
constexpr char kPages[] = ";0\r;0\r;0\r;0\r;0\r;0\r";  // the six header pages to their ends

// The billing and receivables files of company 01 opened in the test
// between runs (and closed with everything else).
struct Files {
  int headers = -1, lines = -1, numbers = -1, customers = -1, customer_numbers = -1;
  Files() {
    FileListEntry bl[] = {{-1, DD_SHARED, &headers},
                          {2, DD_SHARED, &lines},
                          {6, DD_SHARED, &numbers},
                          {0, 0, nullptr}};
    FileListEntry ar[] = {
        {-1, DD_SHARED, &customers}, {2, DD_SHARED, &customer_numbers}, {0, 0, nullptr}};
    msg_shown = 1;
    EXPECT_EQ(dd_open_files("KXBL", "01", bl), 0);
    EXPECT_EQ(dd_open_files("KXAR", "01", ar), 0);
    msg_shown = 0;
  }
  ~Files() {
    lock_release_all();
    rec_close_all();
    mem_reset();
  }
  std::int32_t highest(int slot) const {
    RecordFileHeader h{};
    return rec_read_header(&h, slot) == 0 ? h.highest : -1;
  }
  bool get(int slot, std::int32_t n) const { return rec_op(2, &n, slot, 'G') == 0; }
  std::string text(int slot, int field) const {
    char t[128] = {};
    (void)dd_get_field(2, field, t, slot);
    std::string s = t;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  double number(int slot, int field) const {
    double v = 0;
    (void)dd_get_field(2, field, &v, slot);
    return v;
  }
  std::int32_t day(int slot, int field) const {
    std::int32_t v = 0;
    (void)dd_get_field(2, field, &v, slot);
    return v;
  }
  int byte(int slot, int field) const {
    std::uint8_t v = 0;
    (void)dd_get_field(2, field, &v, slot);
    return v;
  }
  int int16(int slot, int field) const {
    std::int16_t v = 0;
    (void)dd_get_field(2, field, &v, slot);
    return v;
  }
  std::string next_number() const {
    std::int32_t zero = 0;
    char t[16] = {};
    if (rec_op(1, &zero, lines, 'G') != 0) return "(unreadable)";
    (void)dd_get_field(1, BL_CTL_NEXT_INVOICE_NUMBER.number, t, lines);
    return t;
  }
  // The record of an invoice number (0 none).
  std::int32_t invoice(const char* number) const {
    std::uint8_t key[32] = {};
    std::memcpy(key, number, 8);
    const std::int32_t n = idx_search(key, 8, 0, numbers);
    return n > 0 ? n : 0;
  }
  // The records of receivables holding a customer number.
  int customers_numbered(const char* number) const {
    int count = 0;
    for (std::int32_t n = 1; n <= highest(customers); ++n)
      if (rec_is_free(n, customers) == RC_IN_USE && get(customers, n) &&
          text(customers, 18) == number)
        ++count;
    return count;
  }
};

Bytes be32(std::int32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// An InvoiceHandoff list: record 0 with the count and the name, then entries.
Bytes handoff(std::int32_t count, const char* name,
              const std::vector<std::pair<std::int32_t, std::string>>& entries) {
  Bytes b = be32(count);
  b.insert(b.end(), name, name + 6);
  b.push_back(0);
  b.push_back(0);
  for (const auto& [rec, order] : entries) {
    Bytes r = be32(rec);
    b.insert(b.end(), r.begin(), r.end());
    std::string o = order;
    o.resize(8, ' ');
    b.insert(b.end(), o.begin(), o.end());
  }
  return b;
}

// On the demo's first two invoices, 5003 the next number.
class Prepare : public CiProgramTest<KXBL04> {
 protected:
  void SetUp() override { ASSERT_EQ(demo_keep_invoices_to(5002), RC_OK); }
  std::string work_file() const { return demo_.user() + "KXBL00WK.DAT"; }
  void write_work_file(const Bytes& b) const {
    std::ofstream out(work_file(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  Bytes work_bytes() const {
    std::ifstream in(work_file(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  bool screen_has(std::size_t at, const std::string& text) const {
    return con_.screen_at_key(at).find(text) != std::string::npos;
  }
  bool row_has(std::size_t at, int r, const std::string& text) const {
    return row_at(at, r).find(text) != std::string::npos;
  }
  static bool at_module_menu(const std::string& end) {
    return end == "P00" || end.ends_with("KXBL0002.OVR");
  }
};

// ---- the hand-over ----

struct ListCase {
  const char* name;
  Bytes list;
  std::vector<std::string> offered;  // the order numbers offered, in turn
};

TEST_F(Prepare, OnlyWholeEntriesOfTransfersListAreOfferedAndTheListIsDeleted) {
  const std::vector<ListCase> cases = {
      {"another program's list", handoff(2, "KXBL05", {{1, "1001"}, {2, "1002"}}), {}},
      {"a count of 0", handoff(0, "KXBL03", {{1, "1001"}}), {}},
      {"a negative count", handoff(-1, "KXBL03", {{1, "1001"}}), {}},
      {"a short record 0", Bytes{0, 0, 0, 1, 'K', 'X', 'B', 'L'}, {}},
      {"a count beyond the file",
       [] {
         Bytes b = handoff(3, "KXBL03", {{1, "    1001"}});
         b.insert(b.end(), {0, 0, 0, 2, ' ', ' '});  // half an entry
         return b;
       }(),
       {"    1001"}},
      {"a taken entry", handoff(2, "KXBL03", {{0, "    1001"}, {2, "    1002"}}), {"    1002"}},
  };
  Keys k;
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    write_work_file(c.list);
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < c.offered.size(); ++i) {
      at.push_back(k.mark());
      k << "N\r";
    }
    const std::size_t menu = k.mark();
    k << "Q\r";
    EXPECT_TRUE(at_module_menu(run(k)));
    for (std::size_t i = 0; i < c.offered.size(); ++i) {
      EXPECT_TRUE(row_has(at[i], 20, kTake)) << row_at(at[i], 20);
      EXPECT_TRUE(row_has(at[i], 20, c.offered[i])) << row_at(at[i], 20);
    }
    EXPECT_TRUE(row_has(menu, 22, kMainMenu)) << row_at(menu, 22);
    EXPECT_FALSE(std::filesystem::exists(work_file()));
  }
}

TEST_F(Prepare, QEndsTheHandOverAndATakenEntryIsZeroedBeforeItsInvoiceIsEdited) {
  write_work_file(handoff(3, "KXBL03", {{1, "    1001"}, {2, "    1002"}, {1, "    1003"}}));
  Keys k;
  k << "N\r";  // 1001 passed
  const std::size_t taken = k.mark();
  k << "Y\r";  // 1002's invoice 5002 taken
  const std::size_t editing = k.mark();
  k << "\r\r" << kPages << "Y\rQ\r";
  const std::size_t quit_at = k.mark();
  k << "Q\r";  // the next entry: the list ends
  const std::size_t menu = k.mark();
  k << "Q\r";
  Bytes during;
  EXPECT_TRUE(at_module_menu(run(k, [&](std::size_t n) {
    if (n == editing) during = work_bytes();
  })));
  EXPECT_TRUE(row_has(taken, 20, "    1002")) << row_at(taken, 20);
  EXPECT_TRUE(row_has(editing, 2, "5002")) << row_at(editing, 2);
  EXPECT_TRUE(row_has(editing, 3, "EASTSIDE SCHOOL DISTRICT")) << row_at(editing, 3);
  ASSERT_EQ(during.size(), 48u);
  EXPECT_EQ(Bytes(during.begin() + 24, during.begin() + 36), Bytes(12, 0));  // entry 2 zeroed
  EXPECT_EQ(during[12 + 3], 1);  // entry 1, passed, as it was
  EXPECT_EQ(during[36 + 3], 1);  // entry 3 not reached yet
  EXPECT_TRUE(row_has(quit_at, 20, "    1003")) << row_at(quit_at, 20);
  EXPECT_TRUE(row_has(menu, 22, kMainMenu)) << row_at(menu, 22);
  EXPECT_FALSE(std::filesystem::exists(work_file()));
}

// A handed-over invoice that another station holds is passed over with its
// code; one that is no longer on file is passed over silently.
TEST_F(Prepare, AHandedOverInvoiceHeldElsewhereOrGoneIsPassedOver) {
  write_work_file(handoff(3, "KXBL03", {{1, "    1001"}, {250, "    1009"}, {2, "    1002"}}));
  LockStation other("KXBL", "01", 1);
  ASSERT_TRUE(other.hold(1));
  Keys k;
  k << "Y\r";
  const std::size_t after_held = k.mark();
  k << "Y\r";  // record 250 is free: nothing to edit
  const std::size_t third = k.mark();
  k << "Q\r";
  k << "Q\r";
  EXPECT_TRUE(at_module_menu(run(k)));
  EXPECT_NE(con_.output().find("Record In Use By Another Station"), std::string::npos);
  EXPECT_TRUE(row_has(after_held, 20, "    1009")) << row_at(after_held, 20);
  EXPECT_TRUE(row_has(third, 20, "    1002")) << row_at(third, 20);
  other.release();
}

// ---- locks between stations ----

// The invoice in hand, handed over or changed, is held from its reading
// until its line menu is left: another station's lock answers 6 meanwhile.
TEST_F(Prepare, TheInvoiceInHandIsHeldUntilItsLineMenuIsLeft) {
  write_work_file(handoff(1, "KXBL03", {{2, "    1002"}}));
  LockStation other("KXBL", "01", 1);
  Keys k;
  k << "Y\r";
  const std::size_t number = k.mark();
  k << "\r\r" << kPages << "Y\r";
  const std::size_t line_menu = k.mark();
  k << "Q\r";
  const std::size_t menu = k.mark();
  k << "C\r4321\r";
  const std::size_t lookup = k.mark();
  k << "5001\r";
  const std::size_t changing = k.mark();
  k << kUp;
  const std::size_t left = k.mark();
  k << kUp << "Q\r";
  std::vector<std::pair<std::size_t, bool>> free_at;
  EXPECT_TRUE(at_module_menu(run(k, [&](std::size_t n) {
    if (n == number || n == line_menu || n == menu) free_at.push_back({n, other.can_lock(2)});
    if (n == lookup || n == changing || n == left) free_at.push_back({n, other.can_lock(1)});
  })));
  ASSERT_EQ(free_at.size(), 6u);
  EXPECT_FALSE(free_at[0].second);  // handed over: held from the start
  EXPECT_FALSE(free_at[1].second);  // in its line menu
  EXPECT_TRUE(free_at[2].second);   // the line menu left
  EXPECT_TRUE(free_at[3].second);   // Change: not looked up yet
  EXPECT_FALSE(free_at[4].second);  // 5001 found
  EXPECT_TRUE(free_at[5].second);   // escaped back to the number
  EXPECT_TRUE(row_has(line_menu, 22, kLineMenu)) << row_at(line_menu, 22);
}

TEST_F(Prepare, AnInvoiceAnotherStationChangesCannotBeOpened) {
  LockStation other("KXBL", "01", 1);
  ASSERT_TRUE(other.hold(1));
  Keys k;
  k << "C\r4321\r5001\r";
  const std::size_t refused = k.mark();
  k << kUp << "Q\r";
  EXPECT_TRUE(at_module_menu(run(k)));
  EXPECT_TRUE(screen_has(refused, "Record In Use By Another Station"))
      << con_.screen_at_key(refused);
  other.release();
}

// Two stations taking numbers at once: the second waits for record 0 of the
// line file and takes the number after the first's.
TEST(PrepareNumbers, TwoStationsTakeConsecutiveNumbers) {
  DemoData demo;
  ASSERT_EQ(demo_keep_invoices_to(5002), RC_OK);
  std::memcpy(ses_company, "01", 3);
  auto open_lines = [] {
    bl_clear_slots();
    FileListEntry list[] = {
        {-2, DD_SHARED, &bl_slot[2]}, {6, DD_SHARED, &bl_slot[6]}, {0, 0, nullptr}};
    return dd_open_files("KXBL", "01", list);
  };
  ChildStation other([&](ChildStation& me) {
    msg_shown = 1;
    if (open_lines() != 0) return 101;
    me.signal('+');
    (void)me.await();
    if (lock_acquire_record(0, bl_slot[2]) != RC_LOCKED) return 102;  // the first holds it
    me.signal('B');
    if (bl04_lock_wait(0, BL_FILE_INVOICE_LINES) != RC_OK) return 103;
    char number[16] = {};
    if (bl_take_next_invoice_number(number) != RC_OK) return 104;
    (void)lock_release_record(0, bl_slot[2]);
    return std::atoi(number) - 5000;
  });
  ASSERT_EQ(other.await(), '+');
  ASSERT_EQ(open_lines(), 0);
  ASSERT_EQ(bl04_lock_wait(0, BL_FILE_INVOICE_LINES), RC_OK);
  other.signal('G');
  ASSERT_EQ(other.await(), 'B');
  char number[16] = {};
  ASSERT_EQ(bl_take_next_invoice_number(number), RC_OK);
  EXPECT_STREQ(number, "    5003");
  (void)lock_release_record(0, bl_slot[2]);
  EXPECT_EQ(other.join(), 4);  // "    5004"
  rec_close_all();
}

// ---- invoice numbers ----

TEST_F(Prepare, ATypedNumberOnAnotherInvoiceIsRefusedAndAutoPassesOverOne) {
  Keys k;
  k << "A\r    5001\r\r100004\r" << kPages << "Y\r";
  const std::size_t refused = k.mark();
  k << "    7000\r";  // the number again; the rest of the header as it was
  const std::size_t saved = k.mark();
  k << kUp << "Q\r";
  k << "    5003\r\r100004\r" << kPages << "Y\r" << kUp
    << "Q\r";  // 5003 typed: the next AUTO passes it
  k << "\r\r100004\r" << kPages << "Y\r" << kUp << "Q\r";
  k << kUp << "Q\r";
  EXPECT_TRUE(at_module_menu(run(k)));
  EXPECT_TRUE(screen_has(refused, "Number Already On File")) << con_.screen_at_key(refused);
  EXPECT_TRUE(row_has(saved, 2, kLineHeads)) << row_at(saved, 2);  // adding its first line
  Files f;
  EXPECT_EQ(f.highest(f.headers), 5);
  EXPECT_EQ(f.invoice("    7000"), 3);
  EXPECT_EQ(f.invoice("    5003"), 4);
  EXPECT_EQ(f.invoice("    5004"), 5);
  EXPECT_EQ(f.next_number(), "    5005");
  ASSERT_TRUE(f.get(f.headers, 3));
  EXPECT_EQ(f.text(f.headers, 6), "100004");
}

// ---- copies ----

struct Expect {
  int field;
  const char* text;  // a text field's value (trailing blanks cut), or null
  double value;      // a number field's
};

// Receivables' one-byte fields among those checked (tax areas, carrier,
// price class), and the header's.
bool one_byte(int slot, const Files& f, int n) {
  if (slot == f.customers) return (n >= 40 && n <= 43) || n == 46 || n == 58;
  return n == 23 || n == 25 || (n >= 30 && n <= 33) || n == 49;
}

void check_fields(const Files& f, int slot, const std::vector<Expect>& want) {
  for (const Expect& e : want) {
    if (e.text != nullptr) {
      EXPECT_EQ(f.text(slot, e.field), e.text) << "field " << e.field;
      continue;
    }
    double v = 0;
    const int n = e.field;
    if (one_byte(slot, f, n))
      v = f.byte(slot, n);
    else if (n == 24)
      v = f.int16(slot, n);
    else if (n == 19 || n == 20 || n == 122 || n == 123)
      v = f.day(slot, n);
    else
      v = f.number(slot, n);
    EXPECT_EQ(v, e.value) << "field " << e.field;
  }
}

// 100004 has no ship-to: the customer's 24 fields, the ship-to the bill-to
// address; its carrier 1 is a zone carrier, so ZIP 970 (zone 6) gives 3.
TEST_F(Prepare, ACustomerWithoutShipTosGivesItsFieldsToTheHeader) {
  Keys k;
  k << "A\r\r\r100004\r";
  const std::size_t chosen = k.mark();
  k << ";0\r;0\r;0\r;0\r";
  k << "02.10.04\r;0\r;0\rY\r" << kUp << "Q\r" << kUp << "Q\r";
  EXPECT_TRUE(at_module_menu(run(k)));
  EXPECT_TRUE(row_has(chosen, 3, "DELTA BUILDERS")) << row_at(chosen, 3);
  EXPECT_TRUE(row_has(chosen, 3, "555-1004")) << row_at(chosen, 3);
  EXPECT_TRUE(row_has(chosen, 16, "TX0004")) << row_at(chosen, 16);
  Files f;
  ASSERT_TRUE(f.get(f.headers, 3));
  check_fields(f, f.headers,
               {{6, "100004", 0},
                {7, "DELTA BUILDERS", 0},
                {8, "168 MAIN STREET", 0},
                {9, "SUITE 4", 0},
                {10, "FAIRVIEW", 0},
                {11, "97024", 0},
                {12, "555-1004", 0},
                {24, nullptr, 4},
                {30, nullptr, 1},
                {31, nullptr, 0},
                {32, nullptr, 0},
                {33, nullptr, 0},
                {26, "GROUND", 0},
                {25, nullptr, 0},
                {107, "", 0},
                {23, nullptr, 3},
                {42, nullptr, 2},
                {13, "DELTA BUILDERS", 0},
                {14, "168 MAIN STREET", 0},
                {15, "SUITE 4", 0},
                {16, "FAIRVIEW", 0},
                {17, "97024", 0},
                {108, "555-1004", 0},
                {22, "2% 10 NET", 0},
                {49, nullptr, 0},
                {105, "N", 0},
                {124, "    5003", 0}});
  // Terms 30 and 10 days, not on a day of the next month.
  EXPECT_EQ(f.day(f.headers, 19), date_to_day("02.10.04"));
  EXPECT_EQ(f.day(f.headers, 122), date_to_day("03.11.04"));
  EXPECT_EQ(f.day(f.headers, 123), date_to_day("02.20.04"));
}

// 100001's first ship-to, its 11 fields; then ship-to 0 on another invoice:
// the bill-to address and the customer's tax areas, ship via and carrier.
TEST_F(Prepare, TheFirstShipToAndShipToZeroFillTheShipToFields) {
  Keys k;
  k << "A\r\r\r100001\r" << kPages << "Y\r" << kUp << "Q\r";
  k << "\r\r100001\r;0\r  0\r"
    << ";0\r;0\r;0\r;0\rY\r" << kUp << "Q\r" << kUp << "Q\r";
  EXPECT_TRUE(at_module_menu(run(k)));
  Files f;
  ASSERT_TRUE(f.get(f.headers, 3));
  check_fields(f, f.headers,
               {{49, nullptr, 1},
                {13, "ACME HARDWARE WAREHOUSE", 0},
                {14, "201 DOCK ROAD", 0},
                {15, "", 0},
                {16, "LAKEWOOD", 0},
                {17, "80226", 0},
                {108, "555-1001", 0},
                {30, nullptr, 1},
                {31, nullptr, 2},
                {32, nullptr, 0},
                {33, nullptr, 0},
                {26, "FREIGHT", 0},
                {23, nullptr, 3},  // ship-to carrier 1, ZIP 802: zone 6
                {7, "ACME HARDWARE", 0},
                {8, "117 MAIN STREET", 0}});
  ASSERT_TRUE(f.get(f.headers, 4));
  check_fields(f, f.headers,
               {{49, nullptr, 0},
                {13, "ACME HARDWARE", 0},
                {14, "117 MAIN STREET", 0},
                {15, "SUITE 1", 0},
                {16, "SPRINGFIELD", 0},
                {17, "62701", 0},
                {108, "555-1001", 0},
                {30, nullptr, 1},
                {31, nullptr, 2},
                {26, "GROUND", 0},
                {23, nullptr, 1}});  // the customer's carrier 1, ZIP 627: zone 5, carrier 1
}

// ---- a new customer ----

TEST_F(Prepare, ANewCustomerIsAddedToReceivablesWithTheInvoice) {
  Keys k;
  k << "A\r\r\r999999\r";
  const std::size_t question = k.mark();
  k << "Y\r";
  const std::size_t cleared = k.mark();
  k << "NEW CUSTOMER CO\r1 HARBOR WAY\r\rPORT ALLEN\r97301\r555-0199\r";
  k << "  0\r"
    << ";0\r;0\r;0\r";
  k << "NET 30\rUPS\r\r\r\r  3\r"
    << ";0\rY\r" << kUp << "Q\r" << kUp << "Q\r";
  EXPECT_TRUE(at_module_menu(run(k)));
  EXPECT_TRUE(row_has(question, 20, "Add New Customer (Y/N)")) << row_at(question, 20);
  EXPECT_TRUE(row_has(cleared, 3, "999999")) << row_at(cleared, 3);
  Files f;
  ASSERT_EQ(f.customers_numbered("999999"), 1);
  std::int32_t n = f.highest(f.customers);
  ASSERT_TRUE(f.get(f.customers, n));
  check_fields(f, f.customers,
               {{18, "999999", 0},
                {19, "NEW CUSTOMER CO", 0},
                {20, "1 HARBOR WAY", 0},
                {21, "", 0},
                {22, "PORT ALLEN", 0},
                {23, "97301", 0},
                {25, "555-0199", 0},
                {66, "NET 30", 0},
                {44, "UPS", 0},
                {40, nullptr, 3},
                {41, nullptr, 0}});
  ASSERT_TRUE(f.get(f.headers, 3));
  check_fields(f, f.headers,
               {{6, "999999", 0},
                {13, "NEW CUSTOMER CO", 0},
                {17, "97301", 0},
                {49, nullptr, 0},
                {30, nullptr, 3},
                {105, "N", 0},
                {24, nullptr, 0}});
}

// Another station adds the same number first: receivables keeps one.
TEST_F(Prepare, ANewCustomerAnotherStationAddedFirstIsNotAddedAgain) {
  ChildStation other([&](ChildStation& me) {
    msg_shown = 1;
    int customers = -1, numbers = -1;
    FileListEntry ar[] = {{-1, DD_SHARED, &customers}, {2, DD_SHARED, &numbers}, {0, 0, nullptr}};
    if (dd_open_files("KXAR", "01", ar) != 0) return 1;
    (void)me.await();
    if (dd_clear_group(2, customers) != 0) return 2;
    if (dd_put_field(2, 18, "999999", customers) != 0) return 3;
    if (dd_put_field(2, 19, "ADDED ELSEWHERE", customers) != 0) return 4;
    std::int32_t recno = 0;
    if (rec_op(2, &recno, customers, 'A') != 0) return 5;
    me.signal('A');
    return 0;
  });
  Keys k;
  k << "A\r\r\r999999\rY\rNEW CUSTOMER CO\r"
    << ";0\r  0\r;0\r;0\r;0\r;0\r";
  const std::size_t sure = k.mark();
  k << "Y\r" << kUp << "Q\r" << kUp << "Q\r";
  EXPECT_TRUE(at_module_menu(run(k, [&](std::size_t n) {
    if (n == sure) {
      other.signal('G');
      EXPECT_EQ(other.await(), 'A');
    }
  })));
  EXPECT_EQ(other.join(), 0);
  Files f;
  EXPECT_EQ(f.customers_numbered("999999"), 1);
  EXPECT_EQ(f.highest(f.headers), 3);  // the invoice is saved
  std::int32_t n = f.highest(f.customers);
  ASSERT_TRUE(f.get(f.customers, n));
  EXPECT_EQ(f.text(f.customers, 19), "ADDED ELSEWHERE");
}

// Receivables full: message 31 naming its file, no invoice, record 0 of the
// line file free again, the loop left.
TEST_F(Prepare, AFullCustomerFileSavesNothing) {
  {
    Files f;
    RecordFileHeader h{};
    ASSERT_EQ(rec_read_header(&h, f.customers), 0);
    h.in_use = h.capacity;
    ASSERT_EQ(rec_write_header(&h, f.customers), 0);
  }
  LockStation other("KXBL", "01", 2);
  Keys k;
  k << "A\r\r\r999999\rY\rNEW CUSTOMER CO\r"
    << ";0\r  0\r;0\r;0\r;0\r;0\rY\r";
  const std::size_t full = k.mark();
  k << " ";
  const std::size_t menu = k.mark();
  k << "Q\r";
  bool line_control_free = false;
  EXPECT_TRUE(at_module_menu(run(k, [&](std::size_t n) {
    if (n == menu) line_control_free = other.can_lock(0);
  })));
  EXPECT_TRUE(screen_has(full, "File Full: KXAR0101.DAT")) << con_.screen_at_key(full);
  EXPECT_TRUE(row_has(menu, 22, kMainMenu)) << row_at(menu, 22);
  EXPECT_TRUE(line_control_free);
  Files f;
  EXPECT_EQ(f.highest(f.headers), 2);
  EXPECT_EQ(f.customers_numbered("999999"), 0);
  EXPECT_EQ(f.next_number(), "    5004");  // taken before the customer, it stays used
}

// ---- header checks ----

// Page 59: 255 takes the zone's carrier, 0 passes, a carrier past the count
// or a free one gives 62 and the page again.
TEST_F(Prepare, TheCarrierPageTakesTheZonesCarrierAndRefusesOthers) {
  Keys k;
  k << "A\r\r\r100004\r;0\r;0\r;0\r";
  const std::size_t page = k.mark();
  k << "  11\r";
  const std::size_t past_count = k.mark();
  k << "   4\r";
  const std::size_t free_one = k.mark();
  k << " 255\r";
  const std::size_t zone = k.mark();
  k << ";0\r;0\rY\r" << kUp << "Q\r";  // saved with the zone's carrier
  k << "\r\r100004\r;0\r;0\r;0\r   0\r;0\r;0\rY\r" << kUp << "Q\r" << kUp
    << "Q\r";  // and with none
  EXPECT_TRUE(at_module_menu(run(k)));
  EXPECT_TRUE(row_has(page, 10, "Carrier (1-10)")) << row_at(page, 10);
  EXPECT_TRUE(screen_has(past_count, "Invalid Entry")) << con_.screen_at_key(past_count);
  EXPECT_TRUE(screen_has(free_one, "Invalid Entry")) << con_.screen_at_key(free_one);
  EXPECT_EQ(row_at(zone, 10).substr(18, 4), "   3");
  Files f;
  ASSERT_TRUE(f.get(f.headers, 3));
  EXPECT_EQ(f.byte(f.headers, 23), 3);
  ASSERT_TRUE(f.get(f.headers, 4));
  EXPECT_EQ(f.byte(f.headers, 23), 0);
}

TEST_F(Prepare, ASalespersonPastTheCountIsRefused) {
  Keys k;
  k << "A\r\r\r100004\r;0\r;0\r;0\r;0\r\r\r\r\r   99\r";
  const std::size_t refused = k.mark();
  k << "    3\r;0\rY\r" << kUp << "Q\r" << kUp << "Q\r";
  EXPECT_TRUE(at_module_menu(run(k)));
  EXPECT_TRUE(screen_has(refused, "Invalid Entry")) << con_.screen_at_key(refused);
  Files f;
  ASSERT_TRUE(f.get(f.headers, 3));
  EXPECT_EQ(f.int16(f.headers, 24), 3);
}

// Due dates on a day of the next month ('Y'): day 10 of the next month,
// December to January; the discount date on days.
TEST_F(Prepare, DueDatesOnADayOfTheNextMonthCrossTheYear) {
  {
    Files f;
    const std::int32_t n = 4;  // 100004
    ASSERT_TRUE(f.get(f.customers, n));
    ASSERT_EQ(f.text(f.customers, 18), "100004");
    const std::int16_t ten = 10;
    ASSERT_EQ(dd_put_field(2, 59, &ten, f.customers), 0);
    ASSERT_EQ(dd_put_field(2, 60, "Y", f.customers), 0);
    std::int32_t at = n;
    ASSERT_EQ(rec_op(2, &at, f.customers, 'P'), 0);
  }
  Keys k;
  k << "A\r\r\r100004\r;0\r;0\r;0\r;0\r12.15.03\r;0\r";
  const std::size_t shown = k.mark();  // page 11: page 10 gave the dates
  k << ";0\rY\r" << kUp << "Q\r" << kUp << "Q\r";
  EXPECT_TRUE(at_module_menu(run(k)));
  EXPECT_EQ(field(shown, 11, 11, 8), "01.10.04");
  Files f;
  ASSERT_TRUE(f.get(f.headers, 3));
  EXPECT_EQ(f.day(f.headers, 122), date_to_day("01.10.04"));
  EXPECT_EQ(f.day(f.headers, 123), date_to_day("12.25.03"));
}

// ---- the recomputes at the save ----

struct Totals {
  double tax, area1, area2, total, freight;
};
Totals totals(const Files& f, std::int32_t n) {
  EXPECT_TRUE(f.get(f.headers, n));
  return {f.number(f.headers, 36), f.number(f.headers, 190), f.number(f.headers, 191),
          f.number(f.headers, 38), f.number(f.headers, 37)};
}

// The saved totals of 5001 after a change, and the totals a recompute from
// scratch gives on the saved invoice (both recomputes run in the test).
Totals recomputed(std::int32_t n) {
  bl_clear_slots();
  oe_clear_slots();
  FileListEntry list[] = {{-1, DD_SHARED, &bl_slot[1]}, {2, DD_SHARED, &bl_slot[2]},
                          {3, DD_SHARED, &bl_slot[3]},  {4, DD_SHARED, &bl_slot[4]},
                          {5, DD_SHARED, &bl_slot[5]},  {0, 0, nullptr}};
  EXPECT_EQ(dd_open_files("KXBL", "01", list), 0);
  FileListEntry ar[] = {{-12, DD_SHARED, &oe_ar_slot[12]}, {0, 0, nullptr}};
  EXPECT_EQ(dd_open_files("KXAR", "01", ar), 0);
  std::int32_t zero = 0;
  EXPECT_EQ(rec_op(1, &zero, bl_slot[2], 'G'), 0);
  EXPECT_EQ(bl_pricing_load_control(bl_slot[2]), 0);
  EXPECT_EQ(bl_pricing_load_carriers(), 0);
  std::int32_t at = n;
  EXPECT_EQ(rec_op(2, &at, bl_slot[1], 'G'), 0);
  bl_pricing.header_record = n;
  bl_pricing_note_exempt();
  EXPECT_EQ(bl04_recompute_freight(), 0);
  EXPECT_EQ(bl04_recompute_taxes(), 0);
  auto d = [](int field) {
    double v = 0;
    (void)dd_get_field(2, field, &v, bl_slot[1]);
    return v;
  };
  const Totals t = {d(36), d(190), d(191), d(38), d(37)};
  lock_release_all();
  rec_close_all();
  return t;
}

void expect_same(const Totals& a, const Totals& b) {
  EXPECT_NEAR(a.tax, b.tax, 0.005);
  EXPECT_NEAR(a.area1, b.area1, 0.005);
  EXPECT_NEAR(a.area2, b.area2, 0.005);
  EXPECT_NEAR(a.total, b.total, 0.005);
  EXPECT_NEAR(a.freight, b.freight, 0.005);
}

TEST_F(Prepare, AChangedTaxAreaExemptionOrCarrierGivesTheTotalsOfARecompute) {
  struct Change {
    const char* name;
    std::string keys;  // from page 7 of 5001
  };
  const std::vector<Change> changes = {
      {"tax area 2 taken off", ";0\r;0\r;0\r;0\r;0\r\r\r\r\r\r\r  0\r;0\r"},
      {"tax-exempt", ";0\r;0\r;0\r;0\r;0\r\r\r\r\r\r\r\r\r\rX\r;0\r"},
      {"carrier 2", ";0\r;0\r;0\r   2\r;0\r;0\r"},
  };
  Keys k;
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    Totals before;
    {
      Files f;
      before = totals(f, 1);
    }
    k << "C\r4321\r5001\r\r" << c.keys << "Y\rQ\r" << kUp << "Q\r";
    EXPECT_TRUE(at_module_menu(run(k)));
    Totals saved;
    {
      Files f;
      saved = totals(f, 1);
    }
    EXPECT_NE(saved.total, before.total);
    expect_same(saved, recomputed(1));
  }
  Files f;
  ASSERT_TRUE(f.get(f.headers, 1));
  EXPECT_EQ(f.byte(f.headers, 31), 0);
  EXPECT_EQ(f.text(f.headers, 107), "X");
  EXPECT_EQ(f.byte(f.headers, 23), 2);
}

}  // namespace
