// Information Master run in this process on the demo data set, its keys
// typed through a DialogConsole: the captions made at start, adding (the
// number searched over its six characters, again under the add's locks),
// the duplicate-name notice, locating by number and by name, the Sure flag
// and the access code of Delete, and the record locks seen by a second
// station (a forked process) at the moments the program waits for a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ci/ci_program_test.h"
#include "ci/ci_programs.h"
#include "ci/ci_records.h"
#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "platform/os_calls.h"
#include "tests/support/dialog_console.h"
#include "tests/support/harness.h"
#include "tests/support/program_run.h"

namespace {

using InformationMaster = CiProgramTest<KXCI01>;
using harness::kF1;
using harness::kF6;
constexpr std::string_view kF9 = "\x1b[20~";  // clear to the end of the field
using harness::kUp;

constexpr const char* kNotice = "Name Already In Use";

// "A" then the number, the name and the other fields left as they are.
void add(Keys& k, const std::string& number, const std::string& name) {
  k << number << "\r" << name << "\r"
    << ";0\r";
}

TEST_F(InformationMaster, FreeCaptionRecordsGetTheirDefaultCaptionsAtStart) {
  {
    CiFiles f;
    for (std::int32_t n : {3, 14}) ASSERT_EQ(rec_op(2, &n, f.captions, 'D'), 0);
    std::int32_t five = 5;
    ASSERT_EQ(rec_op(2, &five, f.captions, 'G'), 0);
    ASSERT_EQ(dd_put_field(2, CI_DESC_CAPTION, "Town", f.captions), 0);
    ASSERT_EQ(rec_op(2, &five, f.captions, 'P'), 0);
  }
  Keys k;
  k << "Q\r";
  EXPECT_NE(run(k).find("KXCI0002.OVR"), std::string::npos);
  CiFiles f;
  EXPECT_EQ(f.caption(3), "Street Address");
  EXPECT_EQ(f.caption(14), "Dollar Amount");
  EXPECT_EQ(f.caption(5), "Town");  // a caption on file is kept
  EXPECT_EQ(f.caption(4), "Other Address");
  EXPECT_NE(con_.row_at_key(0, 5).find("Street Address"), std::string::npos);
  EXPECT_NE(con_.row_at_key(0, 7).find("Town"), std::string::npos);
}

TEST_F(InformationMaster, AddSearchesTheWholeNumberAndRefusesOneOnFile) {
  Keys k;
  k << "A\r";
  add(k, "10", "TEN LIMITED");
  k << "Y\r";
  add(k, "1", "ONE LIMITED");
  k << "Y\r";
  k << "100001\r";
  const std::size_t after_refusal = k.mark();
  k << kUp << "Q\r";
  run(k);
  EXPECT_NE(row_at(after_refusal, 23).find("Number Already On File"), std::string::npos);
  EXPECT_EQ(field(after_refusal, 3, 23, 6), "");  // asked again in an empty field
  CiFiles f;
  const std::int32_t ten = f.find("10");
  const std::int32_t one = f.find("1");
  ASSERT_GT(ten, 0);
  ASSERT_GT(one, 0);
  EXPECT_NE(one, ten);
  EXPECT_EQ(f.text(one, CI_FLD_NAME), "ONE LIMITED");
  EXPECT_EQ(f.in_use(f.records), 16);
  const std::vector<std::string> numbers = f.walk(f.by_number, 10);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "100001"), 1);
  EXPECT_EQ(demo_.check(), 0);
}

