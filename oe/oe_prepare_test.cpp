// Prepare Orders' module-wide routines on a kit-made demo company: order
// numbers between two stations, the carrier from the ZIP code, a customer
// added from a header, the recomputed taxes, and the aging of an account.
#include "oe/oe_prepare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "lib/wk.h"
#include "oe/oe_access.h"
#include "oe/oe_demo_test.h"
#include "oe/oe_round.h"
#include "oe/oe_tax.h"
#include "tests/support/demo_numbers.h"
#include "tests/support/record_fixture.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"

namespace {

using oe_test::DemoCompany;
using oe_test::open_station;

// ---- order numbers ----

using OrderNumbers = DemoCompany;

// Neither loop adds its header to the file, so the duplicate test cannot hide a lost increment of
// control field 54. The hundred numbers are distinct only if the read, increment and write happen
// as one step under the lock on record 0.
TEST_F(OrderNumbers, TwoStationsTakingAutoFiftyTimesEachGetAHundredDistinctNumbers) {
  constexpr int kTimes = 50;
  const std::string child_file = path("child.txt");
  ChildStation other([&](ChildStation& me) {
    open_station();
    std::ofstream out(child_file);
    // The handshake makes the two loops overlap. The child signals once its station and output
    // file are open, then waits until this station signals back, so neither runs through its fifty
    // before the other is ready.
    me.signal();
    me.await();
    for (int i = 0; i < kTimes; ++i) {
      new_header(AUTO_NUMBER_TEXT);
      OeNumberTaken t{};
      if (take(&t) != 0 || !t.took) return 1;
      out << t.number << "\n";
    }
    return 0;
  });
  ASSERT_EQ(other.await(), '.');
  other.signal();
  std::vector<std::string> numbers;
  for (int i = 0; i < kTimes; ++i) {
    new_header(AUTO_NUMBER_TEXT);
    OeNumberTaken t{};
    ASSERT_EQ(take(&t), 0);
    numbers.emplace_back(t.number);
  }
  // The join must come before the file is read. The child's stream is local to its function, so
  // its buffered lines reach the file when that function returns.
  ASSERT_EQ(other.join(), 0);
  std::ifstream in(child_file);
  for (std::string line; std::getline(in, line);) numbers.push_back(line);
  // The plain count comes first: 50 from each station makes 100, so a smaller set afterwards means
  // repeated numbers and not missing lines.
  ASSERT_EQ(numbers.size(), 2u * kTimes);
  const std::set<std::string> distinct(numbers.begin(), numbers.end());
  EXPECT_EQ(distinct.size(), 2u * kTimes);
  // The control number must have moved on by exactly 100, which also shows that no number was
  // skipped.
  EXPECT_EQ(control_number(), demo::order_text(2 * kTimes));
}

// This fails if oe_assign_order_number takes field 54 from the copy of record 0 already in the
// buffer. It has to read the record again, take 5000 as it stands, and write back 5001.
TEST_F(OrderNumbers, ANumberAnotherStationSetAfterStartUpIsTheOneTaken) {
  (void)control_number();  // this station's copy of record 0 holds the demo's next
  ChildStation other([&](ChildStation&) {
    open_station();
    set_control_number("    5000");
    return 0;
  });
  ASSERT_EQ(other.join(), 0);
  new_header(AUTO_NUMBER_TEXT);
  OeNumberTaken t{};
  ASSERT_EQ(take(&t), 0);
  EXPECT_TRUE(t.took);
  EXPECT_STREQ(t.number, "    5000");
  char header[9] = {};
  // Putting the number in the header is the last step of oe_assign_order_number, after record 0
  // has been written. The nine bytes hold the eight characters and a NUL.
  ASSERT_EQ(oe_get_header_field(5, header), 0);
  EXPECT_STREQ(header, "    5000");
  EXPECT_EQ(control_number(), "    5001");
}

// A typed number goes through the duplicate test and returns before record 0 is read, so took
// stays false and control field 54 keeps the demo's next number.
TEST_F(OrderNumbers, ATypedNumberIsKeptAndLeavesTheControlNumberAlone) {
  new_header("    7777");
  OeNumberTaken t{};
  ASSERT_EQ(take(&t), 0);
  EXPECT_FALSE(t.took);
  EXPECT_STREQ(t.number, "    7777");
  EXPECT_EQ(control_number(), demo::next_order_text());
}

TEST_F(OrderNumbers, ATypedNumberOnFileIsRefusedAlsoWhenAnotherStationSavedItMeanwhile) {
  new_header("    1001");  // the demo's first order
  OeNumberTaken t{};
  EXPECT_EQ(take(&t), OE_MSG_NUMBER_ON_FILE);

  new_header("    8888");
  EXPECT_FALSE(oe_order_number_on_file("    8888", 0));  // as typed: free
  // The second station puts 8888 on file between the check at typing time and the one at saving
  // time. The first answer is therefore only provisional, and oe_assign_order_number must search
  // the index again.
  ChildStation other([&](ChildStation&) {
    open_station();
    new_header("    8888");
    return add_header() > 0 ? 0 : 1;
  });
  ASSERT_EQ(other.join(), 0);
  EXPECT_EQ(take(&t), OE_MSG_NUMBER_ON_FILE);  // under the save's lock
  // Both refusals return before the control record is touched, so a refused number uses up nothing
  // from field 54.
  EXPECT_EQ(control_number(), demo::next_order_text());
}

TEST_F(OrderNumbers, AnOrderKeepsItsOwnNumberWhenItIsSavedAgain) {
  std::int32_t one = 1;
  ASSERT_EQ(oe_get_record(&one, oe_slot[1]), 0);
  // The search finds 1001 on record 1, and passing that as the order's own record makes it step on
  // to the next key instead of refusing. With 0 here no record would count as the order's own, and
  // the same call would give message 100.
  oe_prep.order_rec = 1;
  OeNumberTaken t{};
  EXPECT_EQ(take(&t), 0);
  EXPECT_STREQ(t.number, "    1001");
}

// The two typed orders go on file without moving control field 54, so it still holds
// order_text(0). The taking loop finds 0 and 1 on file, stops at 2, and writes back 3, the text
// already incremented past the number taken.
TEST_F(OrderNumbers, AutoPassesOverANumberTypedEarlier) {
  new_header(demo::order_text(0).c_str());
  ASSERT_GT(add_header(), 0);
  new_header(demo::order_text(1).c_str());
  ASSERT_GT(add_header(), 0);
  new_header(AUTO_NUMBER_TEXT);
  OeNumberTaken t{};
  ASSERT_EQ(take(&t), 0);
  EXPECT_EQ(t.number, demo::order_text(2));
  EXPECT_EQ(control_number(), demo::order_text(3));
}

TEST_F(OrderNumbers, ANumberGivenBackIsTakenByTheNextOrder) {
  new_header(AUTO_NUMBER_TEXT);
  OeNumberTaken t{};
  // One lock spans both the taking and the giving back. If it were released between them, another
  // station could take the following number, and the give-back would then set control field 54
  // back below a number already in use.
  ASSERT_EQ(lock_acquire_record_wait(0, oe_slot[2]), 0);
  ASSERT_EQ(oe_assign_order_number(&t), 0);
  EXPECT_EQ(t.number, demo::next_order_text());
  ASSERT_EQ(oe_give_back_number(t), 0);  // the header's add failed
  (void)lock_release_record(0, oe_slot[2]);
  EXPECT_EQ(control_number(), demo::next_order_text());
  new_header(AUTO_NUMBER_TEXT);
  ASSERT_EQ(take(&t), 0);
  EXPECT_EQ(t.number, demo::next_order_text());
}

// ---- the carrier from the ZIP code ----

class CarrierFromZip : public ::testing::Test {
 protected:
  TempDir dir;
  // A small header file with just the two fields the carrier routine needs: the ZIP code in field
  // 17 as text and the carrier in field 23 as one byte. Group 1 is the control record.
  FixtureFile header{dir.path() + "KXOE0101.DAT",
                     "KXOE",
                     "01",
                     1,
                     {{1, 1, 'L', 4},
                      {1, 2, 'L', 4},
                      {1, 3, 'L', 4},
                      {1, 4, 'L', 4},
                      {2, 17, 'T', 10},
                      {2, 23, 'Y', 1}},
                     4};
  // Zeroed at the start, so zone 4 keeps carrier 0, meaning none, and the chart rows not filled in
  // have zone 0.
  CarrierControl ctl{};

