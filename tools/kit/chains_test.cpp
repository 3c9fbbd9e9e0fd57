// The kit's chain check on a data set that holds each chain the programs
// write once (tools/kit/testdata/chains): it passes as written, and each
// broken link, wrong owner, lost member or missing owner is reported.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

const std::string kSources = std::string(KX_SOURCE_DIR) + "/tools/kit/testdata/chains";

// Opens one file of company 01 for update; -1 when it does not open.
int open_file(const char* module, int file) {
  // The slot stays -1 unless dd_open_files fills it. A failed open is only recorded here, so
  // callers test the slot with ASSERT_GE before they use it.
  int slot = -1;
  FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
  EXPECT_EQ(dd_open_files(module, "01", list), RC_OK) << module << " " << file;
  return slot;
}

// A field's new value: a record number or a one-letter text.
struct Value {
  // A letter other than 0 makes the value a text, and `number` is then ignored: {98, 0, 'M'} puts
  // "M" in field 98, while {65, 3} puts the number 3 in field 65.
  int field;
  std::int32_t number;
  char letter = 0;
};

void put(const Value& v, int slot) {
  if (v.letter != 0) {
    const char text[2] = {v.letter, 0};
    EXPECT_EQ(dd_put_field(2, v.field, text, slot), RC_OK) << v.field;
  } else {
    EXPECT_EQ(dd_put_field(2, v.field, &v.number, slot), RC_OK) << v.field;
  }
}

// Rewrites fields of one record.
void change(const char* module, int file, std::int32_t record, std::vector<Value> values) {
  // The record is read first, so fields not in `values` are written back as they were. Closing at
  // the end lets the check open the files afresh.
  const int slot = open_file(module, file);
  ASSERT_GE(slot, 0);
  std::int32_t r = record;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, slot, 'G'), RC_OK);
  for (const Value& v : values) put(v, slot);
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, slot, 'P'), RC_OK);
  rec_close_all();
}

// Adds a record holding only `values` (links 0).
void add(const char* module, int file, std::vector<Value> values) {
  const int slot = open_file(module, file);
  ASSERT_GE(slot, 0);
  // Clearing has to come before the puts, or it would wipe them. No owner is updated here, so the
  // new record hangs in no chain.
  ASSERT_EQ(dd_clear_group(2, slot), RC_OK);
  for (const Value& v : values) put(v, slot);
  std::int32_t r = 0;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, slot, 'A'), RC_OK);
  rec_close_all();
}

// Reads the record and deletes it without rewriting those that name it, so its members are left
// with a missing owner.
void erase(const char* module, int file, std::int32_t record) {
  const int slot = open_file(module, file);
  ASSERT_GE(slot, 0);
  std::int32_t r = record;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, slot, 'G'), RC_OK);
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, slot, 'D'), RC_OK);
  rec_close_all();
}

class Chains : public ::testing::Test {
 protected:
  void SetUp() override {
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, dir.path(), kSources, true), 0);
    ASSERT_EQ(kit_run(ctx, false), 0);
    rec_close_all();
  }
  void TearDown() override { rec_close_all(); }

  // Runs the check: its fault count, and what it printed in `out`.
  int check(std::string* out) {
    // kit_run returns 0 even when it finds faults; their count comes back in the context, which is
    // new for each run.
    KitContext ctx;
    EXPECT_EQ(kit_prepare(ctx, dir.path(), kSources, false), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(kit_run(ctx, true), 0);
    *out = testing::internal::GetCapturedStderr();
    rec_close_all();
    return ctx.faults;
  }
  TempDir dir;
};

// The baseline for the table below: if the untouched set had faults, a count above 0 after some
// damage would prove nothing.
TEST_F(Chains, TheFixturePassesAsWritten) {
  std::string out;
  EXPECT_EQ(check(&out), 0) << out;
}

