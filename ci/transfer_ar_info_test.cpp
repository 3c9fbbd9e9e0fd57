// Transfer AR Info. To CI run in this process on the demo data set: the
// conversions between the receivables fields and the positions, what a run
// adds and updates, the map editor, the receivables company refused or
// found, and the exclusive open against another station.
//
// The demo's map: positions 1-5 and 7-9 from receivables entries 1-8.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "ci/ci_program_test.h"
#include "ci/ci_programs.h"
#include "ci/ci_records.h"
#include "lib/date.h"
#include "oe/oe_linked.h"
#include "tests/support/harness.h"

namespace {

using Transfer = CiProgramTest<KXCI05>;
using harness::kUp;

// Sets map entry (field 24 of file 5) of a position.
void set_map(std::int32_t position, std::int16_t entry) {
  CiFiles f;
  ASSERT_EQ(rec_op(2, &position, f.captions, 'G'), 0);
  ASSERT_EQ(dd_put_field(2, CI_DESC_AR_SOURCE, &entry, f.captions), 0);
  ASSERT_EQ(rec_op(2, &position, f.captions, 'P'), 0);
}

std::int16_t map_entry(std::int32_t position) {
  CiFiles f;
  std::int16_t e = -99;
  if (rec_op(2, &position, f.captions, 'G') == 0)
    (void)dd_get_field(2, CI_DESC_AR_SOURCE, &e, f.captions);
  return e;
}

// The receivables customers of company 01, opened in the test.
struct Receivables {
  int customers = -1, index = -1;
  Receivables() {
    FileListEntry files[] = {{-1, DD_SHARED, &customers}, {2, DD_SHARED, &index}, {0, 0, nullptr}};
    msg_shown = 1;
    EXPECT_EQ(dd_open_files("KXAR", "01", files), 0);
    msg_shown = 0;
  }
  ~Receivables() {
    lock_release_all();
    rec_close_all();
    mem_reset();
  }
  std::int32_t get(const std::string& number) const {
    std::uint8_t key[16] = {};
    std::memset(key, ' ', 6);
    std::memcpy(key, number.data(), number.size());
    std::int32_t n = idx_search(key, 6, 0, index);
    EXPECT_GT(n, 0) << number;
    EXPECT_EQ(rec_op(2, &n, customers, 'G'), 0);
    return n;
  }
  void put(std::int32_t n) const { EXPECT_EQ(rec_op(2, &n, customers, 'P'), 0); }
  void decimals(std::uint8_t cost, std::uint8_t amount) const {
    std::int32_t zero = 0;
    ASSERT_EQ(rec_op(1, &zero, customers, 'G'), 0);
    ASSERT_EQ(dd_put_field(1, AR_CTL_COST_DECIMALS.number, &cost, customers), 0);
    ASSERT_EQ(dd_put_field(1, AR_CTL_AMOUNT_DECIMALS.number, &amount, customers), 0);
    ASSERT_EQ(rec_op(1, &zero, customers, 'P'), 0);
  }
};

// The keys of a run: company, add flag, range, then Yes.
void transfer(Keys& k, const std::string& company, const std::string& add, const std::string& first,
              const std::string& last) {
  k << "T\r" << company << "\r" << add << "\r" << first << "\r" << last << "\r"
    << "Y\r";
}

template <typename T>
T number_field(const CiFiles& f, std::int32_t recno, int field) {
  T v{};
  EXPECT_EQ(rec_op(2, &recno, f.records, 'G'), 0);
  EXPECT_EQ(dd_get_field(2, field, &v, f.records), 0);
  return v;
}

// Every cell of the conversion matrix that the demo's records can reach.
TEST_F(Transfer, ValuesAreConvertedToThePositionsTypes) {
  const std::int32_t day = date_to_day("03/15/04");
  {
    Receivables ar;
    ar.decimals(3, 2);
    std::int32_t n = ar.get("100004");
    const double limit = 50000, cost = 1234.5678;
    const std::int16_t salesperson = 7;
    const std::uint8_t price_class = 4;
    ASSERT_EQ(dd_put_field(2, AR_CUST_CREDIT_LIMIT.number, &limit, ar.customers), 0);
    ASSERT_EQ(dd_put_field(2, AR_CUST_COST_CURRENT.number, &cost, ar.customers), 0);
    ASSERT_EQ(dd_put_field(2, AR_CUST_LAST_INVOICE_DATE.number, &day, ar.customers), 0);
    ASSERT_EQ(dd_put_field(2, AR_CUST_SALESPERSON.number, &salesperson, ar.customers), 0);
    ASSERT_EQ(dd_put_field(2, AR_CUST_PRICE_CLASS.number, &price_class, ar.customers), 0);
    ASSERT_EQ(dd_put_field(2, AR_CUST_CATEGORY.number, "AB", ar.customers), 0);
    ar.put(n);
    n = ar.get("100005");
    const double negative = -40000;
    ASSERT_EQ(dd_put_field(2, AR_CUST_CREDIT_LIMIT.number, &negative, ar.customers), 0);
    ar.put(n);
  }
  struct MapRow {
    std::int32_t position;
    std::int16_t entry;
  };
  for (const MapRow m :
       {MapRow{1, 5}, MapRow{3, 23}, MapRow{4, 24}, MapRow{10, 10}, MapRow{11, 24}, MapRow{14, 23},
        MapRow{15, 11}, MapRow{16, 10}, MapRow{17, 27}, MapRow{18, 9}})
    set_map(m.position, m.entry);
  Keys k;
  transfer(k, "01", "A", "100004", "100005");
  k << "Q\r";
  run(k);
  CiFiles f;
  const std::int32_t r4 = f.find("100004");
  const std::int32_t r5 = f.find("100005");
  ASSERT_GT(r4, 0) << "entry 1 is the number whatever record 1 holds";
  ASSERT_GT(r5, 0);
  EXPECT_EQ(f.text(r4, CI_FLD_STREET), date_from_day(day));                // J into T
  EXPECT_EQ(number_field<double>(f, r4, CI_FLD_AMOUNT), day);              // J into D
  EXPECT_EQ(number_field<std::int16_t>(f, r4, CI_FLD_CATEGORY1), 32767);   // D into I
  EXPECT_EQ(number_field<std::int16_t>(f, r5, CI_FLD_CATEGORY1), -32767);  // limited
  EXPECT_EQ(f.text(r4, CI_FLD_COMMENT1), "1234.568");      // cost decimals (entry 11)
  EXPECT_EQ(f.text(r4, CI_FLD_COMMENT1 + 1), "50000.00");  // amount decimals
  EXPECT_EQ(f.text(r4, CI_FLD_COMMENT1 + 2), "4");         // Y into T
  EXPECT_EQ(f.text(r4, CI_FLD_OTHER_ADDRESS), "7");        // I into T
  EXPECT_EQ(number_field<std::int16_t>(f, r4, CI_FLD_CATEGORY1 + 1), 7);   // I into I
  EXPECT_EQ(number_field<std::int32_t>(f, r4, CI_FLD_REFERENCE_DATE), 0);  // no date: day 0
  EXPECT_EQ(demo_.check(), 0);
}

// Found records are updated from position 2; without 'A' nobody is added; a
// range whose last number is below its first transfers nothing.
TEST_F(Transfer, ARunUpdatesFoundRecordsAndAddsOnlyWhenAsked) {
  {
    Receivables ar;
    const std::int32_t n = ar.get("100002");
    ASSERT_EQ(dd_put_field(2, AR_CUST_NAME.number, "BAYSIDE SUPPLY WEST", ar.customers), 0);
    ar.put(n);
  }
  Keys k;
  transfer(k, "01", "", "", "zzzzzz");
  transfer(k, "01", "A", "100010", "100006");
  k << "Q\r";
  run(k);
  CiFiles f;
  EXPECT_EQ(f.text(2, CI_FLD_NAME), "BAYSIDE SUPPLY WEST");
  EXPECT_EQ(f.text(4, CI_FLD_NAME), "DELTA MARINE");  // 200001: not in receivables
  EXPECT_EQ(f.find("100004"), 0);
  EXPECT_EQ(f.find("100007"), 0);
  EXPECT_EQ(f.in_use(f.records), 14);
  EXPECT_EQ(demo_.check(), 0);
}

// 'R' shows the next page of the field list (four in turn); 29 and -1 are
// refused; backing out of row 2 keeps the stored map though later rows were
// typed; Q stores what was typed.
TEST_F(Transfer, TheMapEditor) {
  Keys k;
  k << "E\r";
  const std::size_t page1 = k.mark();
  k << "R\r";
  const std::size_t page2 = k.mark();
  k << "R\r"
    << "R\r";
  const std::size_t page4 = k.mark();
  k << "R\r";
  const std::size_t again1 = k.mark();
  k << "29\r";
  const std::size_t refused29 = k.mark();
  k << "-1\r";
  const std::size_t refused_minus = k.mark();
  k << "10\r"
    << "11\r" << kUp << kUp << kUp;  // rows 2 and 3 typed, then out
  k << "E\r"
    << "\r"
    << "\r"
    << "\r"
    << "25\r"
    << "Q\r"
    << "Q\r";
  run(k);
  EXPECT_NE(row_at(page1, 3).find("1  Customer Number"), std::string::npos);
  EXPECT_NE(row_at(page2, 3).find("8  Telephone"), std::string::npos);
  EXPECT_NE(row_at(page4, 3).find("22  Accum. Resale"), std::string::npos);
  EXPECT_NE(row_at(page4, 9).find("28  Terms"), std::string::npos) << row_at(page4, 9);
  EXPECT_NE(row_at(again1, 3).find("1  Customer Number"), std::string::npos);
  EXPECT_NE(row_at(refused29, 23).find("Invalid Entry"), std::string::npos);
  EXPECT_NE(row_at(refused_minus, 23).find("Invalid Entry"), std::string::npos);
  EXPECT_EQ(map_entry(2), 2);
  EXPECT_EQ(map_entry(3), 3);
  EXPECT_EQ(map_entry(5), 25);
  EXPECT_EQ(map_entry(6), 0);
}

// A code that cannot name a company's files is 62; one without a company
// file reports the open's code and leaves no file open; "01" shows its name.
TEST_F(Transfer, TheReceivablesCompanyIsCheckedBeforeItNamesAFile) {
  Keys k;
  k << "T\r";
  std::vector<std::size_t> refused;
  for (const char* code : {"", "0", "00", "./", "A/"}) {
    k << code << "\r";
    refused.push_back(k.mark());
    k << "\x1b[20~";  // F9: the field cleared for the next code
  }
  k << "02\r";
  const std::size_t missing = k.mark();
  k << " "
    << "\x1b[20~"
    << "01\r";
  const std::size_t found = k.mark();
  k << kUp << kUp << "Q\r";
  int open_after_missing = -1;
  run(k, [&](std::size_t n) {
    if (n != missing + 1) return;
    open_after_missing = 0;
    for (const FileSlot& s : file_slots)
      if (s.handle >= 0 && s.module[0] == 'K' && std::strncmp(s.module, "KXAR", 4) == 0)
        ++open_after_missing;
  });
  for (std::size_t i = 0; i < refused.size(); ++i)
    EXPECT_NE(row_at(refused[i], 23).find("Invalid Entry"), std::string::npos) << "code " << i;
  EXPECT_NE(con_.screen_at_key(missing).find("KXAR02DS.DAT"), std::string::npos);
  EXPECT_EQ(open_after_missing, 0);
  EXPECT_NE(row_at(found, 14).find("KORAX DEMO COMPANY"), std::string::npos);
}

// A write of file 1's record length that fails (disk full) once.
long (*g_real_pwrite)(int, const void*, std::size_t, long) = nullptr;
std::size_t g_fail_len = 0;
int g_failed = 0;
long failing_pwrite(int fd, const void* buf, std::size_t n, long offset) {
  if (g_failed == 0 && n == g_fail_len) {
    ++g_failed;
    errno = ENOSPC;
    return -1;
  }
  return g_real_pwrite(fd, buf, n, offset);
}

// An add that answers 4 (disk full) stops the run: the customers after it
// are not added.
TEST_F(Transfer, AnAddThatFailsStopsTheRun) {
  g_fail_len = static_cast<std::size_t>(ci_record_length());
  g_failed = 0;
  g_real_pwrite = os_calls.pwrite;
  os_calls.pwrite = failing_pwrite;
  Keys k;
  transfer(k, "01", "A", "100004", "100006");
  k << " "
    << "Q\r";  // the disk-full window takes a key
  run(k);
  os_calls.pwrite = g_real_pwrite;
  EXPECT_EQ(g_failed, 1);
  CiFiles f;
  EXPECT_EQ(f.find("100004"), 0);
  EXPECT_EQ(f.find("100005"), 0);
  EXPECT_EQ(f.find("100006"), 0);
  EXPECT_EQ(f.in_use(f.records), 14);
}

// A full record file (31, filled by the test) passes over the customer that
// would be added and the run goes on: 100005, on file, is updated after 100004 found no room,
// and 100006 is not added either.
TEST_F(Transfer, AFullFileGoesOnWithTheNextCustomer) {
  {
    CiFiles f;
    ASSERT_EQ(dd_clear_group(2, f.records), 0);
    ASSERT_EQ(dd_put_field(2, CI_FLD_NUMBER, "100005", f.records), 0);
    ASSERT_EQ(dd_put_field(2, CI_FLD_NAME, "OLD NAME", f.records), 0);
    std::int32_t zero = 0;
    ASSERT_EQ(rec_op(2, &zero, f.records, 'A'), 0);
  }
  std::int32_t in_use = 0;
  {
    // records 300000, 300001, ... until the file has no room left
    CiFiles f;
    int rc = 0;
    msg_shown = 1;  // the last add's 31 is not shown here
    for (int i = 0; i < 100000 && rc == 0; ++i) {
      ASSERT_EQ(dd_clear_group(2, f.records), 0);
      ASSERT_EQ(dd_put_field(2, CI_FLD_NUMBER, std::to_string(300000 + i).c_str(), f.records), 0);
      std::int32_t zero = 0;
      rc = rec_op(2, &zero, f.records, 'A');
    }
    msg_shown = 0;
    ASSERT_EQ(rc, 31);
    in_use = f.in_use(f.records);
  }
  std::string ar_name;
  {
    Receivables ar;
    (void)ar.get("100005");
    char v[64] = {};
    ASSERT_EQ(dd_get_field(2, AR_CUST_NAME.number, v, ar.customers), 0);
    ar_name = v;
    while (!ar_name.empty() && ar_name.back() == ' ') ar_name.pop_back();
  }
  Keys k;
  transfer(k, "01", "A", "100004", "100006");
  const std::size_t full = k.mark();
  k << " "
    << " "  // the file-full window of each add takes a key
    << "Q\r";
  run(k);
  EXPECT_NE(con_.screen_at_key(full).find("KXCI0101.DAT"), std::string::npos)
      << con_.screen_at_key(full);
  CiFiles f;
  EXPECT_EQ(f.find("100004"), 0);
  EXPECT_EQ(f.find("100006"), 0);
  ASSERT_GT(f.find("100005"), 0);
  EXPECT_EQ(f.text(f.find("100005"), CI_FLD_NAME), ar_name);
  EXPECT_EQ(f.in_use(f.records), in_use);
}

// The customer-information files are open exclusively: another station's
// open of file 1 keeps the program out (7, back to the menu).
TEST_F(Transfer, AnotherStationsOpenKeepsTheProgramOut) {
  LockStation other("KXCI", "01", CI_FILE_RECORDS);
  Keys k;
  k << " ";
  const std::string next = run(k);
  EXPECT_NE(next.find("KXCI0002.OVR"), std::string::npos) << next;
  EXPECT_NE(con_.screen_at_key(0).find("KXCI0101.DAT"), std::string::npos) << con_.screen_at_key(0);
}

}  // namespace
