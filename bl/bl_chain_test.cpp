// Chains of the invoice records on the demo's billing files, checked on disk
// after each step: master boxes kept in number order and found by number,
// members taken out at every place and deleted only once the chain skips
// them, and an insert that waits for a neighbour another station holds.
#include "bl/bl_chain.h"

#include <gtest/gtest.h>

#include <vector>

#include "bl/bl_demo_fixture.h"
#include "lib/lock.h"
#include "lib/sys.h"
#include "tests/support/fake_console.h"
#include "tests/support/station.h"

namespace {

std::int32_t be32(const std::vector<std::uint8_t>& r, int off) {
  return static_cast<std::int32_t>((std::uint32_t(r[off]) << 24) | (r[off + 1] << 16) |
                                   (r[off + 2] << 8) | r[off + 3]);
}

// Byte offsets in the kit's dictionary (bl/bl_records.h has the tables).
constexpr int kHdrFirstLine = 396;
constexpr int kHdrFirstBox = 412;
constexpr int kLineNext = 18;
constexpr int kBoxNext = 12;
constexpr int kBoxNumber = 20;
constexpr int kBoxKind = 45;
constexpr int kBoxMinWeight = 46;

class Chains : public BillingDemo {
 protected:
  std::int32_t header = 0;

  void SetUp() override {
    BillingDemo::SetUp();
    header = new_invoice("    9001", 1);
  }

  // The chain of member file `file` from the owner's ends on disk (first at
  // first_off, last 4 bytes on), checking each back link: the members in
  // order.
  std::vector<std::int32_t> on_disk(int file, int first_off, int next_off) {
    const auto owner = disk(BL_FILE_INVOICE_HEADERS, header);
    std::vector<std::int32_t> out;
    std::int32_t prev = 0;
    for (std::int32_t r = be32(owner, first_off); r != 0 && out.size() < 20;) {
      const auto m = disk(file, r);
      EXPECT_EQ(be32(m, next_off + 4), prev) << "previous of " << r;
      out.push_back(r);
      prev = r;
      r = be32(m, next_off);
    }
    EXPECT_EQ(be32(owner, first_off + 4), prev) << "the owner's last";
    return out;
  }
  std::vector<int> box_numbers() {
    std::vector<int> out;
    for (std::int32_t r : on_disk(BL_FILE_BOXES, kHdrFirstBox, kBoxNext))
      out.push_back(disk(BL_FILE_BOXES, r)[kBoxNumber]);
    return out;
  }

  // Finds or adds master box `number` as a program does; its record.
  std::int32_t master_box(int number, char min_weight = 'N') {
    get_record(BL_FILE_INVOICE_HEADERS, header);
    OrderChain c = bl_chain_of(BL_FILE_BOXES);
    EXPECT_EQ(bl04_chain_ends(0, BOX_OWNER_HEADER, &c, BL_HDR_FIRST_BOX.number), RC_OK);
    std::int32_t found = -1;
    EXPECT_EQ(oe_chain_find_box(&c, {number, BOX_OWNER_HEADER, header, min_weight}, &found), RC_OK);
    if (found != 0) return found;
    EXPECT_EQ(oe_chain_insert(&c), RC_OK);
    EXPECT_EQ(bl04_chain_ends(1, BOX_OWNER_HEADER, &c, BL_HDR_FIRST_BOX.number), RC_OK);
    put_record(BL_FILE_INVOICE_HEADERS, header);
    return c.new_record;
  }

