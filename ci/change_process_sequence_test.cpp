// Change Process Sequence run in this process on the demo data set: the
// dictionary bytes a new key leaves (against records written by hand), the
// same key writing nothing, the editing rules of the key rows, stored keys
// too long or with a node size that gives no key length, a failure at every
// write or at the rename leaving the dictionary whole, the other stations
// kept out during a Change, and the index after kxkit reindex.
//
// The demo's stored key: the name (field 6) then the number (5), node size
// 446; file 1's save area 72 (6 + 30 of indexes 2 and 3, 36 of the key);
// file 1's definitions stand 5, 6, ... 22, the number 'P' (the primary
// key, also a part of the stored key), the name 'S'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ci/ci_program_test.h"
#include "ci/ci_programs.h"
#include "ci/ci_records.h"
#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/ses.h"
#include "platform/os_calls.h"
#include "tests/support/dict_bytes.h"
#include "tests/support/harness.h"
#include "tests/support/station.h"
#include "tools/kit/kit.h"

namespace {

using harness::kUp;
constexpr int kRec = DD_RECORD_SIZE;

struct Def {
  int no;
  char flag;
  char type;
  int len;
};
// File 1's data fields in dictionary order, flags as the kit writes them.
constexpr Def kFields[CI_POSITIONS] = {{5, 'P', 'T', 6},   {6, 'S', 'T', 30},  {7, ' ', 'T', 25},
                                       {8, ' ', 'T', 25},  {9, ' ', 'T', 25},  {10, ' ', 'T', 2},
                                       {11, ' ', 'T', 10}, {12, ' ', 'T', 25}, {13, ' ', 'T', 20},
                                       {14, ' ', 'I', 2},  {15, ' ', 'I', 2},  {16, ' ', 'I', 2},
                                       {17, ' ', 'I', 2},  {18, ' ', 'D', 8},  {19, ' ', 'T', 25},
                                       {20, ' ', 'T', 25}, {21, ' ', 'T', 25}, {22, ' ', 'J', 4}};

void put_def(Bytes& b, std::size_t at, const Def& d) {
  set16(b, at, d.no);
  b[at + 2] = static_cast<std::uint8_t>(d.flag);
  b[at + 3] = static_cast<std::uint8_t>(d.type);
  b[at + 4] = static_cast<std::uint8_t>(d.len);
  b[at + 5] = 0;
}

// The four records a rewrite touches, written by hand from lib/dd.h's
// layout: file 1's file record (its save area), its field record (the key
// flags), file 4's file record and its key-part record.
struct KeyRecords {
  Bytes file1, fields, file4, parts;
};

KeyRecords hand_records(int save, const char* flags, const std::vector<Def>& parts) {
  KeyRecords r{Bytes(kRec, 0), Bytes(kRec, 0), Bytes(kRec, 0), Bytes(kRec, 0)};
  r.file1[0] = 1;
  set16(r.file1, DD_REC_LEN, 263);
  std::memcpy(&r.file1[DD_NAME], "CUSTOMER INFO   ", DD_NAME_LEN);
  set16(r.file1, DD_FIELD_COUNT, 22);
  set16(r.file1, DD_SAVE_SIZE, save);
  r.file1[DD_PATH_ENTRY] = 1;
  r.file1[DD_TYPE] = 'M';
  const std::uint8_t pairs[] = {2, 'P', 3, 'S', 4, 'S'};
  std::memcpy(&r.file1[DD_KEY_PAIRS], pairs, sizeof pairs);
  r.fields[0] = 1;
  r.fields[1] = 2;
  for (int i = 0; i < CI_POSITIONS; ++i) {
    Def d = kFields[i];
    d.flag = flags[i];
    put_def(r.fields, def_offset(0, i), d);
  }
  set16(r.fields, DD_DEF_COUNT, CI_POSITIONS);
  int length = 0;
  for (const Def& p : parts) length += p.len;
  const int node = 10 * (length + 8) + 6;
  r.file4[0] = 4;
  set16(r.file4, DD_REC_LEN, node);
  std::memcpy(&r.file4[DD_NAME], "PROCESS SEQUENCE", DD_NAME_LEN);
  set16(r.file4, DD_FIELD_COUNT, static_cast<int>(parts.size()));
  r.file4[DD_TYPE] = 'K';
  r.file4[DD_MASTER] = 1;
  r.parts[0] = 4;
  r.parts[1] = 1;
  for (std::size_t i = 0; i < parts.size(); ++i) put_def(r.parts, def_offset(0, int(i)), parts[i]);
  set16(r.parts, DD_NODE_SIZE, node);
  set16(r.parts, DD_DEF_COUNT, static_cast<int>(parts.size()));
  return r;
}

Bytes record_at(const Bytes& d, std::size_t at) {
  return Bytes(d.begin() + long(at), d.begin() + long(at + kRec));
}

class Sequence : public CiProgramTest<KXCI07> {
 protected:
  std::string dict() const { return demo_.user() + "KXCI01FR.DAT"; }
  std::string copy() const { return demo_.user() + "KXCI01FR.NEW"; }

