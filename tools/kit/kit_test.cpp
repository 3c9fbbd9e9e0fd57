// Tests of the data kit: the bytes it writes against bytes written by hand
// from the layouts, and the faults its check finds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/rec.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, so a test that compares bytes fails on the
// comparison instead of throwing.
Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The stream closes on return, so a check started afterwards reads the
// new bytes.
void write_file(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The folder comes back without a closing slash, unlike tmp.path(), to which the tests append
// names directly.
std::string testdata(const char* name) {
  return std::string(KX_SOURCE_DIR) + "/tools/kit/testdata/" + name;
}

// Appends n bytes of a value.
void fill(Bytes& b, std::size_t n, std::uint8_t v) { b.insert(b.end(), n, v); }
// High byte first whatever the host's byte order: 24 becomes 00 00 00 18.
void be32(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v >> 24));
  b.push_back(std::uint8_t(v >> 16));
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}
void be16(Bytes& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}
// The terminating NUL is not appended, so the 16-byte names of the dictionary carry their padding
// spaces in the literal.
void text(Bytes& b, const char* s) {
  for (; *s; ++s) b.push_back(std::uint8_t(*s));
}
// A DictFieldDef: number, key flag, type, length, unused.
void def(Bytes& b, std::uint16_t no, char key, char type, std::uint8_t len) {
  // Six bytes per definition; after a record's 4 leading bytes, 23 of them end at 142, where the
  // trailing words begin.
  be16(b, no);
  b.push_back(std::uint8_t(key));
  b.push_back(std::uint8_t(type));
  b.push_back(len);
  b.push_back(0);
}
// Pads the record being built (starting at `start`) to `size` bytes.
void pad_to(Bytes& b, std::size_t start, std::size_t size) { b.resize(start + size, 0); }

// Every test gets its own fixture and so its own empty folder; a test that needs data writes it
// first with run_demo.
class Kit : public ::testing::Test {
 protected:
  TempDir tmp;
  // -1 when preparing fails, otherwise kit_run's result, so a single comparison with 0 covers both
  // steps.
  int run_demo(const char* sources) {
    KitContext ctx;
    if (kit_prepare(ctx, tmp.path(), testdata(sources), true) != 0) return -1;
    return kit_run(ctx, false);
  }
  // Returns the fault count, or -1 when the check could not be carried out, so a test for "greater
  // than 0" cannot pass on a check that never ran. It reads the golden sources, so the data set
  // must come from them too.
  int run_check() {
    KitContext ctx;
    if (kit_prepare(ctx, tmp.path(), testdata("golden"), false) != 0) return -1;
    if (kit_run(ctx, true) != 0) return -1;
    return ctx.faults;
  }
};

TEST_F(Kit, DictionaryBytesFollowTheLayout) {
  ASSERT_EQ(run_demo("golden"), 0);
  Bytes want;
  // Record 0: header {1, 6, 6, 6}.
  be32(want, 1), be32(want, 6), be32(want, 6), be32(want, 6);
  pad_to(want, 0, 148);
  // Record 1: file 1, group 0.
  std::size_t r = want.size();
  // 24 is the data file's record length; the same place holds the node size in a key file's
  // description.
  want.push_back(1), want.push_back(0), be16(want, 24);
  text(want, "ORDERS          ");
  // The 8 fields are the 5 of group 1 and the 3 of group 2. The save area holds field 1, the one
  // key part, 6 bytes long.
  be16(want, 8), be16(want, 0), be16(want, 6), be16(want, 0);  // 8 fields, save area 6
  want.push_back(1), want.push_back(0), want.push_back(0), want.push_back('M');  // path 1, 'M'
  want.push_back(0), want.push_back(0);                                          // master, unused
  want.push_back(2), want.push_back('P');                                        // key pair 1
  pad_to(want, r, 148);
  // Record 2: file 1, group 1 (the control record).
  r = want.size();
  want.push_back(1), want.push_back(1), want.push_back(0), want.push_back(0);
  // These four numbers lie over the 16-byte file header, which puts field 5 at byte 16 of record
  // 0.
  for (int n = 1; n <= 4; ++n) def(want, n, ' ', 'L', 4);
  def(want, 5, ' ', 'T', 4);
  pad_to(want, r, 146);
  // The last two bytes of a field record count the definitions in it.
  be16(want, 5);
  // Record 3: file 1, group 2: field 1 is the primary key's part.
  r = want.size();
  want.push_back(1), want.push_back(2), want.push_back(0), want.push_back(0);
  def(want, 1, 'P', 'T', 6), def(want, 2, ' ', 'I', 2), def(want, 3, ' ', 'F', 4);
  pad_to(want, r, 146);
  be16(want, 3);
  // Record 4: file 2, the key file.
  r = want.size();
  want.push_back(2), want.push_back(0), be16(want, 64);
  text(want, "ORDER NUMBER    ");
  be16(want, 1), be16(want, 0), be16(want, 0), be16(want, 0);
  want.push_back(0), want.push_back(0), want.push_back(0), want.push_back('K');
  want.push_back(1);  // master
  pad_to(want, r, 148);
  // Record 5: its key parts, with the node size at 142.
  r = want.size();
  want.push_back(2), want.push_back(1), want.push_back(0), want.push_back(0);
  def(want, 1, 'P', 'T', 6);
  pad_to(want, r, 142);
  be16(want, 64), be16(want, 0), be16(want, 1);
  // Record 6: the last record names the work files' path entry.
  r = want.size();
  want.push_back(0xFF), want.push_back(0xFF), want.push_back(0), want.push_back(0);
  text(want, "WORK FILES      ");
  // The name ends at byte 20; the path entry's number is at byte 28.
  pad_to(want, r, 28);
  want.push_back(1);
  pad_to(want, r, 148);
  EXPECT_EQ(read_file(tmp.path() + "user/KXTS01FR.DAT"), want);
}