// F1 on a field shows its own help from the kit's help file.
TEST_F(InformationMaster, F1ShowsTheHelpOfEachField) {
  Keys k;
  k << "A\r" << kF1;
  const std::size_t number = k.mark();
  k << " "
    << "500001\r" << kF1;
  const std::size_t name = k.mark();
  k << " "
    << "HELPED\r" << kF1;
  const std::size_t street = k.mark();
  k << " " << kUp << kUp << kUp << "V\r" << kF1;
  const std::size_t search = k.mark();
  k << " " << kUp << "Q\r";
  run(k);
  EXPECT_NE(con_.screen_at_key(number).find("Add: the number of the new record"),
            std::string::npos);
  EXPECT_NE(con_.screen_at_key(name).find("Use; the record is kept all the same."),
            std::string::npos);
  EXPECT_NE(con_.screen_at_key(street).find("The street address"), std::string::npos);
  EXPECT_NE(con_.screen_at_key(search).find("alone shows the next record by number"),
            std::string::npos);
}

// Two records share the name NORTHWIND TRADING: 200010 (record 6) comes
// first in the name index, 200003 (record 8) after it.
TEST_F(InformationMaster, TheNoticeShowsForANameThatAnotherRecordHas) {
  Keys k;
  k << "A\r"
    << "300001\r"
    << "ACME HARDWARE\r";
  const std::size_t adding = k.mark();
  k << ";0\r"
    << "Y\r" << kUp << "C\r"
    << "200010\r"
    << "\r";
  const std::size_t changing = k.mark();
  k << "COMMENT\r;0\r"
    << "Y\r"
    << "300001\r"
    << "\r";
  const std::size_t own_name = k.mark();
  k << ";0\r"
    << "Y\r" << kUp << kUp << "Q\r";
  run(k);
  EXPECT_EQ(field(adding, 4, 55, 19), kNotice);
  EXPECT_EQ(field(changing, 4, 55, 19), kNotice);
  EXPECT_EQ(field(own_name, 4, 55, 19), kNotice);  // 100001 has it too
  CiFiles f;
  const std::int32_t added = f.find("300001");
  ASSERT_GT(added, 0);
  EXPECT_EQ(f.text(added, CI_FLD_NAME), "ACME HARDWARE");
  EXPECT_EQ(f.text(6, CI_FLD_STREET), "COMMENT");
  EXPECT_EQ(f.text(6, CI_FLD_NAME), "NORTHWIND TRADING");
}

TEST_F(InformationMaster, NoNoticeForANameNoOtherRecordHas) {
  Keys k;
  k << "C\r"
    << "200002\r"
    << "\r";
  const std::size_t unique = k.mark();
  k << kUp << "NEW NAME\r";
  const std::size_t renamed = k.mark();
  k << ";0\r"
    << "Y\r" << kUp << "Q\r";
  run(k);
  EXPECT_EQ(field(unique, 4, 55, 19), "");
  EXPECT_EQ(field(renamed, 4, 55, 19), "");
  CiFiles f;
  EXPECT_EQ(f.text(f.find("200002"), CI_FLD_NAME), "NEW NAME");
  EXPECT_EQ(f.walk(f.by_name, 34).size(), 14u);
}

// Enter walks each index to message 5; ';' switches the index, F6 picks a
// record; equal names come in record-number order, none skipped or shown
// twice, whichever way the last record was reached.
TEST_F(InformationMaster, EnterWalksEachIndexFromTheRecordShown) {
  const std::vector<std::string> by_number = {"100001", "100002", "100003", "200000", "200001",
                                              "200002", "200003", "200004", "200005", "200006",
                                              "200007", "200008", "200009", "200010"};
  Keys k;
  k << "V\r";
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < by_number.size(); ++i) {
    k << "\r";
    shown.push_back(k.mark());
  }
  k << "\r";
  const std::size_t end_of_numbers = k.mark();
  k << " "
    << ";\r"
    << "\r";                                // the message's window takes a key
  const std::size_t equal_name = k.mark();  // after 200010 (record 6): 200003
  k << "\r";
  const std::size_t end_of_names = k.mark();
  k << " "
    << "BAY" << kF9 << kF6 << "\r"
    << "\r";
  const std::size_t picked = k.mark();
  k << "\r";
  const std::size_t after_pick = k.mark();
  k << ";\r"
    << "\r";
  const std::size_t back_to_numbers = k.mark();
  k << "999\r";
  const std::size_t not_on_file = k.mark();
  k << kUp << "Q\r";
  run(k);
  for (std::size_t i = 0; i < by_number.size(); ++i)
    EXPECT_EQ(field(shown[i], 3, 23, 6), by_number[i]) << "Enter " << i + 1;
  EXPECT_NE(con_.screen_at_key(end_of_numbers).find("No More Records In KXCI0101.DAT"),
            std::string::npos);
  EXPECT_EQ(field(equal_name, 3, 23, 6), "200003");
  EXPECT_EQ(field(equal_name, 4, 23, 30), "NORTHWIND TRADING");
  EXPECT_NE(con_.screen_at_key(end_of_names).find("No More Records In KXCI0101.DAT"),
            std::string::npos);
  EXPECT_EQ(field(picked, 3, 23, 6), "100002");
  EXPECT_EQ(field(after_pick, 3, 23, 6), "100003");
  EXPECT_EQ(field(back_to_numbers, 3, 23, 6), "200000");
  EXPECT_NE(row_at(not_on_file, 23).find("Not On File"), std::string::npos);
}