  std::int32_t in_use(int file) {
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, slot(file)), RC_OK);
    return h.in_use;
  }

  // Appends a line to the invoice; its record.
  std::int32_t append_line() {
    get_record(BL_FILE_INVOICE_HEADERS, header);
    OrderChain c = bl_chain_of(BL_FILE_INVOICE_LINES);
    EXPECT_EQ(bl04_chain_ends(0, BOX_OWNER_HEADER, &c, BL_HDR_FIRST_LINE.number), RC_OK);
    EXPECT_EQ(dd_clear_group(REC_GROUP_DATA, slot(BL_FILE_INVOICE_LINES)), RC_OK);
    set_long(BL_FILE_INVOICE_LINES, BL_LINE_HEADER_REC, header);
    EXPECT_EQ(oe_chain_append(&c), RC_OK);
    EXPECT_EQ(bl04_chain_ends(1, BOX_OWNER_HEADER, &c, BL_HDR_FIRST_LINE.number), RC_OK);
    put_record(BL_FILE_INVOICE_HEADERS, header);
    return c.new_record;
  }
  int remove_line(std::int32_t line) {
    get_record(BL_FILE_INVOICE_HEADERS, header);
    OrderChain c = bl_chain_of(BL_FILE_INVOICE_LINES);
    EXPECT_EQ(bl04_chain_ends(0, BOX_OWNER_HEADER, &c, BL_HDR_FIRST_LINE.number), RC_OK);
    const int rc = oe_chain_remove(&c, line);
    get_record(BL_FILE_INVOICE_HEADERS, header);
    EXPECT_EQ(bl04_chain_ends(1, BOX_OWNER_HEADER, &c, BL_HDR_FIRST_LINE.number), RC_OK);
    put_record(BL_FILE_INVOICE_HEADERS, header);
    return rc;
  }
  bool is_free(int file, std::int32_t r) { return rec_is_free(r, slot(file)) == RC_OK; }
};