TEST_F(Kit, FreshDataFileIsPreSizedWithItsKeyArea) {
  ASSERT_EQ(run_demo("golden"), 0);
  Bytes want;
  // Record 0: header {1, 0, 4, 0}, control field 5 blank, 4 bytes not described.
  be32(want, 1), be32(want, 0), be32(want, 4), be32(want, 0);
  text(want, "    ");
  fill(want, 4, 0);
  // Records 1-4 and the two after the capacity: free.
  fill(want, 6 * 24, 0xFF);
  // Key area at (4 + 3) x 24 = 168: node 0, IndexHeader.
  be32(want, 1), be32(want, 0), be32(want, 3), be32(want, 0), be32(want, 0);
  be16(want, 0), be16(want, 10), be16(want, 4), be16(want, 9);  // key 6 + 4, (64-6)/14 keys
  // Byte 28 of the index header, the mark that turns to 'Y' when the index is unusable. The fields
  // up to here take 5 x 4 + 4 x 2 + 1 = 29 bytes.
  want.push_back('N');
  fill(want, 64 - 29, 0);
  fill(want, 5 * 64, 0xFF);  // nodes 1-3 and two more
  EXPECT_EQ(read_file(tmp.path() + "user/KXTS0101.DAT"), want);
}

TEST_F(Kit, PathTableNamesTheUserFolder) {
  ASSERT_EQ(run_demo("golden"), 0);
  const std::string user =
      std::filesystem::absolute(tmp.path()).lexically_normal().string() + "user/";
  Bytes want;
  // One entry in a table of one: next free 2, in use 1, capacity 1, highest 1. Records are 52
  // bytes, so 36 zeros follow the header.
  be32(want, 2), be32(want, 1), be32(want, 1), be32(want, 1);
  fill(want, 52 - 16, 0);
  text(want, user.c_str());
  fill(want, 52 - user.size(), 0);
  EXPECT_EQ(read_file(tmp.path() + "user/UTPATHTB.DAT"), want);
}

TEST_F(Kit, CheckPassesOnAFreshDataSet) {
  ASSERT_EQ(run_demo("orders"), 0);
  KitContext ctx;
  ASSERT_EQ(kit_prepare(ctx, tmp.path(), testdata("orders"), false), 0);
  // The result only says that the check ran; what it found is counted in ctx.faults, so both are
  // tested.
  ASSERT_EQ(kit_run(ctx, true), 0);
  EXPECT_EQ(ctx.faults, 0);
}

// One damage to a fresh golden data set, and whether check sees it.
struct Damage {
  const char* what;
  std::size_t offset;  // in KXTS0101.DAT
  // Written over the file in place, so its length stays the same.
  Bytes bytes;
};

TEST_F(Kit, CheckFindsDamage) {
  // Offsets follow the layout of the fresh file: 4 and 12 are in use and highest in the header, 24
  // is record 1, and the key area starts at 168, with its root at +16, its mark at +28 and node 1
  // at +64.
  const Damage cases[] = {
      {"in use above capacity", 4, {0, 0, 0, 5}},
      {"a live record the header does not count", 24, {'A', 'B', 'C', 'D', 'E', 'F'}},
      {"highest beyond every live record", 12, {0, 0, 0, 2}},
      {"index marked unusable", 168 + 28, {'Y'}},
      {"a node in use outside the tree", 168 + 64, {0, 1}},
      {"root set in an empty tree", 168 + 16, {0, 0, 0, 1}},
  };
  for (const Damage& d : cases) {
    // A new folder for each case, so that a fault left by one damage cannot make the next case
    // pass.
    TempDir fresh;
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, fresh.path(), testdata("golden"), true), 0);
    ASSERT_EQ(kit_run(ctx, false), 0);
    const std::string file = fresh.path() + "user/KXTS0101.DAT";
    Bytes b = read_file(file);
    std::copy(d.bytes.begin(), d.bytes.end(), b.begin() + static_cast<long>(d.offset));
    write_file(file, b);
    KitContext check;
    ASSERT_EQ(kit_prepare(check, fresh.path(), testdata("golden"), false), 0);
    ASSERT_EQ(kit_run(check, true), 0);
    // One damage may count as several faults, so only their presence is tested.
    EXPECT_GT(check.faults, 0) << d.what;
  }
}