  void SetUp() override {
    ctl.count = 9;
    // ZIP3 0-99 zone 2, 100-499 zone 3, 500-999 zone 6; zone 4 has no carrier
    ctl.rows[0] = {0, 99, 2};
    ctl.rows[1] = {100, 499, 3};
    // Zone 6 covers 500 to 899 and zone 4 covers 900 to 999. So ZIP 62701 reads 627 and gives
    // carrier 3, while 97024 reads 970 and finds a zone without a carrier.
    ctl.rows[2] = {500, 899, 6};
    ctl.rows[3] = {900, 999, 4};
    ctl.rows_used = 4;
    ctl.zone_carrier[2] = 7;
    ctl.zone_carrier[3] = 8;
    ctl.zone_carrier[6] = 3;
  }
  // Both header fields are put before each call, so no case depends on what an earlier one left.
  // The result is the carrier afterwards, and the routine's own answer goes to found.
  int run(const char* zip, int carrier, bool linked, bool* found) {
    std::uint8_t c = static_cast<std::uint8_t>(carrier);
    EXPECT_EQ(dd_put_field(2, 17, zip, header.slot()), 0);
    EXPECT_EQ(dd_put_field(2, 23, &c, header.slot()), 0);
    *found = oe_carrier_from_zip(ctl, linked, header.slot());
    EXPECT_EQ(dd_get_field(2, 23, &c, header.slot()), 0);
    return c;
  }
};

TEST_F(CarrierFromZip, TheZoneOfTheFirstThreeCharactersGivesTheCarrier) {
  struct Case {
    const char* zip;
    int carrier;  // before
    int want;     // after
    bool found;
    const char* why;
  };
  // A carrier already in the header gives way only when it is 0 or belongs to some zone: 8 is zone
  // 3's and is replaced, 5 and 1 are no zone's and stay. Being found and being changed differ too:
  // 97024 finds zone 4, yet the carrier stays 0.
  const Case cases[] = {
      {"02134", 0, 7, true, "prefix 021 reads 21: zone 2"},
      {"02134", 8, 7, true, "a zone carrier gives way to the zone's"},
      {"K1A0B1", 0, 0, false, "letters: unchanged"},
      {"K1A0B1", 8, 8, false, "letters: unchanged"},
      {"02134", 5, 5, false, "carrier 5 is no zone's: kept"},
      {"97024", 0, 0, true, "zone 4 has no carrier: left 0"},
      {"62701", 1, 1, false, "carrier 1 is no zone's"},
      {"62701", 0, 3, true, "zone 6"},
  };
  for (const Case& c : cases) {
    bool found = false;
    EXPECT_EQ(run(c.zip, c.carrier, true, &found), c.want) << c.zip << ": " << c.why;
    EXPECT_EQ(found, c.found) << c.zip << ": " << c.why;
  }
}

TEST_F(CarrierFromZip, AZoneZeroRowEndsTheChart) {
  ctl.rows[1].zone = 0;  // rows 2 and 3 lie beyond the end
  bool found = true;
  // Prefix 627 would match rows[2], but the search has to stop at rows[1], whose zone is now 0.
  // Prefix 021 still matches rows[0], which lies before the end.
  EXPECT_EQ(run("62701", 0, true, &found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(run("02134", 0, true, &found), 7);
  EXPECT_TRUE(found);
}

TEST_F(CarrierFromZip, NothingHappensWithoutBillingOrWithoutAChart) {
  bool found = true;
  EXPECT_EQ(run("02134", 0, false, &found), 0);
  EXPECT_FALSE(found);
  // A zone of 0 in the first row ends the chart at once, so it counts as no chart even though
  // rows_used still says 4.
  ctl.rows[0].zone = 0;
  EXPECT_EQ(run("02134", 0, true, &found), 0);
  EXPECT_FALSE(found);
}

// ---- a customer added from a header ----

using AddCustomer = DemoCompany;

TEST_F(AddCustomer, TheCustomerGetsTheHeadersFieldsAndItsFourKeys) {
  const int hdr = oe_slot[1];
  ASSERT_EQ(dd_clear_group(2, hdr), 0);
  struct Text {
    int field;
    const char* value;
  };
  const Text texts[] = {{6, "100099"},    {7, "NEW VENTURES"}, {8, "1 HARBOR ROAD"}, {9, "DOCK 2"},
                        {10, "PORTLAND"}, {11, "97015"},       {12, "555-9999"},     {22, "NET 30"},
                        {26, "TRUCK"},    {107, "EX-77"},      {111, "Y"},           {112, "N"}};
  for (const Text& t : texts) ASSERT_EQ(dd_put_field(2, t.field, t.value, hdr), 0);
  // Each entry is a field number and its value. dd_put_field is given only the address of the
  // value, so one-byte, two-byte and double fields are kept in separate tables whose element type
  // matches the field.
  const std::uint8_t bytes[][2] = {{23, 2}, {25, 3}, {30, 1}, {31, 2}, {32, 3}, {33, 7}};
  for (const auto& b : bytes) ASSERT_EQ(dd_put_field(2, b[0], &b[1], hdr), 0);
  const std::int16_t ints[][2] = {{24, 4}, {40, 30}, {41, 10}};
  for (const auto& i : ints) ASSERT_EQ(dd_put_field(2, i[0], &i[1], hdr), 0);
  const double pct = 2.5;
  ASSERT_EQ(dd_put_field(2, 42, &pct, hdr), 0);

  const int cust = oe_ar_slot[1];
  const int n = static_cast<int>(std::size(OE_COPY_HEADER_TO_CUSTOMER));
  // Flag 0 only asks whether there is room, and 0 means there is. The add itself is the call with
  // flag 1.
  EXPECT_EQ(oe_add_customer(0, hdr, OE_COPY_HEADER_TO_CUSTOMER, n, cust, oe_ar_slot[2]), 0);
  ASSERT_EQ(oe_add_customer(1, hdr, OE_COPY_HEADER_TO_CUSTOMER, n, cust, oe_ar_slot[2]), 0);
  // a second add of the same number writes nothing
  ASSERT_EQ(oe_add_customer(1, hdr, OE_COPY_HEADER_TO_CUSTOMER, n, cust, oe_ar_slot[2]), 0);
  RecordFileHeader h{};
  ASSERT_EQ(rec_read_header(&h, cust), 0);
  // The demo starts with 20 customers, so one add makes 21. A second record from the repeated call
  // would make 22.
  EXPECT_EQ(h.in_use, 21);

  std::int32_t recno = 21;
  ASSERT_EQ(rec_op(2, &recno, cust, 'G'), 0);
  for (const FieldCopy& pair : OE_COPY_HEADER_TO_CUSTOMER) {
    char from[64] = {};
    char to[64] = {};
    ASSERT_EQ(dd_get_field(2, pair.from, from, hdr), 0);
    ASSERT_EQ(dd_get_field(2, pair.to, to, cust), 0);
    const FieldEntry* f = dd_find_field(2, pair.from, hdr);
    // Text is compared over the length that arrived in the customer, so a customer field shorter
    // than the header's still matches on its leading part. Other types are compared over the full
    // length of the header field.
    const int len = f->type == 'T' ? static_cast<int>(std::strlen(to)) : f->len;
    EXPECT_EQ(std::memcmp(from, to, static_cast<std::size_t>(len)), 0)
        << pair.from << " -> " << pair.to;
  }
  // Found by number, name, ZIP code and category.
  struct Key {
    int slot;
    const char* text;
  };
  // The category is read from the customer record now in the buffer, so the search uses what the
  // add stored.
  char cat[8] = {};
  ASSERT_EQ(dd_get_field(2, 26, cat, cust), 0);
  const Key keys[] = {{oe_ar_slot[2], "100099"},
                      {oe_ar_slot[3], "NEW VENTURES"},
                      {oe_ar_slot[4], "97015"},
                      {oe_ar_slot[5], cat}};
  for (const Key& k : keys) {
    std::uint8_t key[64] = {};
    const int len = static_cast<int>(std::strlen(k.text));
    std::memcpy(key, k.text, static_cast<std::size_t>(len));
    std::int32_t found = idx_search(key, len, 0, k.slot);
    bool ours = false;
    // Other customers may share a ZIP code or category, so the first match need not be record 21.
    // The walk goes on with the full key, record number included, from the key the last search
    // left. Thirty steps are more than the 21 customers on file.
    for (int i = 0; found > 0 && i < 30 && !ours; ++i) {
      ours = found == 21;
      if (!ours) found = idx_search(key, oe_key_length(k.slot), 1, k.slot);
    }
    EXPECT_TRUE(ours) << k.text;
  }
}

TEST_F(AddCustomer, AFullCustomerFileIsToldBeforeAnythingIsWritten) {
  const int cust = oe_ar_slot[1];
  std::int32_t zero = 0;
  // The control record is read whole before its capacity is changed, so that writing it back keeps
  // the other fields. With 20 in use and a capacity of 20, in use is no longer below capacity and
  // flag 0 answers 1.
  ASSERT_EQ(rec_op(1, &zero, cust, 'G'), 0);
  const std::int32_t used = 20;
  ASSERT_EQ(dd_put_field(1, 3, &used, cust), 0);  // capacity := records in use
  ASSERT_EQ(rec_op(1, &zero, cust, 'P'), 0);
  EXPECT_EQ(oe_add_customer(0, oe_slot[1], OE_COPY_HEADER_TO_CUSTOMER, 22, cust, oe_ar_slot[2]), 1);
}

// ---- taxes ----

class Taxes : public DemoCompany {
 protected:
  // Order 1001 of the demo (two taxed lines, tax areas 1 and 2) in the buffer.
  void SetUp() override {
    DemoCompany::SetUp();
    std::int32_t one = 1;
    ASSERT_EQ(oe_get_record(&one, oe_slot[1]), 0);
  }
  // Copies the slot's record buffer, which begins at the first field's value and is rec_len bytes
  // long. Being a copy, it keeps its contents when the buffer is later changed or read into again.
  static std::vector<std::uint8_t> bytes(int slot) {
    const std::uint8_t* b = file_slots[slot].fields[0].value;
    return {b, b + file_slots[slot].rec_len};
  }
  // Reads the line from the file again, so a comparison sees what was put there. This replaces
  // whatever line was in the order-line buffer.
  static std::vector<std::uint8_t> line(std::int32_t n) {
    EXPECT_EQ(oe_get_record(&n, oe_slot[2]), 0);
    return bytes(oe_slot[2]);
  }
  static double field(int f) {
    double v = 0;
    EXPECT_EQ(oe_get_header_field(f, &v), 0);
    return v;
  }
};

// A recomputation has to start from zeroed tax fields; if it added to what stood there, the second
// run would double them. The total bears this out: 70 less 2.50 discount, plus 4.05 and 0.86 tax,
// is 72.41.
TEST_F(Taxes, TwoRecomputationsEqualOneByteForByte) {
  const auto before = bytes(oe_slot[1]);
  const auto line1 = line(1);
  ASSERT_EQ(oe_recompute_taxes(), 0);
  const auto once = bytes(oe_slot[1]);
  EXPECT_EQ(once, before);  // the demo's taxes are the ones computed
  ASSERT_EQ(oe_recompute_taxes(), 0);
  EXPECT_EQ(bytes(oe_slot[1]), once);
  EXPECT_EQ(line(1), line1);
  EXPECT_DOUBLE_EQ(field(190), 4.05);
  EXPECT_DOUBLE_EQ(field(191), 0.86);
  EXPECT_DOUBLE_EQ(field(38), 72.41);
}

TEST_F(Taxes, ATaxAreaChangedAndBackLeavesEveryTaxAsBefore) {
  const auto before = bytes(oe_slot[1]);
  const std::uint8_t none = 0;
  const std::uint8_t county = 2;
  ASSERT_EQ(oe_put_header_field(31, &none), 0);
  ASSERT_EQ(oe_recompute_taxes(), 0);
  EXPECT_DOUBLE_EQ(field(191), 0);
  // With header field 31 at 0 the 0.86 of field 191 drops out, and 36 is left with the 4.05 of
  // field 190. Setting the area back to 2 must restore every byte, leaving no rest from the run
  // between.
  EXPECT_DOUBLE_EQ(field(36), 4.05);
  ASSERT_EQ(oe_put_header_field(31, &county), 0);
  ASSERT_EQ(oe_recompute_taxes(), 0);
  EXPECT_EQ(bytes(oe_slot[1]), before);
}

TEST_F(Taxes, AnExemptOrderTakesItsLinesOutOfTax) {
  ASSERT_EQ(oe_put_header_field(107, "EX-1"), 0);
  // The state is set by hand beside header field 107, because nothing in this test loads it from
  // the header.
  oe_prep.exempt = true;
  ASSERT_EQ(oe_recompute_taxes(), 0);
  for (int f : {36, 116, 121, 186, 190, 191, 192, 193}) EXPECT_DOUBLE_EQ(field(f), 0) << f;
  EXPECT_DOUBLE_EQ(field(38), 67.5);  // 70 - 2.5
  for (std::int32_t n : {1, 2}) {
    (void)line(n);
    char flag[2] = {};
    // Starts at -1 so that a tax left unread cannot pass for the expected 0.
    double tax = -1;
    ASSERT_EQ(oe_get_line_field(78, flag), 0);
    ASSERT_EQ(oe_get_line_field(189, &tax), 0);
    EXPECT_STREQ(flag, "N") << n;
    EXPECT_DOUBLE_EQ(tax, 0) << n;
  }
}

// Every demo order is as the order routines leave it: its taxes recomputed
// change no byte of the header or its lines, every stock line's ordered
// quantity is its billed, picked and back-ordered ones and its quantity to
// commit, the extensions, merchandise, discount and weight totals are the
// lines', and each item's committed quantity is the sum over its lines
// that are not drop-shipped and its posted commitment records.
TEST_F(Taxes, RecomputingTheDemoOrdersChangesNoByte) {
  RecordFileHeader headers{};
  RecordFileHeader lines{};
  ASSERT_EQ(rec_read_header(&headers, oe_slot[1]), 0);
  ASSERT_EQ(rec_read_header(&lines, oe_slot[2]), 0);
  auto all_lines = [&] {
    std::vector<std::vector<std::uint8_t>> v;
    for (std::int32_t r = 1; r <= lines.highest; ++r) v.push_back(line(r));
    return v;
  };
  auto num = [](int f, int slot) {
    double v = 0;
    EXPECT_EQ(dd_get_field(2, f, &v, slot), 0) << f;
    return v;
  };
  auto money = [](double v) {
    oe_round_money(&v);
    return v;
  };
  std::map<std::int32_t, double> committed;  // item record -> quantity to commit
  for (std::int32_t h = 1; h <= headers.highest; ++h) {
    SCOPED_TRACE("order record " + std::to_string(h));
    std::int32_t r = h;
    ASSERT_EQ(oe_get_record(&r, oe_slot[1]), 0);
    const auto header = bytes(oe_slot[1]);
    const auto before = all_lines();
    char exempt[16] = {};
    ASSERT_EQ(oe_get_header_field(107, exempt), 0);
    // Set for each order before its taxes are recomputed. Otherwise the flag of the previous order
    // would carry over, and a taxable order after an exempt one would lose its taxes.
    oe_prep.exempt = exempt[0] != '\0' && exempt[0] != ' ';
    constexpr int kMoney[] = {36, 38, 116, 121, 186, 190, 191, 192, 193};
    std::vector<double> stored;
    // The byte comparison alone would not tell which amount differs, so the money fields are also
    // kept one by one and a mismatch names its field.
    for (int f : kMoney) stored.push_back(field(f));
    ASSERT_EQ(oe_recompute_taxes(), 0);
    for (std::size_t i = 0; i < std::size(kMoney); ++i)
      EXPECT_DOUBLE_EQ(field(kMoney[i]), stored[i]) << "header field " << kMoney[i];
    EXPECT_TRUE(bytes(oe_slot[1]) == header);
    const auto after = all_lines();
    for (std::size_t i = 0; i < after.size(); ++i)
      EXPECT_TRUE(after[i] == before[i]) << "line record " << i + 1;
    double merchandise = 0;
    double discount = 0;
    double weight = 0;
    std::int32_t l = 0;
    ASSERT_EQ(dd_get_field(2, 44, &l, oe_slot[1]), 0);
    // The order's lines form a chain: header field 44 holds the first record, line field 66 the
    // next, and 0 ends it. The guard stops after as many steps as there are line records, so a
    // chain that runs in a circle cannot hang the test.
    for (int guard = 0; l != 0 && guard < lines.highest; ++guard) {
      (void)line(l);
      const int s = oe_slot[2];
      std::int32_t item = 0;
      ASSERT_EQ(dd_get_field(2, 71, &item, s), 0);
      const double ordered = num(73, s);
      // The gross is rounded before the discount is taken, and the net is rounded again. A gross
      // of 25.00 at 10 percent gives a net of 22.50 in field 77 and adds -2.50 to the discount,
      // which the header keeps as a negative amount.
      const double gross = money(ordered * num(75, s));
      EXPECT_DOUBLE_EQ(num(77, s), money(gross * (1 - num(76, s) / 100))) << "line " << l;
      merchandise += gross;
      discount -= gross - num(77, s);
      weight += ordered * num(80, s);
      char drop[2] = {};
      ASSERT_EQ(dd_get_field(2, 93, drop, s), 0);
      if (item > 0) {
        EXPECT_DOUBLE_EQ(ordered, num(74, s) + num(92, s) + num(83, s)) << "line " << l;
        EXPECT_DOUBLE_EQ(num(122, s), ordered) << "line " << l;
        if (drop[0] == 'N') committed[item] += ordered;  // a drop shipment commits no stock
      }
      ASSERT_EQ(dd_get_field(2, 66, &l, s), 0);
    }
    EXPECT_DOUBLE_EQ(field(34), money(merchandise));
    EXPECT_DOUBLE_EQ(field(35), money(discount));
    EXPECT_DOUBLE_EQ(field(28), money(weight));
  }
  // Commitments already posted, records of the commitment file, count beside
  // the lines' pending quantities.
  int commits = -1;
  FileListEntry list[] = {{-10, DD_LOOKUP, &commits}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXIN", "01", list), 0);
  RecordFileHeader posted{};
  ASSERT_EQ(rec_read_header(&posted, commits), 0);
  for (std::int32_t r = 1; r <= posted.highest; ++r) {
    // Record numbers up to the highest may include freed records, whose old quantities must not be
    // counted.
    if (rec_is_free(r, commits) != RC_IN_USE) continue;
    std::int32_t n = r;
    ASSERT_EQ(rec_op(2, &n, commits, 'G'), 0);
    std::int32_t item = 0;
    ASSERT_EQ(dd_get_field(2, 33, &item, commits), 0);
    committed[item] += num(142, commits);
  }
  // The map now holds pending line quantities and posted commitments added together for each item,
  // and that sum must equal field 142 of the item's record.
  for (const auto& [item, quantity] : committed) {
    std::int32_t r = item;
    ASSERT_EQ(rec_op(2, &r, oe_in_slot[1], 'G'), 0);
    double v = 0;
    ASSERT_EQ(dd_get_field(2, 142, &v, oe_in_slot[1]), 0);
    EXPECT_DOUBLE_EQ(v, quantity) << "item record " << item;
  }
}

// ---- aging ----

TEST(Aging, EachAmountGoesToTheBucketOfItsDate) {
  constexpr std::int32_t t = 38116;
  const std::int32_t days[4] = {30, 60, 90, 120};
  OeAging a{};
  oe_aging_start(&a, days, t);
  struct Case {
    std::int32_t date;
    int bucket;  // 1-5
  };
  // An amount exactly as many days old as a limit belongs to the older bucket: at 30 days it is in
  // the second, at 29 in the first. A date of 0 counts as oldest, and a date after today falls in
  // the first bucket.
  const Case cases[] = {{t - 30, 2}, {t - 29, 1},  {t, 1},       {t - 60, 3}, {t - 59, 2},
                        {t - 90, 4}, {t - 120, 5}, {t - 119, 4}, {0, 5},      {73049, 1}};
  for (const Case& c : cases) {
    oe_aging_start(&a, days, t);
    oe_age_amount(&a, c.date, 10);
    for (int b = 0; b < 5; ++b)
      EXPECT_DOUBLE_EQ(a.bucket[b], b == c.bucket - 1 ? 10 : 0) << "t" << c.date - t;
    EXPECT_DOUBLE_EQ(a.total, 10);
  }
}

// The same amount leaves both sides, so charge less credit is unchanged: 100 and 30 become 70 and
// 0. Equal amounts clear each other, and a charge of 0 leaves the credit whole.
TEST(Aging, TheSmallerOfChargeAndCreditBecomesZero) {
  struct Case {
    double charge, credit, want_charge, want_credit;
  };
  const Case cases[] = {{100, 30, 70, 0}, {30, 100, 0, 70}, {40, 40, 0, 0}, {0, 5, 0, 5}};
  for (const Case& c : cases) {
    double charge = c.charge;
    double credit = c.credit;
    oe_apply_amount(&charge, &credit);
    EXPECT_DOUBLE_EQ(charge, c.want_charge);
    EXPECT_DOUBLE_EQ(credit, c.want_credit);
  }
}

// The 26 bytes are 8 of amount, 4 of date, 4 of record number, 1 of kind and 9 of invoice. The
// amount is stored low byte first but the two integers high byte first; their four differing bytes
// would show a swapped order.
TEST(Aging, TheWorkRecordHasItsBytesInPlace) {
  OeAgeRecord r{};
  r.amount = 12.5;
  r.date = 0x01020304;
  r.recno = 0x0A0B0C0D;
  r.kind = 6;
  std::memcpy(r.invoice, "    9101", 9);
  std::uint8_t b[OE_AGE_RECORD_SIZE];
  oe_age_encode(r, b);
  const std::uint8_t want_amount[8] = {0, 0, 0, 0, 0, 0, 0x29, 0x40};  // 12.5, low byte first
  EXPECT_EQ(std::memcmp(b, want_amount, 8), 0);
  const std::uint8_t want_rest[] = {1, 2, 3, 4, 0x0A, 0x0B, 0x0C, 0x0D, 6};
  EXPECT_EQ(std::memcmp(b + 8, want_rest, sizeof want_rest), 0);
  EXPECT_EQ(std::memcmp(b + 17, "    9101", 9), 0);  // with its NUL
  OeAgeRecord back{};
  oe_age_decode(b, &back);
  EXPECT_DOUBLE_EQ(back.amount, 12.5);
  EXPECT_EQ(back.date, r.date);
  EXPECT_EQ(back.recno, r.recno);
  EXPECT_EQ(back.kind, 6);
  EXPECT_STREQ(back.invoice, "    9101");
}

// A customer's open items in files of their own, aged through the demo
// station's work file.
class AccountAging : public DemoCompany {
 protected:
  struct Item {
    int kind;
    const char* invoice;
    double amount;
    std::int32_t due;
  };
  static constexpr std::int32_t kToday = 38116;
  // Both fixtures are owned here and deleted in TearDown. The items file is also replaced within a
  // test, which is why it is a pointer.
  FixtureFile* items_ = nullptr;
  FixtureFile* customer_ = nullptr;

  void SetUp() override {
    DemoCompany::SetUp();
    items_ = new FixtureFile(path("OI.DAT"), "KXAR", "01", 6,
                             {{1, 1, 'L', 4},
                              {1, 2, 'L', 4},
                              {1, 3, 'L', 4},
                              {1, 4, 'L', 4},
                              {2, 70, 'L', 4},
                              {2, 72, 'T', 8},
                              {2, 75, 'J', 4},
                              {2, 76, 'Y', 1},
                              {2, 79, 'D', 8}},
                             20);
    customer_ = new FixtureFile(
        path("CU.DAT"), "KXAR", "01", 1,
        {{1, 1, 'L', 4}, {1, 2, 'L', 4}, {1, 3, 'L', 4}, {1, 4, 'L', 4}, {2, 52, 'L', 4}}, 2);
    // The aging finds the customer through this global slot, while the open-item slot is passed to
    // it. The slot must therefore point to the fixture before age() runs.
    oe_ar_slot[1] = customer_->slot();
  }
  void TearDown() override {
    delete items_;
    delete customer_;
    DemoCompany::TearDown();
  }

  // Writes the items as one chain and ages them.
  OeAging age(const std::vector<Item>& list) {
    const int s = items_->slot();
    std::int32_t first = 0;
    std::vector<std::int32_t> recs;
    for (const Item& it : list) {
      EXPECT_EQ(dd_clear_group(2, s), 0);
      const auto kind = static_cast<std::uint8_t>(it.kind);
      EXPECT_EQ(dd_put_field(2, 72, it.invoice, s), 0);
      EXPECT_EQ(dd_put_field(2, 75, &it.due, s), 0);
      EXPECT_EQ(dd_put_field(2, 76, &kind, s), 0);
      EXPECT_EQ(dd_put_field(2, 79, &it.amount, s), 0);
      std::int32_t recno = 0;
      EXPECT_EQ(rec_op(2, &recno, s, 'A'), 0);
      recs.push_back(recno);
    }
    // The links need a second pass, since an item's record number is known only once it has been
    // added. The last item gets 0, which ends the chain.
    for (std::size_t i = 0; i < recs.size(); ++i) {
      const std::int32_t next = i + 1 < recs.size() ? recs[i + 1] : 0;
      EXPECT_EQ(oe_put_field_locked(recs[i], s, 70, &next), 0);
    }
    if (!recs.empty()) first = recs[0];
    // Put in the buffer without writing the record, because the aging works on the customer in the
    // buffer. With no items this is 0, an empty chain.
    EXPECT_EQ(dd_put_field(2, 52, &first, customer_->slot()), 0);
    const std::int32_t days[4] = {30, 60, 90, 120};
    OeAging a{};
    oe_aging_start(&a, days, kToday);
    EXPECT_EQ(oe_age_account(&a, s), 0);
    return a;
  }
  static void expect_buckets(const OeAging& a, const std::vector<double>& want) {
    double sum = 0;
    for (int b = 0; b < 5; ++b) {
      EXPECT_NEAR(a.bucket[b], want[static_cast<std::size_t>(b)], 1e-9) << "bucket " << b + 1;
      sum += a.bucket[b];
    }
    // Credits must lower the total along with the buckets, so the total has to equal their sum in
    // every case.
    EXPECT_NEAR(a.total, sum, 1e-9);
  }
};

constexpr std::int32_t kNew = 38110;  // bucket 1
// With today at 38116 the 90-day limit is 38026 and the 120-day limit 37996, so 38000, 116 days
// old, lies in the fourth bucket. kNew is 6 days old.
constexpr std::int32_t kOld = 38000;  // bucket 4

TEST_F(AccountAging, ACustomerWithoutOpenItemsShowsFiveZeros) {
  expect_buckets(age({}), {0, 0, 0, 0, 0});
}

TEST_F(AccountAging, CreditsAndPaymentsAreSetAgainstTheCharges) {
  struct Case {
    const char* what;
    std::vector<Item> items;
    std::vector<double> buckets;
  };
  // The unapplied 50 clears the older 40 and takes 10 off the newer, leaving 30. Where a credit
  // exceeds its invoice, 20 less 50 leaves -30: for kind 0 it stays at the credit's own date, for
  // kind 1 it comes off the oldest charge, 100 to 70. An unapplied rest goes to the first bucket
  // even when its date is old.
  const std::vector<Case> cases = {
      {"a credit of 30 on the invoice of 100",
       {{0, "    0001", 100, kOld}, {6, "    0001", 30, kNew}},
       {0, 0, 0, 70, 0}},
      {"an unapplied 50 against two invoices of 40, older first",
       {{0, "    0001", 40, kOld}, {0, "    0002", 40, kNew}, {5, "", 50, kNew}},
       {30, 0, 0, 0, 0}},
      {"a credit on no invoice reduces the oldest charge in chain order",
       {{0, "    0001", 40, kOld}, {0, "    0002", 40, kNew}, {6, "    9999", 30, kNew}},
       {40, 0, 0, 10, 0}},
      {"a kind-6 credit of 30 off any invoice lowers the total by 30 once",
       {{0, "    0001", 100, kNew}, {6, "    9999", 30, kNew}},
       {70, 0, 0, 0, 0}},
      {"kinds 3 and 4 are passed over",
       {{0, "    0001", 100, kNew}, {3, "    0001", 40, kNew}, {4, "    0001", 20, kNew}},
       {100, 0, 0, 0, 0}},
      {"a negative kind-0 credit keeps its rest",
       {{0, "    0001", 20, kNew}, {0, "    0001", -50, kOld}},
       {0, 0, 0, -30, 0}},
      {"a negative kind-1 credit's rest goes to the oldest charge",
       {{0, "    0002", 100, kOld}, {0, "    0001", 20, kNew}, {1, "    0001", -50, kNew}},
       {0, 0, 0, 70, 0}},
      {"an unapplied rest is aged in the first bucket",
       {{0, "    0001", 20, kOld}, {5, "", 50, kOld}},
       {-30, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // each case on files of its own
    delete items_;
    // The old fixture is deleted first because both use the same path. The customer file can stay,
    // since age() sets the start of the chain anew.
    items_ = new FixtureFile(path("OI.DAT"), "KXAR", "01", 6,
                             {{1, 1, 'L', 4},
                              {1, 2, 'L', 4},
                              {1, 3, 'L', 4},
                              {1, 4, 'L', 4},
                              {2, 70, 'L', 4},
                              {2, 72, 'T', 8},
                              {2, 75, 'J', 4},
                              {2, 76, 'Y', 1},
                              {2, 79, 'D', 8}},
                             20);
    expect_buckets(age(c.items), c.buckets);
  }
}

TEST_F(AccountAging, NoWorkFileIsLeft) {
  (void)age({{0, "    0001", 100, kOld}, {6, "    0001", 30, kNew}});
  char name[256] = {};
  // Asks for the name after the aging has run with items to sort out, so a work file left behind
  // by this station would be found under it.
  ASSERT_EQ(wk_name(name), 0);
  std::ifstream f(name);
  EXPECT_FALSE(f.good()) << name;
}

}  // namespace
