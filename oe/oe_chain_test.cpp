// Owner and member chains: inserts checked on disk, walks over deleted
// lines, unlinks; and the control record's link fields.
#include "oe/oe_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/sys.h"
#include "oe/oe_access.h"
#include "tests/support/record_fixture.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"

namespace {

// Small record files are built in a temporary directory, chain routines run on them, and the links
// are then compared with the bytes on disk, which this helper reads as big-endian numbers. The
// shared descriptor `chain` carries the first and last record from one call to the next, so a test
// may append at `chain.last` without searching. insert() prepares the member buffer before it
// calls the routine, and walk() then follows the stored links both ways. Tests that use a file of
// their own point `chain` at its slot first and read that file directly, because walk() reads only
// `members`.
std::int32_t be32(const std::vector<std::uint8_t>& r, int off) {
  return static_cast<std::int32_t>((std::uint32_t(r[off]) << 24) | (r[off + 1] << 16) |
                                   (r[off + 2] << 8) | r[off + 3]);
}

// GoogleTest builds a new fixture for each test, so record numbers start again at 1 and the
// expected lists can name records by number.
class Chains : public ::testing::Test {
 protected:
  // Must stay the first member: the two files below use its path while they are initialised, and
  // they are destroyed before it.
  TempDir dir;
  FixtureFile owner{dir.path() + "KXOE0101.DAT",
                    "KXOE",
                    "01",
                    1,
                    {{1, 1, 'L', 4},
                     {1, 2, 'L', 4},
                     {1, 3, 'L', 4},
                     {1, 4, 'L', 4},
                     {2, 5, 'T', 8},
                     {2, 44, 'L', 4},
                     {2, 45, 'L', 4},
                     {2, 47, 'L', 4},
                     {2, 48, 'L', 4}},
                    10};
  // The order of the group 2 fields fixes the offsets that the tests read from raw records: 65 at
  // byte 0, 66 at 4, 67 at 8, 71 at 12 and 94 at 16. A field added before these would shift
  // next_on_disk, prev_on_disk and the direct reads of byte 16.
  FixtureFile members{dir.path() + "KXOE0108.DAT",
                      "KXOE",
                      "01",
                      8,
                      {{1, 1, 'L', 4},
                       {1, 2, 'L', 4},
                       {1, 3, 'L', 4},
                       {1, 4, 'L', 4},
                       {2, 65, 'L', 4},
                       {2, 66, 'L', 4},
                       {2, 67, 'L', 4},
                       {2, 71, 'L', 4},
                       {2, 94, 'Y', 1}},
                      40};
  OrderChain chain{};

  void SetUp() override {
    oe_clear_slots();
    oe_slot[OE_FILE_ORDER_HEADERS] = owner.slot();
    oe_slot[OE_FILE_BOXES] = members.slot();
    // Zeros for the ends describe an empty chain. The last three values are the member slot, the
    // field of the next link and the field of the previous link.
    chain = OrderChain{0, 0, 0, 0, members.slot(), 66, 67};
  }

  // Fills the member buffer with a new member of number `no` and inserts it
  // after `position`.
  std::int32_t insert(std::int32_t position, int no = 0, std::int32_t item = 1) {
    const int s = members.slot();
    // The slot has one buffer, which still holds the previous member, so it is cleared before the
    // new fields go in. EXPECT is used here because ASSERT cannot return from a function that has
    // a result.
    EXPECT_EQ(dd_clear_group(2, s), RC_OK);
    const std::int32_t owner_rec = 1;
    const auto number = static_cast<std::uint8_t>(no);
    EXPECT_EQ(dd_put_field(2, 65, &owner_rec, s), RC_OK);
    EXPECT_EQ(dd_put_field(2, 71, &item, s), RC_OK);
    EXPECT_EQ(dd_put_field(2, 94, &number, s), RC_OK);
    // A position is the record number of the member to follow, and 0 puts the new one at the
    // front.
    chain.position = position;
    EXPECT_EQ(oe_chain_insert(&chain), RC_OK);
    return chain.new_record;
  }