TEST_F(Kit, CheckFindsAnUnreadableDictionary) {
  ASSERT_EQ(run_demo("golden"), 0);
  const std::string dict = tmp.path() + "user/KXTS01FR.DAT";
  Bytes b = read_file(dict);
  // Keeps the header and records 1 and 2, 444 bytes.
  b.resize(148 * 3);  // the header promises six records
  write_file(dict, b);
  EXPECT_GT(run_check(), 0);
}

TEST_F(Kit, CommandExitsNonZeroOnAFault) {
  const std::string kxkit = std::string(KX_BIN_DIR) + "/kxkit";
  const std::string demo = kxkit + " demo " + tmp.path() + " --sources " + testdata("golden");
  ASSERT_EQ(std::system(demo.c_str()), 0);
  const std::string check = kxkit + " check " + tmp.path() + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0);
  const std::string file = tmp.path() + "user/KXTS0101.DAT";
  Bytes b = read_file(file);
  // Low byte of the in-use count at bytes 4 to 7: 9 in a file with a capacity of 4.
  b[7] = 9;  // records in use
  write_file(file, b);
  // std::system returns a wait status, not the plain exit code, so only zero and non-zero are told
  // apart here.
  EXPECT_NE(std::system(check.c_str()), 0);
  EXPECT_NE(std::system((kxkit + " frobnicate >/dev/null 2>&1").c_str()), 0);
}

TEST_F(Kit, BadSourcesAreRefused) {
  TempDir src;
  std::filesystem::create_directories(src.path() + "dict");
  std::ofstream(src.path() + "demo.toml") << "[[company]]\nmodule = \"KXTS\"\ncode = \"01\"\n";
  const char* bad[] = {
      "module = \"KXTS\"\n[[file]]\nnumber = 1\ncapacity = 0\nfields = [{no = 1, type = \"T\", len "
      "= 4}]\n",
      "module = \"KXTS\"\n[[file]]\nnumber = 1\ncapacity = 5\nfields = [{no = 1, type = \"T\"}]\n",
      "module = \"KXTS\"\n[[file]]\nnumber = 1\ncapacity = 5\nkeys = [2]\n"
      "fields = [{no = 1, type = \"T\", len = 4}]\n[[file]]\nnumber = 2\ntype = \"K\"\nmaster = 1\n"
      "parts = [9]\n",
      "module = \"KXTS\"\n[[file]]\nnumber = 1\ncapacity = 5\nfields = [{no = 1, type = \"I\", len "
      "= 3}]\n",
      "module = \"KX\"\n",
      "module = [\n",
  };
  for (const char* text_src : bad) {
    // The temporary stream closes at the end of the statement, so the source is complete before
    // the kit reads it.
    std::ofstream(src.path() + "dict/KXTS.toml", std::ios::trunc) << text_src;
    KitContext ctx;
    // Preparing succeeds even for the source that does not parse; the refusal has to come from
    // kit_run.
    ASSERT_EQ(kit_prepare(ctx, tmp.path(), src.path(), true), 0);
    EXPECT_NE(kit_run(ctx, false), 0) << text_src;
  }
}

TEST_F(Kit, AMessageThatTakesANameMustBeAWindow) {
  TempDir src;
  // No company is named, so the run needs no dictionary source.
  std::ofstream(src.path() + "demo.toml") << "[paths]\nentries = [\"user/\"]\n";
  // A single line with %s is refused, as a string or as an array of one. Setting window or giving
  // a second line makes it acceptable, and a line without %s needs neither.
  const struct {
    const char* source;
    bool refused;
  } cases[] = {
      {"[[message]]\nnumber = 179\ntext = \"File Full: %s\"\n", true},
      {"[[message]]\nnumber = 179\ntext = [\"File Full: %s\"]\n", true},
      {"[[message]]\nnumber = 179\ntext = [\"File Full: %s\"]\nwindow = true\n", false},
      {"[[message]]\nnumber = 179\ntext = [\"File Full: %s\", \"Enlarge it.\"]\n", false},
      {"[[message]]\nnumber = 62\ntext = \"Invalid Entry\"\n", false},
  };
  for (const auto& c : cases) {
    std::ofstream(src.path() + "messages.toml", std::ios::trunc) << c.source;
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, tmp.path(), src.path(), true), 0);
    // Keeps the expected refusals off the test's output. Only one capture may be open at a time,
    // so it is ended before the next case.
    testing::internal::CaptureStderr();
    const int rc = kit_run(ctx, false);
    (void)testing::internal::GetCapturedStderr();
    // Compares both ways, so a valid message that is refused fails the test as well.
    EXPECT_EQ(rc != 0, c.refused) << c.source;
  }
}

}  // namespace