// Sure off: Delete asks nothing and the menu offers "Turn Sure On"; a code
// that does not match Delete's is 22 and nothing is deleted.
TEST_F(InformationMaster, SureOffDeletesWithoutAskingAndDeleteKeepsItsCode) {
  Keys k;
  const std::size_t start = k.mark();
  k << "T\r";
  const std::size_t off = k.mark();
  k << "D\r"
    << "200008\r";
  const std::size_t deleted = k.mark();
  k << kUp << "T\r";
  const std::size_t on = k.mark();
  k << "Q\r";
  run(k);
  EXPECT_NE(row_at(start, 22).find("Turn Sure Off"), std::string::npos);
  EXPECT_NE(row_at(off, 22).find("Turn Sure On"), std::string::npos);
  EXPECT_EQ(row_at(deleted, 22).find("ARE YOU SURE"), std::string::npos);
  EXPECT_NE(row_at(on, 22).find("Turn Sure Off"), std::string::npos);
  {
    CiFiles f;
    EXPECT_EQ(f.find("200008"), 0);
    EXPECT_EQ(f.in_use(f.records), 13);
  }
  EXPECT_EQ(demo_.check(), 0);

  // Delete's access code (entry 102 of record 2 of the company file).
  {
    std::FILE* ds = std::fopen((demo_.user() + "KXCI01DS.DAT").c_str(), "r+b");
    ASSERT_NE(ds, nullptr);
    std::fseek(ds, 2 * 216 + 2 * 102, SEEK_SET);
    const unsigned char code[2] = {0x04, 0xD2};  // 1234
    std::fwrite(code, 1, 2, ds);
    std::fclose(ds);
  }
  k << "D\r"
    << "4321\r";
  const std::size_t after = k.mark();
  k << " "
    << "D\r"
    << "1234\r"
    << "100003\r";  // the window takes a key
  const std::size_t asked = k.mark();
  k << "N\r" << kUp << "Q\r";
  run(k);
  EXPECT_NE(con_.screen_at_key(after).find("Access Refused"), std::string::npos);
  EXPECT_NE(row_at(asked, 22).find("ARE YOU SURE"), std::string::npos);
  CiFiles f;
  EXPECT_GT(f.find("100003"), 0);
  EXPECT_EQ(f.in_use(f.records), 13);
}

// A record that another station holds is 6 in Change and Delete, and nothing
// is written to it.
TEST_F(InformationMaster, ARecordAnotherStationHoldsIsSkipped) {
  LockStation other("KXCI", "01", CI_FILE_RECORDS);
  ASSERT_TRUE(other.hold(2));
  Keys k;
  k << "C\r"
    << "100002\r";
  const std::size_t change = k.mark();
  k << kUp << "D\r"
    << "100002\r";
  const std::size_t remove = k.mark();
  k << kUp << "Q\r";
  run(k);
  EXPECT_NE(row_at(change, 23).find("Record In Use By Another Station"), std::string::npos);
  EXPECT_NE(row_at(remove, 23).find("Record In Use By Another Station"), std::string::npos);
  EXPECT_EQ(field(remove, 4, 23, 30), "");  // nothing shown
  other.release();
  CiFiles f;
  EXPECT_EQ(f.find("100002"), 2);
  EXPECT_EQ(f.text(2, CI_FLD_NAME), "BAYSIDE SUPPLY");
}