struct Fault {
  const char* what;
  std::function<void()> damage;
  const char* reported;  // a part of the fault's line
};

TEST_F(Chains, EachFaultOfAChainIsReported) {
  const Fault faults[] = {
      {"an invoice line names another invoice",
       [] {
         change("KXBL", 2, 2, {{65, 3}});
       },
       "KXBL01 record 1 invoice lines: member 2 names owner record 3"},
      {"a line's box is of the invoice's kind",
       [] {
         change("KXBL", 4, 2, {{98, 0, 'M'}});
       },
       "invoice line boxes: member 2 is a box of owner kind 'M', not 'D'"},
      {"a serial record's box names a serial record that is not there",
       [] {
         change("KXBL", 4, 3, {{65, 4}});
       },
       "invoice box 3: its owner, record 4 of file 3, is missing"},
      {"an invoice line serial hangs in no chain",
       [] {
         add("KXBL", 3, {{65, 1}});
       },
       "invoice line serial 2: is in no chain of its owner, record 1 of file 2"},
      {"an invoice line whose invoice is gone",
       [] {
         add("KXBL", 2, {{65, 4}});
       },
       "invoice line 3: its owner, record 4 of file 1, is missing"},
      {"an invoice deleted with its lines left", [] { erase("KXBL", 1, 1); },
       "invoice line 1: its owner, record 1 of file 1, is missing"},
      {"an order line's serial record names the other line",
       [] {
         change("KXOE", 9, 1, {{65, 2}});
       },
       "KXOE01 record 1 line serials: member 1 names owner record 2"},
      {"a serial record's box is of a line's kind",
       [] {
         change("KXOE", 8, 3, {{98, 0, 'D'}});
       },
       "serial boxes: member 3 is a box of owner kind 'D', not 'S'"},
      {"an order box whose kind names no owner",
       [] {
         add("KXOE", 8, {{65, 1}, {98, 0, 'X'}});
       },
       "order box 4: its owner kind names no owner file"},
      {"an order line box whose line is gone", [] { erase("KXOE", 2, 1); },
       "order box 2: its owner, record 1 of file 2, is missing"},
      {"a cost layer names another item",
       [] {
         change("KXIN", 6, 2, {{33, 2}});
       },
       "KXIN01 record 1 cost layers: member 2 names owner record 2"},
      {"the item's last cost layer is not the chain's last",
       [] {
         // Field 29 of the item holds the end of its layer chain; set to 1, it disagrees with the
         // walk, which ends at layer 2.
         change("KXIN", 1, 1, {{29, 1}});
       },
       "KXIN01 record 1 cost layers: ends at 2, the owner says 1"},
      {"a serial's warehouse record names another serial record",
       [] {
         change("KXIN", 6, 5, {{33, 3}});
       },
       "record 1 serial warehouse records: member 5 names owner record 3"},
      {"a commitment whose item is not there",
       [] {
         // This commitment and the next case's both become record 3. Item 5 does not exist, so the
         // owner is missing; item 2 does, but its chain does not lead to the record.
         add("KXIN", 10, {{33, 5}});
       },
       "commitment 3: its owner, record 5 of file 1, is missing"},
      {"a commitment out of its item's chain",
       [] {
         add("KXIN", 10, {{33, 2}});
       },
       "commitment 3: is in no chain of its owner, record 2 of file 1"},
      {"an item deleted with its commitments left", [] { erase("KXIN", 1, 1); },
       "commitment 1: its owner, record 1 of file 1, is missing"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    // gtest has already run SetUp once; here the files are closed and the set is written again, so
    // that one case's damage cannot carry into the next.
    TearDown();
    SetUp();
    f.damage();
    std::string out;
    // A lower bound only, as one change may break several links; the text below shows that the
    // intended fault was among them.
    EXPECT_GT(check(&out), 0);
    EXPECT_NE(out.find(f.reported), std::string::npos) << out;
  }
}

}  // namespace
