// The kit walk on small item and component files: a kit, a kit of kits, what
// a visitor may change, a kit containing itself, and a chain deeper than the
// bound.
#include "oe/oe_kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_linked.h"
#include "tests/support/dialog_console.h"
#include "tests/support/record_fixture.h"
#include "tests/support/tmpdir.h"

namespace {

constexpr int kRecord = 68;
constexpr char kNested[] = "Kit Contains Itself Or Is Nested Too Deep: ";

const std::vector<FixtureField> kControl = {
    {1, 1, 'L', 4}, {1, 2, 'L', 4}, {1, 3, 'L', 4}, {1, 4, 'L', 4}};

std::vector<FixtureField> with_control(std::vector<FixtureField> f) {
  f.insert(f.begin(), kControl.begin(), kControl.end());
  return f;
}

// A message file whose message 610 is the walk's window message.
void write_messages(const std::string& dir) {
  const int count = OE_MSG_KIT_NESTED;
  std::string file(static_cast<std::size_t>((count + 1) * kRecord), '\0');
  for (int i = 0; i < 4; ++i) {
    const int v = i == 0 ? count + 1 : count;
    for (int b = 0; b < 4; ++b) file[4 * i + b] = static_cast<char>((v >> (24 - 8 * b)) & 0xFF);
  }
  const std::string text = std::string(kNested) + "%s";
  char* rec = &file[static_cast<std::size_t>(count * kRecord)];
  rec[0] = 'R';
  rec[1] = 'W';
  rec[2] = 1;
  std::memcpy(rec + 3, text.data(), text.size());
  std::ofstream(dir + "UTMESSAG.DAT", std::ios::binary) << file;
}

// What the visitor saw of one component.
struct Seen {
  std::string item;  // the item number in the items slot's buffer
  int level;
  double quantity;
  bool is_kit;
};

bool operator==(const Seen& a, const Seen& b) {
  return a.item == b.item && a.level == b.level && a.quantity == b.quantity && a.is_kit == b.is_kit;
}

std::ostream& operator<<(std::ostream& o, const Seen& s) {
  return o << "{" << s.item << " L" << s.level << " x" << s.quantity << (s.is_kit ? " kit" : "")
           << "}";
}

// The visitor of the tests: records each component, and acts on the
// components named in its rules.
struct Log {
  int items_slot;
  std::vector<Seen> seen;
  std::string no_descent;  // this item's components are not walked
  std::string covered;     // this item's quantity is lowered to 1
  std::string stop;        // the walk ends at this item with 99
};

std::string trimmed(const char* s) {
  std::string t(s);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

int record(void* ctx, OeKitComponent& c) {
  auto* log = static_cast<Log*>(ctx);
  char number[32] = {};
  if (dd_get_field(2, IN_ITEM_NUMBER.number, number, log->items_slot) != RC_OK) return 98;
  const std::string item = trimmed(number);
  log->seen.push_back({item, c.level, c.quantity, c.is_kit});
  if (item == log->no_descent) c.descend = false;
  if (item == log->covered) c.quantity = 1;
  return item == log->stop ? 99 : 0;
}

class KitWalk : public ::testing::Test {
 protected:
  TempDir dir;
  FixtureFile items{dir.path() + "KXIN0101.DAT",
                    "KXIN",
                    "01",
                    1,
                    with_control({{2, 5, 'T', 21}, {2, 12, 'T', 1}, {2, 22, 'L', 4}}),
                    300};
  FixtureFile components{dir.path() + "KXIN0109.DAT",
                         "KXIN",
                         "01",
                         9,
                         with_control({{2, 34, 'L', 4}, {2, 47, 'L', 4}, {2, 148, 'D', 8}}),
                         300};
  Log log{items.slot(), {}, "", "", ""};
  const OeKitFiles files{items.slot(), components.slot(), 7};

  void SetUp() override {
    setenv("QFILES", dir.path().c_str(), 1);
    write_messages(dir.path());
    std::strcpy(ses_module_code, "KXOE");
    msg_shown = 0;
  }
  void TearDown() override {
    unsetenv("QFILES");
    msg_shown = 0;
  }

  // Adds the next item record; its number comes back.
  std::int32_t item(const std::string& number, bool kit, std::int32_t first_component) {
    const int s = items.slot();
    EXPECT_EQ(dd_clear_group(2, s), RC_OK);
    const char flag[2] = {kit ? 'Y' : 'N', 0};
    EXPECT_EQ(dd_put_field(2, 5, number.c_str(), s), RC_OK);
    EXPECT_EQ(dd_put_field(2, 12, flag, s), RC_OK);
    EXPECT_EQ(dd_put_field(2, 22, &first_component, s), RC_OK);
    std::int32_t n = 0;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, s, 'A'), RC_OK);
    return n;
  }
  // Adds the next component record; its number comes back.
  std::int32_t component(std::int32_t next, std::int32_t of_item, double per_kit) {
    const int s = components.slot();
    EXPECT_EQ(dd_clear_group(2, s), RC_OK);
    EXPECT_EQ(dd_put_field(2, 34, &next, s), RC_OK);
    EXPECT_EQ(dd_put_field(2, 47, &of_item, s), RC_OK);
    EXPECT_EQ(dd_put_field(2, 148, &per_kit, s), RC_OK);
    std::int32_t n = 0;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, s, 'A'), RC_OK);
    return n;
  }

  // The office set of the demo's shape: a desk kit (a pen, two pads, a lamp)
  // and a kit of kits (two desk kits and a chair). Items 1-6, components 1-5.
  void office() {
    ASSERT_EQ(item("OFFICE", true, 4), 1);
    ASSERT_EQ(item("DESK", true, 1), 2);
    ASSERT_EQ(item("PEN", false, 0), 3);
    ASSERT_EQ(item("PAD", false, 0), 4);
    ASSERT_EQ(item("LAMP", false, 0), 5);
    ASSERT_EQ(item("CHAIR", false, 0), 6);
    ASSERT_EQ(component(2, 3, 1), 1);
    ASSERT_EQ(component(3, 4, 2), 2);
    ASSERT_EQ(component(0, 5, 1), 3);
    ASSERT_EQ(component(5, 2, 2), 4);
    ASSERT_EQ(component(0, 6, 1), 5);
  }
};