TEST_F(Chains, BoxesStayInNumberOrderAndANumberIsFoundNotAddedAgain) {
  const std::int32_t five = master_box(5);
  const std::int32_t three = master_box(3);  // at the front
  const std::int32_t one = master_box(1);    // at the front again
  EXPECT_EQ(box_numbers(), (std::vector<int>{1, 3, 5}));
  const std::int32_t four = master_box(4);  // between 3 and 5
  EXPECT_EQ(box_numbers(), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(on_disk(BL_FILE_BOXES, kHdrFirstBox, kBoxNext),
            (std::vector<std::int32_t>{one, three, four, five}));
  const auto box = disk(BL_FILE_BOXES, four);
  EXPECT_EQ(box[kBoxKind], 'M');
  EXPECT_EQ(box[kBoxMinWeight], 'N');
  EXPECT_EQ(be32(box, 8), header);  // 65, the owner

  const std::int32_t boxes = in_use(BL_FILE_BOXES);
  EXPECT_EQ(master_box(3), three);
  EXPECT_EQ(in_use(BL_FILE_BOXES), boxes);
  // At the end, and a new box that leaves 150 blank.
  const std::int32_t six = master_box(6, '\0');
  EXPECT_EQ(box_numbers(), (std::vector<int>{1, 3, 4, 5, 6}));
  EXPECT_EQ(disk(BL_FILE_BOXES, six)[kBoxMinWeight], ' ');
}

TEST_F(Chains, ABoxChainThatComesBackOnItselfEndsTheWalk) {
  const std::int32_t one = master_box(1);
  const std::int32_t two = master_box(2);
  get_record(BL_FILE_BOXES, two);
  set_long(BL_FILE_BOXES, BL_BOX_NEXT, one);  // 1 -> 2 -> 1 -> ...
  put_record(BL_FILE_BOXES, two);
  get_record(BL_FILE_INVOICE_HEADERS, header);
  OrderChain c = bl_chain_of(BL_FILE_BOXES);
  ASSERT_EQ(bl04_chain_ends(0, BOX_OWNER_HEADER, &c, BL_HDR_FIRST_BOX.number), RC_OK);
  std::int32_t found = -1;
  EXPECT_EQ(oe_chain_find_box(&c, {9, BOX_OWNER_HEADER, header, 'N'}, &found), RC_RANGE);
}

TEST_F(Chains, RemovedMembersLeaveAChainThatSkipsThemAndAreFreed) {
  std::vector<std::int32_t> l;
  for (int i = 0; i < 4; ++i) l.push_back(append_line());
  EXPECT_EQ(on_disk(BL_FILE_INVOICE_LINES, kHdrFirstLine, kLineNext), l);
  struct Step {
    const char* where;
    std::int32_t line;
    std::vector<std::int32_t> left;
  } steps[] = {
      {"middle", l[1], {l[0], l[2], l[3]}},
      {"front", l[0], {l[2], l[3]}},
      {"end", l[3], {l[2]}},
      {"the only one", l[2], {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.where);
    ASSERT_EQ(remove_line(s.line), RC_OK);
    EXPECT_EQ(on_disk(BL_FILE_INVOICE_LINES, kHdrFirstLine, kLineNext), s.left);
    EXPECT_TRUE(is_free(BL_FILE_INVOICE_LINES, s.line));
  }
}

TEST_F(Chains, AMemberWhoseNeighbourCannotBeRelinkedIsNotDeleted) {
  const std::int32_t a = append_line();
  const std::int32_t b = append_line();
  get_record(BL_FILE_INVOICE_LINES, b);
  set_long(BL_FILE_INVOICE_LINES, BL_LINE_NEXT, 99999);  // beyond the file: its rewrite fails
  put_record(BL_FILE_INVOICE_LINES, b);
  FakeConsole con;  // the failing read's report
  EXPECT_NE(remove_line(b), RC_OK);
  EXPECT_FALSE(is_free(BL_FILE_INVOICE_LINES, b));
  (void)a;
}

TEST_F(Chains, AnInsertWaitsForTheNeighbourAnotherStationHoldsAndBothChangesStand) {
  master_box(1);
  const std::int32_t three = master_box(3);
  const std::int32_t five = master_box(5);
  const std::string path = dir.path() + "user/KXBL0104.DAT";
  const int len = file_slots[slot(BL_FILE_BOXES)].rec_len;
  const std::int32_t boxes = in_use(BL_FILE_BOXES);
  // Box 4 goes after box 3, which the other station holds.
  get_record(BL_FILE_INVOICE_HEADERS, header);
  OrderChain c = bl_chain_of(BL_FILE_BOXES);
  ASSERT_EQ(bl04_chain_ends(0, BOX_OWNER_HEADER, &c, BL_HDR_FIRST_BOX.number), RC_OK);
  std::int32_t found = -1;
  ASSERT_EQ(oe_chain_find_box(&c, {4, BOX_OWNER_HEADER, header, 'N'}, &found), RC_OK);
  ASSERT_EQ(c.position, three);
  ChildStation other([&](ChildStation& me) {
    int s = -1;
    if (rec_open(path.c_str(), 0, &s) != RC_OK) return 1;
    if (lock_acquire_span(three, len, s) != RC_OK) return 2;
    me.signal('L');
    // Wait until the insert has added its record, then change box 3's
    // quantity (97, offset 37) under the lock and let it go.
    for (;;) {
      std::uint8_t head[16] = {};
      const int rc = rec_read(head, 0, 16, s);
      if (rc == RC_OK && be32(std::vector<std::uint8_t>(head, head + 16), 4) == boxes + 1) break;
      if (rc != RC_OK && rc != RC_LOCKED) return 3;
      sys_delay();
    }
    std::vector<std::uint8_t> box(static_cast<std::size_t>(len));
    if (rec_read(box.data(), three, len, s) != RC_OK) return 4;
    if (be32(box, kBoxNext) != five) return 5;  // nobody relinked it under our lock
    box[37 + 7] = 0x40;                         // 2.0 as a little-endian double
    if (rec_write(box.data(), three, len, s) != RC_OK) return 6;
    (void)lock_release_span(three, len, s);
    return 0;
  });
  ASSERT_EQ(other.await(), 'L');
  ASSERT_EQ(oe_chain_insert(&c), RC_OK);
  ASSERT_EQ(bl04_chain_ends(1, BOX_OWNER_HEADER, &c, BL_HDR_FIRST_BOX.number), RC_OK);
  put_record(BL_FILE_INVOICE_HEADERS, header);
  EXPECT_EQ(other.join(), 0);
  EXPECT_EQ(box_numbers(), (std::vector<int>{1, 3, 4, 5}));
  get_record(BL_FILE_BOXES, three);
  EXPECT_EQ(dbl(BL_FILE_BOXES, BL_BOX_QTY), 2.0);
}

}  // namespace