  std::int32_t next_on_disk(std::int32_t r) { return be32(members.record(r), 4); }
  std::int32_t prev_on_disk(std::int32_t r) { return be32(members.record(r), 8); }

  // The chain read from disk, first to last, checking every back link.
  std::vector<std::int32_t> walk() {
    std::vector<std::int32_t> out;
    std::int32_t prev = 0;
    // The limit of 50 is above the 40 records of the file, so it cuts off only a chain that loops
    // and lets the test fail instead of hanging.
    for (std::int32_t r = chain.first; r != 0 && out.size() < 50; r = next_on_disk(r)) {
      EXPECT_EQ(prev_on_disk(r), prev) << "record " << r;
      out.push_back(r);
      prev = r;
    }
    // The record reached last must be the descriptor's last one. For an empty chain both are 0.
    EXPECT_EQ(prev, chain.last);
    return out;
  }
};

TEST_F(Chains, InsertsLinkBothNeighboursOnDisk) {
  struct Case {
    const char* name;
    int before;             // members already in the chain (records 1..before)
    int position;           // index into the chain (0 = front), -1 = last
    std::vector<int> want;  // the walk afterwards
  } cases[] = {
      {"empty", 0, 0, {1}},
      {"front", 2, 0, {3, 1, 2}},
      {"middle", 3, 1, {1, 4, 2, 3}},
      {"end", 2, -1, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new file for each case makes the first member record 1 again, which the wanted lists
    // depend on.
    TempDir d;
    FixtureFile f{d.path() + "KXOE0108.DAT",
                  "KXOE",
                  "01",
                  8,
                  {{1, 1, 'L', 4},
                   {1, 2, 'L', 4},
                   {1, 3, 'L', 4},
                   {1, 4, 'L', 4},
                   {2, 65, 'L', 4},
                   {2, 66, 'L', 4},
                   {2, 67, 'L', 4},
                   {2, 71, 'L', 4},
                   {2, 94, 'Y', 1}},
                  10};
    chain = OrderChain{0, 0, 0, 0, f.slot(), 66, 67};
    // An ASSERT that fails in this lambda leaves only the lambda; the case itself goes on.
    auto add = [&](std::int32_t pos) {
      ASSERT_EQ(dd_clear_group(2, f.slot()), RC_OK);
      chain.position = pos;
      ASSERT_EQ(oe_chain_insert(&chain), RC_OK);
    };
    for (int i = 0; i < c.before; ++i) add(chain.last);
    // The members were appended as records 1 to `before`, so a place in the chain and a record
    // number are the same here. In "middle", position 1 puts record 4 after record 1, which gives
    // 1, 4, 2, 3.
    add(c.position < 0 ? chain.last : c.position);
    std::vector<int> got;
    std::int32_t prev = 0;
    for (std::int32_t r = chain.first; r != 0 && got.size() < 10;) {
      const auto rec = f.record(r);
      EXPECT_EQ(be32(rec, 8), prev) << "previous of " << r;
      got.push_back(r);
      prev = r;
      r = be32(rec, 4);
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(chain.last, c.want.back());
    EXPECT_EQ(chain.first, c.want.front());
    // The caller's buffer holds the new member.
    std::int32_t next = -1;
    // The next link in the buffer must equal the one on disk: after "front" both are 1, after
    // "end" both are 0. The start value -1 matches neither.
    ASSERT_EQ(dd_get_field(2, 66, &next, f.slot()), RC_OK);
    EXPECT_EQ(next, be32(f.record(chain.new_record), 4));
  }
}

TEST_F(Chains, BoxesGoAfterTheLastLowerNumber) {
  const int numbers[] = {5, 2, 9, 7, 1};
  std::vector<std::pair<int, std::int32_t>> boxes;  // number, record
  for (int no : numbers) {
    // The position: the last box whose number is lower.
    std::int32_t pos = 0;
    // The scan goes to the end and keeps the last lower number, which is the right place because
    // the chain is already sorted. Number 7 meets 2, 5, 9 and goes after 5; number 1 finds nothing
    // lower, so its position stays 0 and it becomes the first.
    for (std::int32_t r = chain.first; r != 0; r = next_on_disk(r))
      if (members.record(r)[16] < no) pos = r;
    boxes.push_back({no, insert(pos, no)});
  }
  std::vector<int> order;
  for (std::int32_t r : walk()) order.push_back(members.record(r)[16]);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 5, 7, 9}));
}