TEST_F(KitWalk, KitsAndKitsOfKitsDepthFirstWithTheirQuantities) {
  office();
  struct Case {
    const char* name;
    std::int32_t kit;
    double quantity;
    std::string no_descent, covered, stop;
    int rc;
    std::vector<Seen> seen;
  } cases[] = {
      {"a kit",
       2,
       1,
       "",
       "",
       "",
       0,
       {{"PEN", 1, 1, false}, {"PAD", 1, 2, false}, {"LAMP", 1, 1, false}}},
      {"a kit of kits",
       1,
       3,
       "",
       "",
       "",
       0,
       {{"DESK", 1, 6, true},
        {"PEN", 2, 6, false},
        {"PAD", 2, 12, false},
        {"LAMP", 2, 6, false},
        {"CHAIR", 1, 3, false}}},
      {"a negative quantity",
       1,
       -1,
       "",
       "",
       "",
       0,
       {{"DESK", 1, -2, true},
        {"PEN", 2, -2, false},
        {"PAD", 2, -4, false},
        {"LAMP", 2, -2, false},
        {"CHAIR", 1, -1, false}}},
      {"immediate components only",
       1,
       3,
       "DESK",
       "",
       "",
       0,
       {{"DESK", 1, 6, true}, {"CHAIR", 1, 3, false}}},
      {"a kit's own stock covers part",
       1,
       3,
       "",
       "DESK",
       "",
       0,
       {{"DESK", 1, 6, true},
        {"PEN", 2, 1, false},
        {"PAD", 2, 2, false},
        {"LAMP", 2, 1, false},
        {"CHAIR", 1, 3, false}}},
      {"the visitor ends the walk",
       1,
       1,
       "",
       "",
       "PAD",
       99,
       {{"DESK", 1, 2, true}, {"PEN", 2, 2, false}, {"PAD", 2, 4, false}}},
      {"an item without components", 3, 5, "", "", "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.seen.clear();
    log.no_descent = c.no_descent;
    log.covered = c.covered;
    log.stop = c.stop;
    EXPECT_EQ(oe_kit_walk(files, c.kit, c.quantity, record, &log), c.rc);
    EXPECT_EQ(log.seen, c.seen);
    EXPECT_EQ(msg_shown, 0);
  }
}

// A kit met again on its own path is refused with message 610 and the walk
// goes on; the same kit twice beside itself is no loop.
TEST_F(KitWalk, AKitContainingItselfStopsThatBranchOnly) {
  // 1 LOOP: itself, then PEN. 2 OUTER: INNER, then PEN; 3 INNER: OUTER, then
  // LAMP. 4 PAIR: INNER-FREE twice; 5 INNER-FREE: LAMP.
  ASSERT_EQ(item("LOOP", true, 1), 1);
  ASSERT_EQ(item("OUTER", true, 3), 2);
  ASSERT_EQ(item("INNER", true, 5), 3);
  ASSERT_EQ(item("PAIR", true, 7), 4);
  ASSERT_EQ(item("FREE", true, 9), 5);
  ASSERT_EQ(item("PEN", false, 0), 6);
  ASSERT_EQ(item("LAMP", false, 0), 7);
  ASSERT_EQ(component(2, 1, 1), 1);  // LOOP in LOOP
  ASSERT_EQ(component(0, 6, 1), 2);  // PEN in LOOP
  ASSERT_EQ(component(4, 3, 2), 3);  // INNER in OUTER
  ASSERT_EQ(component(0, 6, 1), 4);  // PEN in OUTER
  ASSERT_EQ(component(6, 2, 1), 5);  // OUTER in INNER
  ASSERT_EQ(component(0, 7, 3), 6);  // LAMP in INNER
  ASSERT_EQ(component(8, 5, 1), 7);  // FREE in PAIR
  ASSERT_EQ(component(0, 5, 1), 8);  // FREE again in PAIR
  ASSERT_EQ(component(0, 7, 2), 9);  // LAMP in FREE
  struct Case {
    const char* name;
    std::int32_t kit;
    const char* refused;  // nullptr: no message
    std::vector<Seen> seen;
  } cases[] = {
      {"a kit that is its own component", 1, "LOOP", {{"PEN", 1, 1, false}}},
      {"two kits that contain each other",
       2,
       "OUTER",
       {{"INNER", 1, 2, true}, {"LAMP", 2, 6, false}, {"PEN", 1, 1, false}}},
      {"the same kit twice side by side",
       4,
       nullptr,
       {{"FREE", 1, 1, true}, {"LAMP", 2, 2, false}, {"FREE", 1, 1, true}, {"LAMP", 2, 2, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.seen.clear();
    msg_shown = 0;
    DialogConsole con;
    con.type(" ");
    EXPECT_EQ(oe_kit_walk(files, c.kit, 1, record, &log), RC_OK);
    EXPECT_EQ(log.seen, c.seen);
    const std::size_t at = con.output().find(kNested);
    if (c.refused == nullptr) {
      EXPECT_EQ(at, std::string::npos);
      EXPECT_EQ(con.keys_left(), 1u);
    } else {
      ASSERT_NE(at, std::string::npos) << con.output();
      EXPECT_EQ(con.output().substr(at + std::strlen(kNested), std::strlen(c.refused)), c.refused);
      EXPECT_EQ(con.keys_left(), 0u);  // the window took its key
    }
  }
}

// A chain of kits 256 deep: levels 1-255 are walked, the component on level
// 256 is refused with message 610.
TEST_F(KitWalk, AChainDeeperThanTheBoundEndsAtLevel255) {
  constexpr int kItems = OE_KIT_MAX_LEVEL + 2;  // the walked kit and 256 levels below it
  for (int i = 1; i <= kItems; ++i) {
    const bool last = i == kItems;
    ASSERT_EQ(item("K" + std::to_string(i), !last, last ? 0 : i), i);
  }
  for (int i = 1; i < kItems; ++i) ASSERT_EQ(component(0, i + 1, 1), i);
  DialogConsole con;
  con.type(" ");
  ASSERT_EQ(oe_kit_walk(files, 1, 2, record, &log), RC_OK);
  ASSERT_EQ(log.seen.size(), static_cast<std::size_t>(OE_KIT_MAX_LEVEL));
  EXPECT_EQ(log.seen.front(), (Seen{"K2", 1, 2, true}));
  EXPECT_EQ(log.seen.back(), (Seen{"K256", OE_KIT_MAX_LEVEL, 2, true}));
  const std::string refused = std::string(kNested) + "K257";
  EXPECT_NE(con.output().find(refused), std::string::npos) << con.output();
  EXPECT_EQ(con.keys_left(), 0u);
}

// A component naming a record the file does not hold ends the walk with the
// read's code (reported by the read).
TEST_F(KitWalk, ABrokenLinkEndsTheWalkWithItsCode) {
  ASSERT_EQ(item("BROKEN", true, 1), 1);
  ASSERT_EQ(item("PEN", false, 0), 2);
  ASSERT_EQ(component(0, 2, 1), 1);
  ASSERT_EQ(component(0, 500, 1), 2);  // an item beyond the file
  ASSERT_EQ(item("BAD", true, 2), 3);
  DialogConsole con;
  con.type(" ");
  EXPECT_EQ(oe_kit_walk(files, 1, 1, record, &log), RC_OK);
  EXPECT_EQ(log.seen, (std::vector<Seen>{{"PEN", 1, 1, false}}));
  log.seen.clear();
  EXPECT_NE(oe_kit_walk(files, 3, 1, record, &log), RC_OK);
  EXPECT_TRUE(log.seen.empty());
}

}  // namespace