// The lock of a record found for Change or Delete lasts exactly its step:
// held while its name and fields are entered and asked about, given back by
// every way out.
TEST_F(InformationMaster, NoRecordLockOutlivesItsStep) {
  LockStation other("KXCI", "01", CI_FILE_RECORDS);
  Keys k;
  std::vector<std::pair<std::size_t, bool>> probes;  // key, lockable then
  const auto probe = [&](bool free) { probes.emplace_back(k.mark(), free); };
  k << "C\r"
    << "100002\r";
  probe(false);  // at the name
  k << kUp;
  probe(true);  // Escape at the name
  k << "100002\r"
    << "\r";
  probe(false);  // at the fields
  k << kUp;
  probe(false);  // back at the name
  k << kUp;
  probe(true);
  k << "100002\r"
    << "\r;0\r";
  probe(false);  // ARE YOU SURE
  k << "N\r";
  probe(false);  // No: back at the name
  k << ";0\r;0\r"
    << "Y\r";
  probe(true);  // changed
  k << kUp << "D\r"
    << "100003\r";
  probe(false);
  k << "N\r";
  probe(true);  // not deleted
  k << "100003\r"
    << "Y\r";
  probe(true);  // deleted
  k << kUp << "Q\r";
  std::vector<std::string> wrong;
  run(k, [&](std::size_t n) {
    for (std::size_t i = 0; i < probes.size(); ++i)
      if (probes[i].first == n && other.can_lock(2 + (i >= 8 ? 1 : 0)) != probes[i].second)
        wrong.push_back("probe " + std::to_string(i));
  });
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  CiFiles f;
  EXPECT_EQ(f.find("100003"), 0);
  EXPECT_EQ(f.find("100002"), 2);
}

// While a station runs one of the bulk programs (the files open
// exclusively), Information Master cannot open them: 7, back to the menu.
TEST_F(InformationMaster, ABulkProgramsExclusiveOpenKeepsItOut) {
  LockStation bulk("KXCI", "01", CI_FILE_RECORDS, true);
  Keys k;
  k << " ";
  const std::string next = run(k);
  EXPECT_NE(next.find("KXCI0002.OVR"), std::string::npos) << next;
  EXPECT_NE(con_.screen_at_key(0).find("KXCI0101.DAT"), std::string::npos);
}

// A get that fails after the record was locked is reported, the record is
// given back and nothing is written.
TEST_F(InformationMaster, AFailedGetIsReportedAndTheRecordGivenBack) {
  const int len = ci_record_length();
  LockStation other("KXCI", "01", CI_FILE_RECORDS);
  ReadFault fault(2L * len, static_cast<std::size_t>(len));
  Keys k;
  k << "C\r"
    << "100002\r";
  const std::size_t reported = k.mark();
  k << " "
    << "X";  // the message's window takes a key; X goes into the search
  const std::size_t failed = k.mark();
  k << "\x7f" << kUp << "Q\r";
  bool lockable = false;
  run(k, [&](std::size_t n) {
    if (n == failed) lockable = other.can_lock(2);
  });
  EXPECT_TRUE(fault.fired()) << "the get was never tried";
  EXPECT_TRUE(lockable);
  EXPECT_NE(con_.screen_at_key(reported).find("System Error"), std::string::npos)
      << con_.screen_at_key(reported);
  EXPECT_EQ(field(failed, 4, 23, 30), "");
  CiFiles f;
  EXPECT_EQ(f.text(2, CI_FLD_NAME), "BAYSIDE SUPPLY");
}

}  // namespace