TEST_F(Chains, EndsMoveBetweenOwnerAndDescriptor) {
  insert(0);
  insert(chain.last);
  // With 1 the call puts the chain's ends into the owner's buffer, with 0 it reads them back. Only
  // field 47 is named; the last record goes into the field numbered one higher, 48. Nothing is on
  // disk until the 'A' call below adds the record.
  ASSERT_EQ(oe_chain_ends(1, OE_FILE_ORDER_HEADERS, &chain, 47), RC_OK);
  std::int32_t rec = 0;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &rec, owner.slot(), 'A'), RC_OK);
  OrderChain back{};
  std::int32_t n = rec;
  // Reading the record again replaces the buffer, so the ends checked below have been through the
  // file.
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, owner.slot(), 'G'), RC_OK);
  ASSERT_EQ(oe_chain_ends(0, OE_FILE_ORDER_HEADERS, &back, 47), RC_OK);
  EXPECT_EQ(back.first, 1);
  EXPECT_EQ(back.last, 2);
  const auto bytes = owner.record(rec);
  EXPECT_EQ(be32(bytes, owner.offset(2, 47)), 1);
  EXPECT_EQ(be32(bytes, owner.offset(2, 48)), 2);
}

// An invoice header of billing owns its lines as an order header does, its
// link fields laid out among fields of its own.
TEST_F(Chains, EndsOfAnOwnerInAnotherModulesFile) {
  FixtureFile invoice{dir.path() + "KXBL0101.DAT",
                      "KXBL",
                      "01",
                      1,
                      {{1, 1, 'L', 4},
                       {1, 2, 'L', 4},
                       {1, 3, 'L', 4},
                       {1, 4, 'L', 4},
                       {2, 5, 'T', 8},
                       {2, 36, 'D', 8},
                       {2, 44, 'L', 4},
                       {2, 45, 'L', 4},
                       {2, 124, 'T', 8}},
                      10};
  FixtureFile invoice_lines{dir.path() + "KXBL0102.DAT",
                            "KXBL",
                            "01",
                            2,
                            {{1, 1, 'L', 4},
                             {1, 2, 'L', 4},
                             {1, 3, 'L', 4},
                             {1, 4, 'L', 4},
                             {2, 18, 'J', 8},
                             {2, 65, 'L', 4},
                             {2, 66, 'L', 4},
                             {2, 67, 'L', 4}},
                            10};
  chain = OrderChain{0, 0, 0, 0, invoice_lines.slot(), 66, 67};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(dd_clear_group(2, invoice_lines.slot()), RC_OK);
    chain.position = chain.last;
    ASSERT_EQ(oe_chain_insert(&chain), RC_OK);
  }
  // Both owner buffers start empty. The order header's buffer is not written after this, so the
  // zeros expected from it below show that the slot call went to the invoice alone.
  ASSERT_EQ(dd_clear_group(2, invoice.slot()), RC_OK);
  ASSERT_EQ(dd_clear_group(2, owner.slot()), RC_OK);
  ASSERT_EQ(oe_chain_ends_slot(1, invoice.slot(), &chain, 44), RC_OK);
  std::int32_t rec = 0;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &rec, invoice.slot(), 'A'), RC_OK);
  const auto bytes = invoice.record(rec);
  EXPECT_EQ(be32(bytes, invoice.offset(2, 44)), 1);
  EXPECT_EQ(be32(bytes, invoice.offset(2, 45)), 3);
  OrderChain back{};
  std::int32_t n = rec;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, invoice.slot(), 'G'), RC_OK);
  ASSERT_EQ(oe_chain_ends_slot(0, invoice.slot(), &back, 44), RC_OK);
  EXPECT_EQ(back.first, 1);
  EXPECT_EQ(back.last, 3);
  // The order header in oe_slot[1] is not the owner here.
  OrderChain order{};
  // This variant finds its slot through oe_slot, so it reads the order header's buffer although
  // the invoice was used just before.
  ASSERT_EQ(oe_chain_ends(0, OE_FILE_ORDER_HEADERS, &order, 44), RC_OK);
  EXPECT_EQ(order.first, 0);
  EXPECT_EQ(order.last, 0);
  // An owner without the link fields says so.
  EXPECT_EQ(oe_chain_ends_slot(0, invoice.slot(), &back, 47), RC_NO_FIELD);
}