  void expect_records(const Bytes& d, const KeyRecords& want) {
    const std::size_t file1 = record_of(d, 1, 0), file4 = record_of(d, 4, 0);
    EXPECT_EQ(record_at(d, file1), want.file1);
    EXPECT_EQ(record_at(d, file1 + 2 * kRec), want.fields);
    EXPECT_EQ(record_at(d, file4), want.file4);
    EXPECT_EQ(record_at(d, file4 + kRec), want.parts);
  }
  // Where index 4's header lies in file 1's data file, while it opens.
  void SetUp() override {
    int slot = -1;
    FileListEntry list[] = {{-4, DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files("KXCI", "01", list), 0);
    area4_ = file_slots[slot].area_base;
    rec_close_all();
  }
  // The state byte of index 4's header, read from the file's bytes.
  char index_state() const {
    const Bytes data = read_bytes(demo_.user() + "KXCI0101.DAT");
    const std::size_t at = static_cast<std::size_t>(area4_) + IDX_STATE_OFFSET;
    return at < data.size() ? static_cast<char>(data[at]) : '?';
  }
  std::int32_t area4_ = 0;
  // Whether the module's files open (32 answers while the index is marked).
  int open_code() {
    int slot = -1;
    FileListEntry list[] = {{-1, DD_SHARED, &slot}, {0, 0, nullptr}};
    msg_shown = 1;
    const int rc = dd_open_files("KXCI", "01", list);
    msg_shown = 0;
    rec_close_all();
    return rc;
  }
  void reindex() {
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, demo_.root(), "", false), 0);
    ASSERT_NE(kit_reindex_step, nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(kit_reindex_step(ctx, "KXCI0101.DAT"), 0);
    (void)testing::internal::GetCapturedStderr();
    (void)testing::internal::GetCapturedStdout();
    rec_close_all();
  }
  static bool at_menu(const std::string& end) {
    return end == "P00" || end.ends_with("KXCI0002.OVR");
  }
  bool message(std::size_t at, const std::string& text) const {
    return con_.screen_at_key(at).find(text) != std::string::npos;
  }
};

const char kKitFlags[] = "PS                ";

// Positions 7, 2 and 1: key length 46, node size 546, the save area 72 to
// 82, the ZIP code flagged beside the number and the name, every other
// definition 'N', the parts after the third zeroed; the index marked, so the
// files refuse to open with 32 and a second Change ends at the menu.
TEST_F(Sequence, ZipNameNumberRewritesTheDictionaryAsWorkedOutByHand) {
  const Bytes before = read_bytes(dict());
  expect_records(before, hand_records(72, kKitFlags, {{6, 'S', 'T', 30}, {5, 'S', 'T', 6}}));
  ASSERT_EQ(index_state(), 'N');

  Keys k;
  k << "C\r"
    << "7\r2\r1\r";
  const std::size_t three = k.mark();
  k << ";0\rY\r";
  const std::size_t written = k.mark();
  k << " "
    << "C\r";
  const std::size_t second = k.mark();
  k << " ";
  EXPECT_TRUE(at_menu(run(k)));
  EXPECT_EQ(field(three, 3, 45, 2), " 7");
  EXPECT_EQ(field(three, 4, 45, 2), " 2");
  EXPECT_EQ(field(three, 5, 45, 2), " 1");
  EXPECT_EQ(field(three, 5, 49, 20), "Record Number");
  EXPECT_EQ(field(three, 14, 52, 3), " 46");
  EXPECT_TRUE(message(written, "Key Index Unusable: KXCI0104.DAT")) << row_at(written, 23);
  EXPECT_TRUE(message(second, "KXCI0104.DAT")) << con_.screen_at_key(second);

  const Bytes after = read_bytes(dict());
  ASSERT_EQ(after.size(), before.size());
  const char flags[] = "PSNNNNSNNNNNNNNNNN";
  expect_records(after,
                 hand_records(82, flags, {{11, 'N', 'T', 10}, {6, 'N', 'T', 30}, {5, 0, 'T', 6}}));
  // Not one other byte.
  Bytes rest_before = before, rest_after = after;
  for (Bytes* b : {&rest_before, &rest_after}) {
    const std::size_t file1 = record_of(*b, 1, 0), file4 = record_of(*b, 4, 0);
    for (const std::size_t at : {file1, file1 + 2 * kRec, file4, file4 + kRec})
      std::fill_n(b->begin() + long(at), kRec, 0);
  }
  EXPECT_EQ(rest_after, rest_before);
  EXPECT_FALSE(std::filesystem::exists(copy()));
  EXPECT_EQ(index_state(), 'Y');
  EXPECT_EQ(open_code(), -1);
}

// The stored key typed again writes nothing and leaves the index usable;
// message 32 is reported all the same.
TEST_F(Sequence, TheSameKeyWritesNothing) {
  const Bytes before = read_bytes(dict());
  Keys k;
  k << "C\r"
    << "\r\r"
    << "Q\rY\r";
  const std::size_t written = k.mark();
  k << " Q\r";
  EXPECT_TRUE(at_menu(run(k)));
  EXPECT_TRUE(message(written, "Key Index Unusable: KXCI0104.DAT")) << row_at(written, 23);
  EXPECT_EQ(read_bytes(dict()), before);
  EXPECT_EQ(index_state(), 'N');
  EXPECT_EQ(open_code(), 0);
}

// The ZIP code alone: the name keeps its 'S' (index 3 needs its saved copy),
// the save area stays at what the flagged fields need, and the files open
// once the index is rebuilt.
TEST_F(Sequence, TheZipCodeAloneKeepsTheNameFlaggedAndASaveAreaThatOpens) {
  Keys k;
  k << "C\r"
    << "7\rQ\rY\r"
    << " Q\r";
  EXPECT_TRUE(at_menu(run(k)));
  const Bytes after = read_bytes(dict());
  expect_records(after, hand_records(46, "PSNNNNSNNNNNNNNNNN", {{11, 'N', 'T', 10}}));
  reindex();
  EXPECT_EQ(open_code(), 0);
  std::string out;
  EXPECT_EQ(demo_.check(&out), 0) << out;
}

// The editing rules: 2, 3, 4 refuses the third (80 > 75) with 102 and takes
// it out; 14 (the amount) and 19 are 62; a position already chosen 306; Q on
// row 1 296; Escape on row 1 leaves with nothing written.
TEST_F(Sequence, TheRowsRefuseWhatCannotBeAKeyPart) {
  const Bytes before = read_bytes(dict());
  Keys k;
  k << "C\r"
    << "Q\r";
  const std::size_t quit = k.mark();
  k << "2\r3\r4\r";
  const std::size_t too_long = k.mark();
  k << "14\r";
  const std::size_t amount = k.mark();
  k << "19\r";
  const std::size_t nineteen = k.mark();
  k << "2\r";
  const std::size_t repeated = k.mark();
  k << kUp << kUp << kUp;
  const std::size_t left = k.mark();
  k << "Q\r";
  EXPECT_TRUE(at_menu(run(k)));
  EXPECT_TRUE(message(quit, "Quit Not Allowed On Row 1")) << row_at(quit, 23);
  EXPECT_TRUE(message(too_long, "Key Longer Than 75 Characters")) << row_at(too_long, 23);
  EXPECT_EQ(field(too_long, 5, 45, 2), "");
  EXPECT_EQ(field(too_long, 14, 52, 3), " 55");
  EXPECT_TRUE(message(amount, "Invalid Entry")) << row_at(amount, 23);
  EXPECT_TRUE(message(nineteen, "Invalid Entry")) << row_at(nineteen, 23);
  EXPECT_TRUE(message(repeated, "Row Already Chosen")) << row_at(repeated, 23);
  EXPECT_EQ(field(left, 3, 45, 2), " 2");  // the stored key shown again
  EXPECT_EQ(field(left, 4, 45, 2), " 1");
  EXPECT_EQ(read_bytes(dict()), before);
  EXPECT_EQ(index_state(), 'N');
}

// No at ARE YOU SURE shows the stored key again and writes nothing.
TEST_F(Sequence, NoWritesNothing) {
  const Bytes before = read_bytes(dict());
  Keys k;
  k << "C\r"
    << "9\r8\rQ\rN\r";
  const std::size_t shown = k.mark();
  k << "Q\r";
  EXPECT_TRUE(at_menu(run(k)));
  EXPECT_EQ(field(shown, 3, 45, 2), " 2");
  EXPECT_EQ(field(shown, 4, 45, 2), " 1");
  EXPECT_EQ(read_bytes(dict()), before);
}

// A stored key over 75 (the name, street and other address: 80, its index
// built for it) becomes the ZIP code alone, written at once with 32 and no
// editing. A stored node size of 80 gives no key length: 37 and nothing
// written.
TEST_F(Sequence, AStoredKeyOverSeventyFiveBecomesTheZipCode) {
  {
    Bytes d = read_bytes(dict());
    const std::size_t file1 = record_of(d, 1, 0), file4 = record_of(d, 4, 0);
    const std::size_t parts = file4 + kRec;
    const Def three[] = {{6, 'N', 'T', 30}, {7, 'N', 'T', 25}, {8, 'N', 'T', 25}};
    for (int i = 0; i < 3; ++i) put_def(d, def_offset(parts, i), three[i]);
    d[def_offset(file1 + 2 * kRec, 2) + 2] = 'S';
    d[def_offset(file1 + 2 * kRec, 3) + 2] = 'S';
    set16(d, parts + DD_DEF_COUNT, 3);
    set16(d, file4 + DD_FIELD_COUNT, 3);
    set16(d, parts + DD_NODE_SIZE, 886);
    set16(d, file4 + DD_REC_LEN, 886);
    set16(d, file1 + DD_SAVE_SIZE, 72 - 36 + 80);
    write_bytes(dict(), d);
    reindex();
    ASSERT_EQ(open_code(), 0);
    Keys k;
    k << "C\r";
    const std::size_t shown = k.mark();
    k << " ";
    const std::size_t menu = k.mark();
    k << "Q\r";
    EXPECT_TRUE(at_menu(run(k)));
    EXPECT_EQ(field(menu, 3, 45, 2), " 7");
    EXPECT_EQ(field(menu, 4, 45, 2), "");
    EXPECT_TRUE(message(shown, "Key Index Unusable: KXCI0104.DAT")) << con_.screen_at_key(shown);
    const Bytes after = read_bytes(dict());
    const std::size_t written = record_of(after, 4, 1);
    EXPECT_EQ(be16(after, def_offset(written, 0)), 11);
    EXPECT_EQ(be16(after, written + DD_DEF_COUNT), 1);
    EXPECT_EQ(be16(after, written + DD_NODE_SIZE), 186);
    EXPECT_EQ(be16(after, record_of(after, 1, 0) + DD_SAVE_SIZE), 46);
  }
}

TEST_F(Sequence, AStoredNodeSizeBelowEightySixIsRefused) {
  {
    // The key-part record's node size alone: the files still open by file
    // 4's own record.
    Bytes d = read_bytes(dict());
    set16(d, record_of(d, 4, 1) + DD_NODE_SIZE, 80);
    write_bytes(dict(), d);
    ASSERT_EQ(open_code(), 0);
    Keys k;
    k << "C\r"
      << "7\rQ\rY\r";
    const std::size_t refused = k.mark();
    k << " Q\r";
    const std::string end = run(k);
    EXPECT_TRUE(at_menu(end)) << end;
    EXPECT_TRUE(message(refused, "File Not Described In Dictionary: KXCI01FR.DAT"))
        << con_.screen_at_key(refused);
    EXPECT_EQ(read_bytes(dict()), d);
    EXPECT_FALSE(std::filesystem::exists(copy()));
    EXPECT_EQ(index_state(), 'N');
  }
}

// A failure at each write of a Change (and at the rename) leaves the
// dictionary byte for byte, no copy beside it; the first run that meets none
// rewrites it. Each run has its own console so that keys a failed run left
// unread are not typed into the next.
TEST(SequenceFaults, AFailureAtAnyWriteLeavesTheDictionaryWhole) {
  DemoData demo;
  const std::string dict = demo.user() + "KXCI01FR.DAT";
  const Bytes before = read_bytes(dict);
  std::int32_t area4 = 0;
  {
    int slot = -1;
    FileListEntry list[] = {{-4, DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files("KXCI", "01", list), 0);
    area4 = file_slots[slot].area_base;
    rec_close_all();
  }
  auto state = [&] {
    return read_bytes(demo.user() + "KXCI0101.DAT").at(std::size_t(area4) + IDX_STATE_OFFSET);
  };
  bool passed = false;
  int failed_runs = 0;
  for (long n = 1; n <= 2000 && !passed; ++n) {
    SCOPED_TRACE("write #" + std::to_string(n));
    bool fired = false;
    {
      DialogConsole con;
      con.type("C\r7\rQ\rY\r Q\r");
      os_fault_clear();
      os_fault_arm(OsCall::Pwrite, n, OS_EIO);
      (void)run_program(KXCI07);  // a run that meets a fault may end anywhere
      fired = os_fault_fired() > 0;
      os_fault_clear();
    }
    EXPECT_FALSE(std::filesystem::exists(demo.user() + "KXCI01FR.NEW"));
    if (fired) {
      ++failed_runs;
      ASSERT_EQ(read_bytes(dict), before);
      ASSERT_EQ(state(), 'N') << "the index stays usable";
      continue;
    }
    passed = true;
    const Bytes after = read_bytes(dict);
    EXPECT_EQ(be16(after, def_offset(record_of(after, 4, 1), 0)), 11);
    EXPECT_EQ(state(), 'Y');
  }
  EXPECT_TRUE(passed);
  EXPECT_GT(failed_runs, 4);  // the copy's records and the index header met faults
}

TEST_F(Sequence, ARefusedRenameLeavesTheOldDictionary) {
  const Bytes before = read_bytes(dict());
  Keys k;
  k << "C\r"
    << "7\rQ\rY\r";
  const std::size_t reported = k.mark();
  k << " Q\r";
  os_fault_clear();
  os_fault_arm(OsCall::Rename, 1, OS_EIO);
  (void)run(k);
  EXPECT_GT(os_fault_fired(), 0);
  os_fault_clear();
  EXPECT_TRUE(message(reported, "errno:5")) << con_.screen_at_key(reported);
  EXPECT_EQ(read_bytes(dict()), before);
  EXPECT_FALSE(std::filesystem::exists(copy()));
  EXPECT_EQ(index_state(), 'Y');  // marked: kxkit reindex repairs it
  reindex();
  EXPECT_EQ(open_code(), 0);
}

// During a Change another station cannot open the records (as Information
// Master opens them): 7; afterwards it can.
TEST_F(Sequence, AChangeKeepsOtherStationsOut) {
  auto try_open = [](ChildStation& c) {
    c.await();
    int records = -1, captions = -1;
    FileListEntry files[] = {{-1, DD_SHARED, &records}, {5, DD_SHARED, &captions}, {0, 0, nullptr}};
    msg_shown = 1;
    const int rc = dd_open_files("KXCI", "01", files);
    c.signal();
    return rc == 0 ? 0 : 1;
  };
  ChildStation during(try_open);
  ChildStation after(try_open);
  Keys k;
  k << "C\r";
  const std::size_t editing = k.mark();
  k << kUp << "Q\r";
  run(k, [&](std::size_t n) {
    if (n != editing) return;
    during.signal();
    (void)during.await();
  });
  EXPECT_EQ(during.join(), 1);
  after.signal();
  (void)after.await();
  EXPECT_EQ(after.join(), 0);
}

// After a Change Information Master fails to open its files and goes back to
// the menu; after kxkit reindex the process sequence walks the new key (ZIP
// code, name, number), and a name changed in Information Master keeps the
// data set sound.
TEST_F(Sequence, AfterReindexTheIndexWalksTheNewKey) {
  Keys k;
  k << "C\r"
    << "7\r2\r1\rQ\rY\r"
    << " Q\r";
  EXPECT_TRUE(at_menu(run(k)));
  {
    DialogConsole con;
    con.type("  ");
    const std::string end = run_program(KXCI01);
    EXPECT_TRUE(at_menu(end)) << end;
    EXPECT_NE(con.screen_at_key(0).find("KXCI0104.DAT"), std::string::npos) << con.screen_at_key(0);
  }
  reindex();
  {
    CiFiles f;
    std::vector<std::string> zips;
    for (std::int32_t n = 1; n <= 14; ++n)
      zips.push_back(f.text(n, CI_FLD_ZIP) + std::string(10 - f.text(n, CI_FLD_ZIP).size(), ' '));
    std::sort(zips.begin(), zips.end());
    std::vector<std::string> walked;
    for (const std::string& key : f.walk(f.sequence, 50)) walked.push_back(key.substr(0, 10));
    EXPECT_EQ(walked, zips);
  }
  {
    DialogConsole con;
    con.type(std::string("C\r100002\r\r") + std::string(kUp) + "\x1b[20~" +
             "BAYSIDE SUPPLY WEST\r;0\rY\r" + std::string(kUp) + "Q\r");
    (void)run_program(KXCI01);
  }
  std::vector<std::string> by_key;
  {
    CiFiles f;
    EXPECT_EQ(f.text(2, CI_FLD_NAME), "BAYSIDE SUPPLY WEST");
    for (std::int32_t n = 1; n <= 14; ++n) {
      std::string zip = f.text(n, CI_FLD_ZIP), name = f.text(n, CI_FLD_NAME);
      by_key.push_back(zip + std::string(10 - zip.size(), ' ') + name +
                       std::string(30 - name.size(), ' ') + f.text(n, CI_FLD_NUMBER));
    }
  }
  std::sort(by_key.begin(), by_key.end());
  std::vector<std::string> want;
  for (const std::string& key : by_key) want.push_back(key.substr(40, 6));
  std::string out;
  EXPECT_EQ(demo_.check(&out), 0) << out;
  // Print Information in the process sequence follows the new key.
  const std::string list = demo_.user() + "SEQ.TXT";
  {
    DialogConsole con;
    con.type("P\r1\r\r3\rQ\rN\rN\rF\r" + list + "\r!!Q\r");
    (void)run_program(KXCI02);
  }
  std::ifstream in(list, std::ios::binary);
  std::vector<std::string> printed;
  for (std::string line; std::getline(in, line);)
    if (line.size() > 6 && line[0] >= '1' && line[0] <= '2' && line[6] == ' ')
      printed.push_back(line.substr(0, 6));
  EXPECT_EQ(printed, want);
}

}  // namespace
