// Change Process Sequence run in this process on the demo data set: the
// dictionary bytes a new key leaves (checked against bytes patched by hand),
// the same key writing nothing, the editing rules of the key positions, a
// failure at every write or at the rename leaving the dictionary whole, the
// marked index, the index after kxkit reindex, and stored keys too long or of
// eleven parts.
//
// The demo's stored key: "Customer Number" (6) then "Invoice Number" (124),
// node size 226; file 1's save area 23; the invoice header's definitions
// stand 124, 5, 6, 7, ... 17 (index 13), 19, 20, 22, 23 (index 17).
#include "bl/change_process_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "ci/ci_program_test.h"
#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "platform/os_calls.h"
#include "tests/support/dict_bytes.h"
#include "tests/support/harness.h"
#include "tools/kit/kit.h"

namespace {

using ChangeSequence = CiProgramTest<KXBL52>;
using harness::kUp;

constexpr int kRec = DD_RECORD_SIZE;

class Sequence : public ChangeSequence {
 protected:
  std::string dict() const { return demo_.user() + "KXBL01FR.DAT"; }

  // Stores a key as an earlier run may have left it, with the index rebuilt
  // for it: the rows through the rewrite itself, then (extra_field) an
  // eleventh part patched in, as no run of this program writes one.
  void store_key(const std::vector<int>& key_rows, int extra_field = 0) {
    std::memcpy(ses_company, "01", 3);
    int key_slot = -1;
    FileListEntry list[] = {{-8, DD_EXCLUSIVE, &key_slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files("KXBL", "01", list), 0);
    Bl52Key k;
    for (std::size_t i = 0; i < key_rows.size(); ++i) k.rows[i] = key_rows[i];
    k.count = int(key_rows.size());
    ASSERT_EQ(bl52_write_key(k, key_slot), 0);
    rec_close_all();
    if (extra_field != 0) {
      Bytes d = read_bytes(dict());
      const std::size_t file1 = record_of(d, 1, 0), file8 = record_of(d, 8, 0);
      const std::size_t parts = file8 + kRec;
      std::size_t def = 0;
      for (int i = 0; i < 69 && def == 0; ++i) {
        const std::size_t at = def_offset(file1 + 2 * kRec + kRec * std::size_t(i / 23), i % 23);
        if (be16(d, at) == extra_field) def = at;
      }
      ASSERT_NE(def, 0u);
      const std::size_t part = def_offset(parts, 10);
      set16(d, part, extra_field);
      d[part + 2] = 'N';
      d[part + 3] = d[def + 3];
      d[part + 4] = d[def + 4];
      d[def + 2] = 'S';
      set16(d, parts + DD_DEF_COUNT, 11);
      set16(d, file8 + DD_FIELD_COUNT, 11);
      set16(d, parts + DD_NODE_SIZE, be16(d, parts + DD_NODE_SIZE) + 10 * d[def + 4]);
      set16(d, file8 + DD_REC_LEN, be16(d, parts + DD_NODE_SIZE));
      set16(d, file1 + DD_SAVE_SIZE, be16(d, file1 + DD_SAVE_SIZE) + d[def + 4]);
      std::ofstream(dict(), std::ios::binary)
          .write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
    }
    reindex();
  }
  void reindex() {
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, demo_.root(), "", false), 0);
    ASSERT_NE(kit_reindex_step, nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(kit_reindex_step(ctx, "KXBL0101.DAT"), 0);
    (void)testing::internal::GetCapturedStderr();
    (void)testing::internal::GetCapturedStdout();
    rec_close_all();
  }
  Bl52Key stored() {
    Bl52Key k;
    EXPECT_EQ(bl52_read_key(&k), 0);
    return k;
  }
  static std::vector<int> rows(const Bl52Key& k) {
    std::vector<int> r;
    for (int i = 0; i < k.count && i < BL52_POSITIONS; ++i) r.push_back(k.rows[i]);
    return r;
  }
  // The run ended at the module menu (Quit, or a file that cannot be opened).
  static bool at_menu(const std::string& end) {
    return end == "P00" || end.ends_with("KXBL0002.OVR");
  }
  bool message(std::size_t at, const std::string& text) const {
    return con_.screen_at_key(at).find(text) != std::string::npos;
  }
};

TEST(SequenceTable, RowsAndFieldsAnswerEachOther) {
  EXPECT_EQ(bl52_row_of_field(124), 1);
  EXPECT_EQ(bl52_row_of_field(17), 14);
  EXPECT_EQ(bl52_row_of_field(24), 36);
  EXPECT_EQ(bl52_row_of_field(18), 0);  // no row holds it
  EXPECT_EQ(bl52_row_of_field(0), 0);
  int total = 0;
  for (int r = 1; r <= BL52_ROWS; ++r) {
    EXPECT_EQ(bl52_row_of_field(bl52_field_table[r].field), r);
    total += bl52_field_table[r].length;
  }
  EXPECT_EQ(total, 376);
}

// "Ship To Zip Code" alone: the bytes of the five records it changes, as
// worked out by hand, and not one other byte; the index marked, so a second
// Change in the same run ends at the module menu with 32.
TEST_F(Sequence, ShipToZipRewritesTheDictionaryAsWorkedOutByHand) {
  const Bytes before = read_bytes(dict());
  const std::size_t file1 = record_of(before, 1, 0);
  const std::size_t defs = file1 + 2 * kRec;
  const std::size_t file8 = record_of(before, 8, 0);
  const std::size_t parts = file8 + kRec;
  ASSERT_EQ(be16(before, file1 + DD_SAVE_SIZE), 23);
  ASSERT_EQ(be16(before, def_offset(defs, 2)), 6);
  ASSERT_EQ(be16(before, def_offset(defs, 13)), 17);
  ASSERT_EQ(before[def_offset(defs, 2) + 2], 'S');
  ASSERT_EQ(before[def_offset(defs, 13) + 2], ' ');
  ASSERT_EQ(be16(before, def_offset(defs, 17)), 23);
  const int count = be16(before, defs + DD_DEF_COUNT);
  ASSERT_GT(count, 23);

  Bytes want = before;
  set16(want, file1 + DD_SAVE_SIZE, 19);  // 23 - 14 + 10
  // Every definition 'N', the invoice number's and the carrier's 'S' (the
  // parts of indexes 6 and 7), and the ship-to ZIP's: the new key part.
  for (int i = 0; i < count; ++i)
    want[def_offset(defs + kRec * std::size_t(i / 23), i % 23) + 2] = 'N';
  want[def_offset(defs, 0) + 2] = 'S';
  want[def_offset(defs, 17) + 2] = 'S';
  want[def_offset(defs, 13) + 2] = 'S';
  set16(want, file8 + DD_REC_LEN, 186);
  set16(want, file8 + DD_FIELD_COUNT, 1);
  const std::uint8_t part0[] = {0, 17, 'N', 'T', 10};
  std::memcpy(&want[def_offset(parts, 0)], part0, sizeof part0);
  const std::uint8_t cleared[] = {0, 0, 0, 0, 0};
  std::memcpy(&want[def_offset(parts, 1)], cleared, sizeof cleared);
  set16(want, parts + DD_NODE_SIZE, 186);
  set16(want, parts + DD_DEF_COUNT, 1);

  Keys k;
  k << "C\r"
    << "14\r";
  const std::size_t at_position2 = k.mark();
  k << "Q\rY\r";
  const std::size_t written = k.mark();
  k << " "
    << "C\r";
  const std::size_t second = k.mark();
  k << " ";
  EXPECT_TRUE(at_menu(run(k)));
  EXPECT_EQ(field(at_position2, 6, 44, 2), "14");
  EXPECT_EQ(field(at_position2, 7, 44, 2), "");  // Customer's 3 cleared from position 2 on
  EXPECT_NE(row_at(at_position2, 17).find("Key Length  10"), std::string::npos);
  EXPECT_TRUE(message(written, "Key Index Unusable: KXBL0108.DAT")) << row_at(written, 23);
  EXPECT_TRUE(message(second, "KXBL0108.DAT")) << row_at(second, 23);

  const Bytes after = read_bytes(dict());
  ASSERT_EQ(after.size(), want.size());
  for (std::size_t i = 0; i < after.size(); ++i)
    ASSERT_EQ(after[i], want[i]) << "byte " << i << " of record " << i / kRec;
  EXPECT_FALSE(std::filesystem::exists(demo_.user() + "KXBL01FR.NEW"));
}

// The key as it is stored (Enter over both positions, Q at the third)
// writes nothing, still reports 32, and leaves the index usable; Invoice
// Number chosen first keeps its definition's flag and its part's.
TEST_F(Sequence, TheSameKeyWritesNothingAndInvoiceNumberKeepsItsFlags) {
  const Bytes before = read_bytes(dict());
  Keys k;
  k << "C\r"
    << "\r\r";
  const std::size_t empty = k.mark();
  k << "\r";  // Enter on an empty position
  const std::size_t refused = k.mark();
  k << "Q\rY\r";
  const std::size_t done = k.mark();
  k << " "
    << "C\r" << kUp << "Q\r";
  EXPECT_TRUE(at_menu(run(k)));
  EXPECT_TRUE(message(refused, "Invalid Entry")) << row_at(refused, 23);
  EXPECT_EQ(field(empty, 8, 44, 2), "");
  EXPECT_TRUE(message(done, "Key Index Unusable: KXBL0108.DAT"));
  EXPECT_EQ(read_bytes(dict()), before);

  // Invoice Number, then Customer Number.
  const std::size_t parts = record_of(before, 8, 1);
  k << "C\r"
    << "01\r03\r;0\rY\r"
    << " Q\r";
  EXPECT_TRUE(at_menu(run(k)));
  const Bytes after = read_bytes(dict());
  const std::size_t defs = record_of(after, 1, 0) + 2 * kRec;
  EXPECT_EQ(be16(after, def_offset(parts, 0)), 124);
  EXPECT_EQ(after[def_offset(parts, 0) + 2], before[def_offset(parts, 0) + 2]);
  EXPECT_EQ(be16(after, def_offset(parts, 1)), 6);
  EXPECT_EQ(after[def_offset(parts, 1) + 2], 'N');
  EXPECT_EQ(after[def_offset(defs, 0) + 2], 'S');
  EXPECT_EQ(after[def_offset(defs, 2) + 2], 'S');
  EXPECT_EQ(be16(after, record_of(after, 1, 0) + DD_SAVE_SIZE), 23);
}

// The refusals of the key positions and what stays chosen.
TEST_F(Sequence, EditingRefusesRepeatsQuitAtOneAndKeysOverSeventyFive) {
  Keys k;
  k << "C\r"
    << "Q\r";
  const std::size_t quit1 = k.mark();
  k << "03\r"
    << "03\r";
  const std::size_t repeat = k.mark();
  k << "R\r";
  const std::size_t turned = k.mark();
  k << "40\r";
  const std::size_t outside = k.mark();
  // 3 (6) + 4 (30) + 10 (30) = 66; 20 (20) makes 86: refused, also by ;0.
  k << "04\r10\r20\r";
  const std::size_t long1 = k.mark();
  k << ";0\r";
  const std::size_t long2 = k.mark();
  k << "18\r";  // 15 in its place: 81, still over
  const std::size_t long3 = k.mark();
  k << "16\r";  // 10: 76
  const std::size_t long4 = k.mark();
  k << "Q\r";  // 66, finished
  k << "Y\r"
    << " Q\r";
  EXPECT_TRUE(at_menu(run(k)));
  EXPECT_TRUE(message(quit1, "Quit Not Allowed On Row 1")) << row_at(quit1, 23);
  EXPECT_TRUE(message(repeat, "Row Already Chosen")) << row_at(repeat, 23);
  EXPECT_EQ(field(turned, 3, 2, 2), "19");
  EXPECT_NE(row_at(turned, 3).find("Resale"), std::string::npos);
  EXPECT_TRUE(message(outside, "Invalid Entry"));
  for (const std::size_t at : {long1, long2, long3, long4})
    EXPECT_TRUE(message(at, "Key Longer Than 75")) << at << ": " << row_at(at, 23);
  EXPECT_EQ(rows(stored()), (std::vector<int>{3, 4, 10}));
}

// 75 exactly is taken.
TEST_F(Sequence, SeventyFiveIsTaken) {
  Keys k;
  k << "C\r"
    << "04\r10\r18\r";  // 30 + 30 + 15
  const std::size_t full = k.mark();
  k << ";0\rY\r"
    << " Q\r";
  EXPECT_TRUE(at_menu(run(k)));
  EXPECT_NE(row_at(full, 17).find("Key Length  75"), std::string::npos) << row_at(full, 17);
  EXPECT_EQ(rows(stored()), (std::vector<int>{4, 10, 18}));
}

// A new row at position 3 empties positions 4-10; going back keeps them.
TEST_F(Sequence, ANewRowEmptiesThePositionsAfterIt) {
  Keys k;
  k << "C\r"
    << "\r\r25\r02\r" << kUp;  // 6 + 8 + 4 + 8, back to 4
  const std::size_t back = k.mark();
  k << kUp << "26\r";
  const std::size_t replaced = k.mark();
  k << ";0\rY\r"
    << " Q\r";
  EXPECT_TRUE(at_menu(run(k)));
  EXPECT_EQ(field(back, 9, 44, 2), " 2");
  EXPECT_EQ(field(replaced, 8, 44, 2), "26");
  EXPECT_EQ(field(replaced, 9, 44, 2), "");
  EXPECT_NE(row_at(replaced, 17).find("Key Length  18"), std::string::npos) << row_at(replaced, 17);
  EXPECT_EQ(rows(stored()), (std::vector<int>{3, 1, 26}));
}

// A stored key over 75 (an index built for it) becomes "Bill To Zip Code"
// at once, written, with 32 and no editing; one of eleven parts shows its
// first ten.
TEST_F(Sequence, AStoredKeyOverSeventyFiveBecomesTheBillToZipCode) {
  store_key({4, 10, 18, 19});  // 30 + 30 + 15 + 1 = 76
  ASSERT_EQ(rows(stored()), (std::vector<int>{4, 10, 18, 19}));
  Keys k;
  k << "C\r";
  const std::size_t shown = k.mark();
  k << " Q\r";
  EXPECT_TRUE(at_menu(run(k)));
  EXPECT_EQ(field(shown, 6, 44, 2), " 8");
  EXPECT_NE(row_at(shown, 6).find("Bill To Zip Code"), std::string::npos);
  EXPECT_EQ(field(shown, 7, 44, 2), "");
  EXPECT_TRUE(message(shown, "Key Index Unusable: KXBL0108.DAT")) << con_.screen_at_key(shown);
  EXPECT_EQ(rows(stored()), (std::vector<int>{8}));
}

TEST_F(Sequence, ElevenStoredPartsShowTen) {
  store_key({19, 22, 23, 24, 29, 30, 31, 32, 33, 34}, 49);
  ASSERT_EQ(stored().count, 11);
  Keys k;
  k << "C\r";
  const std::size_t shown = k.mark();
  k << kUp << "Q\r";
  EXPECT_TRUE(at_menu(run(k)));
  EXPECT_EQ(field(shown, 6, 44, 2), "19");
  EXPECT_EQ(field(shown, 15, 44, 2), "34");
  EXPECT_EQ(con_.screen_at_key(shown).find("Ship To Number"), std::string::npos);
  EXPECT_NE(row_at(shown, 17).find("Key Length  10"), std::string::npos) << row_at(shown, 17);
}

// A failure at each write of the rewrite leaves the dictionary byte for
// byte and no copy beside it; the first run that meets none rewrites it.
// Each run has its own console, so that keys a failed run left unread are
// not typed into the next.
TEST(SequenceFaults, AFailureAtAnyWriteLeavesTheDictionaryWhole) {
  DemoData demo;
  const std::string dict = demo.user() + "KXBL01FR.DAT";
  const Bytes before = read_bytes(dict);
  bool passed = false;
  for (long n = 1; n <= 2000 && !passed; ++n) {
    SCOPED_TRACE("write #" + std::to_string(n));
    bool fired = false;
    {
      DialogConsole con;
      con.type("C\r14\rQ\rY\r Q\r");
      os_fault_clear();
      os_fault_arm(OsCall::Pwrite, n, OS_EIO);
      (void)run_program(KXBL52);  // a run that meets a fault may end anywhere
      fired = os_fault_fired() > 0;
      os_fault_clear();
    }
    EXPECT_FALSE(std::filesystem::exists(demo.user() + "KXBL01FR.NEW"));
    if (fired) {
      ASSERT_EQ(read_bytes(dict), before);
      continue;
    }
    passed = true;
    EXPECT_NE(read_bytes(dict), before);
    Bl52Key k;
    ASSERT_EQ(bl52_read_key(&k), 0);
    EXPECT_EQ(k.count, 1);
    EXPECT_EQ(k.rows[0], 14);
  }
  EXPECT_TRUE(passed);
}

// A refused rename leaves the old dictionary (the index marked: at worst
// an index to rebuild).
TEST_F(Sequence, ARefusedRenameLeavesTheOldDictionary) {
  const Bytes before = read_bytes(dict());
  Keys k;
  k << "C\r"
    << "14\r"
    << "Q\rY\r";
  const std::size_t reported = k.mark();
  k << " Q\r";
  os_fault_clear();
  os_fault_arm(OsCall::Rename, 1, OS_EIO);
  (void)run(k);
  EXPECT_GT(os_fault_fired(), 0);
  os_fault_clear();
  EXPECT_TRUE(message(reported, "errno:5")) << con_.screen_at_key(reported);
  EXPECT_EQ(read_bytes(dict()), before);
  EXPECT_FALSE(std::filesystem::exists(demo_.user() + "KXBL01FR.NEW"));
}

// After kxkit reindex the new key shows and a walk of index 8 follows the
// ship-to ZIP codes.
TEST_F(Sequence, ReindexBuildsTheNewKey) {
  Keys k;
  k << "C\r"
    << "14\r"
    << "Q\rY\r "
    << "C\r ";
  EXPECT_TRUE(at_menu(run(k)));
  reindex();
  int headers = -1, sequence = -1;
  FileListEntry list[] = {{-1, DD_SHARED, &headers}, {-8, DD_SHARED, &sequence}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXBL", "01", list), 0);
  std::vector<std::string> zips;
  RecordFileHeader h{};
  ASSERT_EQ(rec_read_header(&h, headers), 0);
  for (std::int32_t n = 1; n <= h.highest; ++n) {
    if (rec_is_free(n, headers) != RC_IN_USE) continue;
    std::int32_t r = n;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, headers, 'G'), 0);
    char z[16] = {};
    ASSERT_EQ(dd_get_field(2, 17, z, headers), 0);
    zips.emplace_back(z, 10);
  }
  std::sort(zips.begin(), zips.end());
  std::vector<std::string> walked;
  std::uint8_t key[32] = {};
  while (idx_search(key, 14, 1, sequence) > 0)
    walked.emplace_back(reinterpret_cast<char*>(key), 10);
  EXPECT_EQ(walked, zips);
  EXPECT_GE(walked.size(), 2u);
  rec_close_all();

  k << "C\r";
  const std::size_t shown = k.mark();
  k << kUp << "Q\r";
  EXPECT_TRUE(at_menu(run(k)));
  EXPECT_EQ(field(shown, 6, 44, 2), "14");
  EXPECT_NE(row_at(shown, 6).find("Ship To Zip Code"), std::string::npos);
}

}  // namespace