TEST_F(Chains, WalkReachesDeletedLinesAndListingPassesOverThem) {
  insert(0, 0, 7);
  insert(chain.last, 0, ITEM_REC_DELETED_LINE);
  insert(chain.last, 0, ITEM_REC_NON_INVENTORY);
  const std::vector<std::int32_t> all = walk();
  EXPECT_EQ(all.size(), 3u);
  std::vector<std::int32_t> listed;
  for (std::int32_t r = chain.first; r != 0;) {
    ASSERT_EQ(oe_get_record(&r, members.slot()), RC_OK);
    std::int32_t item = 0;
    std::int32_t next = 0;
    ASSERT_EQ(dd_get_field(2, 71, &item, members.slot()), RC_OK);
    // The next link is taken from every record, the deleted line included; otherwise the loop
    // could not get from record 1 to record 3.
    ASSERT_EQ(dd_get_field(2, 66, &next, members.slot()), RC_OK);
    // Only the deleted-line marker is left out. The non-inventory line also has a special item
    // number, yet it is listed.
    if (item != ITEM_REC_DELETED_LINE) listed.push_back(r);
    r = next;
  }
  EXPECT_EQ(listed, (std::vector<std::int32_t>{1, 3}));
}

TEST_F(Chains, InsertWaitsForTheNeighbourAnotherStationHolds) {
  insert(0);
  insert(chain.last);  // [1, 2]
  const std::string path = dir.path() + "KXOE0108.DAT";
  const int len = members.rec_len();
  // The other station opens the file in a slot of its own. Its result tells which step failed,
  // from 1 to 5, and reaches the test through join().
  ChildStation other([&](ChildStation& me) {
    int slot = -1;
    if (rec_open(path.c_str(), 0, &slot) != RC_OK) return 1;
    if (lock_acquire_span(1, len, slot) != RC_OK) return 2;
    // The signal comes after the lock is held, so the insert below is sure to meet a locked
    // neighbour.
    me.signal('L');
    // Wait until the insert has added its record (the header counts three).
    std::uint8_t head[16] = {};
    for (;;) {
      const int rc = rec_read(head, 0, 16, slot);
      if (rc == RC_OK && head[7] == 3) break;
      // A locked header is expected while the insert is at work, so the loop tries again; another
      // failure ends the child with 3.
      if (rc != RC_OK && rc != RC_LOCKED) return 3;
      sys_delay();
    }
    // Record 1 is ours: nobody has rewritten its link under our lock.
    std::uint8_t one[64] = {};
    if (rec_read(one, 1, len, slot) != RC_OK) return 4;
    // Bytes 4 to 7 are the next link of record 1. It must still be 2, although record 3 has
    // already been added.
    const int next = one[4] << 24 | one[5] << 16 | one[6] << 8 | one[7];
    (void)lock_release_span(1, len, slot);
    return next == 2 ? 0 : 5;
  });
  ASSERT_EQ(other.await(), 'L');
  // The insert has to add its record before it waits for record 1. If it waited first, the child
  // would never count three records, would keep its lock, and both sides would wait for ever.
  const std::int32_t fresh = insert(1);  // after record 1, which the other station holds
  EXPECT_EQ(other.join(), 0);
  EXPECT_EQ(fresh, 3);
  EXPECT_EQ(walk(), (std::vector<std::int32_t>{1, 3, 2}));
}

TEST_F(Chains, UnlinkRewritesTheNeighbours) {
  for (int i = 0; i < 4; ++i) insert(chain.last);
  // From 1, 2, 3, 4 the calls take out a middle member, the first, the last and the only one left.
  // After each of the first three, walk() checks the links and the descriptor's last record.
  ASSERT_EQ(oe_chain_unlink(&chain, 2), RC_OK);  // middle
  EXPECT_EQ(walk(), (std::vector<std::int32_t>{1, 3, 4}));
  ASSERT_EQ(oe_chain_unlink(&chain, 1), RC_OK);  // first
  EXPECT_EQ(walk(), (std::vector<std::int32_t>{3, 4}));
  ASSERT_EQ(oe_chain_unlink(&chain, 4), RC_OK);  // last
  EXPECT_EQ(walk(), (std::vector<std::int32_t>{3}));
  ASSERT_EQ(oe_chain_unlink(&chain, 3), RC_OK);  // the only one
  EXPECT_EQ(chain.first, 0);
  EXPECT_EQ(chain.last, 0);
}

TEST_F(Chains, FullMemberFileAddsNothing) {
  TempDir d;
  // This layout has no field 65, so the next link is at byte 0 instead of 4. Room for one record
  // makes the second insert fail.
  FixtureFile f{d.path() + "KXOE0109.DAT",
                "KXOE",
                "01",
                9,
                {{1, 1, 'L', 4},
                 {1, 2, 'L', 4},
                 {1, 3, 'L', 4},
                 {1, 4, 'L', 4},
                 {2, 66, 'L', 4},
                 {2, 67, 'L', 4}},
                1};
  chain = OrderChain{0, 0, 0, 0, f.slot(), 66, 67};
  ASSERT_EQ(oe_chain_insert(&chain), RC_OK);
  chain.position = chain.last;
  // The failed insert must leave the descriptor as it was, with record 1 as both first and last.
  EXPECT_EQ(oe_chain_insert(&chain), -1);
  EXPECT_EQ(chain.first, 1);
  EXPECT_EQ(chain.last, 1);
  EXPECT_EQ(be32(f.record(1), 0), 0);  // no dangling next
}

TEST(OeLinks, ControlFieldsNameLinkedCompanies) {
  struct Case {
    FieldRef field;
    const char* code;
    bool linked;
  } cases[] = {
      {OE_CTL_AR_COMPANY, "01", true},  {OE_CTL_AR_COMPANY, "00", false},
      {OE_CTL_AR_COMPANY, "", false},   {OE_CTL_BL_COMPANY, "02", true},
      {OE_CTL_BL_COMPANY, "00", false}, {OE_CTL_BL_COMPANY, "", false},
      {OE_CTL_IN_COMPANY, "01", true},  {OE_CTL_IN_COMPANY, "00", false},
      {OE_CTL_IN_COMPANY, "", true},    {OE_CTL_PO_COMPANY, "01", true},
      {OE_CTL_PO_COMPANY, "00", false}, {OE_CTL_PO_COMPANY, "", false},
      {OE_CTL_AR_COMPANY, "./", false}, {OE_CTL_BL_COMPANY, "1/", false},
      {OE_CTL_IN_COMPANY, "1 ", false}, {OE_CTL_PO_COMPANY, "\xc1\xc1", false},
  };
  TempDir d;
  // The company codes are fields of group 1, not of the data group. They are put and read in the
  // slot's buffer, so no record has to be added.
  FixtureFile f{d.path() + "KXOE0102.DAT",
                "KXOE",
                "01",
                2,
                {{1, 1, 'L', 4},
                 {1, 2, 'L', 4},
                 {1, 3, 'L', 4},
                 {1, 4, 'L', 4},
                 {1, 55, 'T', 2},
                 {1, 56, 'T', 2},
                 {1, 57, 'T', 2},
                 {1, 64, 'T', 2}},
                1};
  for (const Case& c : cases) {
    ASSERT_EQ(dd_put_field(1, c.field.number, c.code, f.slot()), RC_OK);
    // Room for two characters and the terminator.
    char code[3];
    EXPECT_EQ(oe_linked_company(c.field, f.slot(), code), c.linked)
        << c.field.number << " '" << c.code << "'";
    // The code just returned is given to the plain rule as well, so both routines must agree on
    // each case.
    EXPECT_EQ(oe_code_is_linked(c.field, code), c.linked);
  }
}

}  // namespace
