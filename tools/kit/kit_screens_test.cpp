// The kit's screen formats: a drawn picture becomes the sorted 36-byte
// records checked byte by byte from the layout, and the library loads and
// paints what the kit wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/rec.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "platform/os_env.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using Records = std::vector<std::vector<std::uint8_t>>;

// Program 9 stands before program 1 so that the expected order can only come from the sort.
// Columns count from 0 at the line's first character: A's mark covers 1-5, "Qty:" starts at 8 and
// B's mark covers 13-19. The two blanks before "Qty:" are not part of any text.
constexpr const char* kSource = R"(
module = "KXTS"
[[program]]
number = 9
[[program.group]]
number = 2
top = 4
repeat = [[5, 1], [6, 1]]
picture = '''
 {A__}  Qty: {B____}
~~~~~~
'''
[program.group.fields]
A = { var = 3, type = "I", class = "M", case = "L" }
B = { field = 12, file = 1, type = "D", decimals = 2, nosign = true, rounding = "N", valid = { range = ["0", "99"] }, look = { value = 12, desc = 4, file = 1, key = 2, right = true } }
[[program]]
number = 1
[[program.group]]
number = 1
top = 3
picture = 'Name|Code'
)";

// Builds an expected record from {offset, value} pairs; every byte not named is zero, so comparing
// whole records also catches a stray byte. Offsets are written as plain numbers, so a changed
// layout constant shows up as a mismatch.
std::vector<std::uint8_t> rec(std::initializer_list<std::pair<int, int>> bytes) {
  std::vector<std::uint8_t> r(36, 0);
  for (auto [off, v] : bytes) r[static_cast<std::size_t>(off)] = static_cast<std::uint8_t>(v);
  return r;
}

// Copies the characters without a terminator and checks no bounds: `off` plus the length must stay
// within the 36 bytes.
void put_str(std::vector<std::uint8_t>& r, int off, const char* s) {
  std::memcpy(r.data() + off, s, std::strlen(s));
}

TEST(KitScreens, PictureBecomesSortedRecords) {
  const toml::table src = toml::parse(kSource);
  std::string module, why;
  Records r;
  std::int32_t defs = 0;
  ASSERT_TRUE(kit_compile_screens(src, module, r, defs, why)) << why;
  EXPECT_EQ(module, "KXTS");
  // Program 1: header, box, text; program 9: header, box, texts, line,
  // fields, validation, repeat, look-up; then two directory records.
  ASSERT_EQ(defs, 12);
  // The highest program number is 9, and 9 / 8 + 1 gives 2 directory records after the 12
  // definitions; `defs` leaves them out.
  ASSERT_EQ(r.size(), 14u);
  EXPECT_EQ(r[0], rec({{0, 1}, {9, 3}}));                             // header of 1: 3 records
  EXPECT_EQ(r[1], rec({{0, 1}, {2, 1}, {4, 3}, {13, 3}, {14, 79}}));  // box of group 1
  // One text, not two: '|' is kept as a character and there is no pair of blanks to cut at.
  std::vector<std::uint8_t> name = rec({{0, 1}, {2, 1}, {3, 1}, {4, 3}});
  put_str(name, 10, "Name|Code");
  EXPECT_EQ(r[2], name);
  EXPECT_EQ(r[3], rec({{0, 9}, {9, 9}, {11, 1}}));  // header of 9: 9 records, 1 variable
  // The box has no source entry, so it runs from the top row 4 over two picture lines to row 5,
  // columns 0-79.
  EXPECT_EQ(r[4], rec({{0, 9}, {2, 2}, {4, 4}, {13, 5}, {14, 79}}));
  std::vector<std::uint8_t> qty = rec({{0, 9}, {2, 2}, {3, 1}, {4, 4}, {5, 8}});
  put_str(qty, 10, "Qty:");
  EXPECT_EQ(r[5], qty);
  // Six '~' from column 0 end at column 5, and the end row equals the start row.
  std::vector<std::uint8_t> line = rec({{0, 9}, {2, 2}, {3, 2}, {4, 5}, {10, 5}, {11, 5}});
  line[12] = '~';
  EXPECT_EQ(r[6], line);
  // Field A: variable 3 at (4, 1), width 5, heads the repeat.
  std::vector<std::uint8_t> a = rec({{0, 9}, {2, 2}, {3, 3}, {4, 4}, {5, 1}, {9, 3}, {16, 2}});
  put_str(a, 10, "KXTS");
  a[17] = 'V';
  a[18] = 5;
  a[19] = 'I';
  a[21] = ' ';
  a[22] = 'L';
  a[23] = 'M';
  a[24] = 'D';
  a[25] = ' ';
  // Only the first field of a group with repeat positions gets this flag; B keeps zero here.
  a[31] = 1;
  EXPECT_EQ(r[7], a);
  // Field B: data field 12 of file 1 at (4, 13), width 7.
  std::vector<std::uint8_t> b = rec({{0, 9}, {2, 2}, {3, 3}, {4, 4}, {5, 13}, {9, 12}, {15, 1}});
  put_str(b, 10, "KXTS");
  b[16] = 2;
  b[17] = 'D';
  b[18] = 7;
  b[19] = 'D';
  // The low seven bits hold the 2 decimals and the top bit is nosign: 0x02 | 0x80.
  b[20] = 0x82;
  b[21] = 'N';
  b[22] = ' ';
  b[23] = 'I';
  b[24] = 'D';
  b[25] = ' ';
  b[26] = 'Y';
  EXPECT_EQ(r[8], b);
  std::vector<std::uint8_t> v = rec({{0, 9}, {2, 2}, {3, 4}, {4, 4}, {5, 13}, {8, '0'}, {20, '9'}});
  v[21] = '9';
  v[34] = 'R';
  EXPECT_EQ(r[9], v);
  // Byte 8 counts the listed positions, 2, without the one drawn in the picture. Row and column
  // pairs follow from byte 9, and the record carries the position of the group's first field.
  std::vector<std::uint8_t> g = rec({{0, 9}, {2, 2}, {3, 5}, {4, 4}, {5, 1}, {8, 2}});
  g[9] = 5;
  g[10] = 1;
  g[11] = 6;
  g[12] = 1;
  EXPECT_EQ(r[10], g);
  std::vector<std::uint8_t> l = rec({{0, 9}, {2, 2}, {3, 6}, {4, 4}, {5, 13}, {9, 12}, {11, 4}});
  // The source names no module for the look-up, so four blanks are stored instead of KXTS.
  put_str(l, 12, "    ");
  l[17] = 1;
  l[18] = 2;
  l[19] = 'R';
  EXPECT_EQ(r[11], l);
  // Directory: program 1 at record 1, program 9 (entry 1 of the second) at 4.
  std::vector<std::uint8_t> d0(36, 0), d1(36, 0);
  // An entry is four bytes, high byte first, and holds the 1-based number of the program's header
  // record. r[0] is therefore record 1 and r[3] is record 4; programs without a header keep zero.
  d0[4 * 1 + 3] = 1;
  d1[4 * 1 + 3] = 4;
  EXPECT_EQ(r[12], d0);
  EXPECT_EQ(r[13], d1);
}

TEST(KitScreens, WrongSourcesAreRefused) {
  const char* bad[] = {
      "module = 'KX'",
      "module = 'KXTS'\n[[program]]\nnumber = 1\n[[program.group]]\nnumber = 1\n"
      "picture = '{A__'",
      "module = 'KXTS'\n[[program]]\nnumber = 1\n[[program.group]]\nnumber = 1\n"
      "picture = '{A__}'",
  };
  // Each text is valid TOML, so the refusal comes from the screen compiler: a module of two
  // letters, a mark that is never closed, and a mark without attributes.
  for (const char* s : bad) {
    std::string module, why;
    Records r;
    std::int32_t defs = 0;
    EXPECT_FALSE(kit_compile_screens(toml::parse(s), module, r, defs, why)) << s;
    EXPECT_FALSE(why.empty());
  }
}

// One field with the validation `valid`, compiled; the validation record.
bool compile_valid(const std::string& valid, std::vector<std::uint8_t>* out, std::string* why) {
  const std::string src =
      "module = 'KXTS'\n[[program]]\nnumber = 1\n[[program.group]]\n"
      "number = 1\npicture = '{A___}'\n[program.group.fields]\n"
      "A = { var = 1, type = \"L\", valid = " +
      valid + " }\n";
  std::string module;
  Records r;
  std::int32_t defs = 0;
  if (!kit_compile_screens(toml::parse(src), module, r, defs, *why)) return false;
  // The records come back sorted, so the validation is found by its kind byte. `out` stays as it
  // was if there is none, which the callers' size check would show.
  for (const auto& d : r)
    if (d[3] == FK_VALID) *out = d;
  return true;
}

TEST(KitScreens, AValidationKeepsTheKindItsSourceGives) {
  struct Case {
    const char* valid;
    char kind;
  };
  const Case cases[] = {
      {"{ range = ['1', '25'] }", 'R'},
      {"{ range = ['1', '25'], kind = 'F' }", 'F'},
      {"{ range = ['1', '25'], kind = '4' }", '4'},
      {"{ list = ['1', '25'] }", '3'},
      {"{ list = ['1', '25'], kind = 'S' }", 'S'},
      {"{ lookup = 'V', file = 3 }", 'V'},
      {"{ lookup = '2', file = 3 }", '2'},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> d;
    std::string why;
    ASSERT_TRUE(compile_valid(c.valid, &d, &why)) << c.valid << ": " << why;
    ASSERT_EQ(d.size(), 36u) << c.valid;
    EXPECT_EQ(d[34], c.kind) << c.valid;
  }
  // The whole record of a settable range: low text at 8, high at 20, kind at 34.
  std::vector<std::uint8_t> d;
  std::string why;
  ASSERT_TRUE(compile_valid("{ range = ['12345678901', '1234567890123'], kind = 'F' }", &d, &why))
      << why;
  // Row 2 is the default top. Both texts have their full length, filling bytes 8-18 and 20-32, so
  // bytes 19 and 33 must stay zero.
  std::vector<std::uint8_t> want = rec({{0, 1}, {2, 1}, {3, FK_VALID}, {4, 2}, {34, 'F'}});
  put_str(want, 8, "12345678901");
  put_str(want, 20, "1234567890123");
  EXPECT_EQ(d, want);
}

TEST(KitScreens, AValidationKindTheLibraryWouldReadAsAnotherCheckIsRefused) {
  const char* bad[] = {
      "{ range = ['1', '9'], kind = '1' }",   // a key look-up
      "{ range = ['1', '9'], kind = 'D' }",   // a record-number look-up
      "{ range = ['1', '9'], kind = 'S' }",   // a value list
      "{ range = ['1', '9'], kind = '3' }",   // a value list
      "{ range = ['1', '9'], kind = 'FF' }",  // not one letter
      "{ range = ['1', '9'], kind = '' }",   "{ range = ['1', '9'], kind = ' ' }",
      "{ range = ['123456789012', '9'] }",    // low text longer than its 11 bytes
      "{ range = ['1', '12345678901234'] }",  // high text longer than its 13 bytes
      "{ list = ['A'], kind = 'R' }",        "{ lookup = 'R', file = 3 }",
      "{ lookup = '3', file = 3 }",
  };
  for (const char* v : bad) {
    std::vector<std::uint8_t> d;
    std::string why;
    EXPECT_FALSE(compile_valid(v, &d, &why)) << v;
    EXPECT_FALSE(why.empty()) << v;
  }
}

TEST(KitScreens, FormEntryChecksASettableRangeAsARange) {
  TempDir dir;
  mem_reset();
  rec_init_slots();
  const char* src =
      "module = 'KXTS'\n[[program]]\nnumber = 1\n[[program.group]]\nnumber = 1\n"
      "picture = '{A___}'\n[program.group.fields]\n"
      "A = { var = 1, type = 'L', valid = { range = ['1', '25'], kind = 'F' } }\n";
  std::string module, why;
  Records r;
  std::int32_t defs = 0;
  ASSERT_TRUE(kit_compile_screens(toml::parse(src), module, r, defs, why)) << why;
  // `defs` rather than r.size() is the highest record. Record 0 is the file's head, so r[i] lands
  // at record i + 1, the numbering the directory uses.
  ASSERT_EQ(kit_write_screen_file(dir.path() + "KXTSSCFM.DAT", defs, r), 0);
  os_env_set("QFILES", dir.path().c_str());
  std::strcpy(ses_module_code, "KXTS");
  ses_program_number = 1;
  ASSERT_EQ(form_load_screens(), 0);
  form_entry_position = form_find_entry(1, FK_FIELD);
  ASSERT_NE(form_entry_position, nullptr);
  // 25 is the upper limit itself and must pass, so the range includes its ends.
  char inside[] = "25";
  char above[] = "26";
  char below[] = "0";
  EXPECT_EQ(form_check_entry(1, inside), 0);
  EXPECT_EQ(form_check_entry(1, above), -1);
  EXPECT_EQ(form_check_entry(1, below), -1);
  // The global would otherwise still point at this test's element after the memory reset.
  form_entry_position = nullptr;
  rec_close_all();
  mem_reset();
}

TEST(KitScreens, TheLibraryLoadsWhatTheKitWrote) {
  TempDir dir;
  mem_reset();
  rec_init_slots();
  std::string module, why;
  Records r;
  std::int32_t defs = 0;
  ASSERT_TRUE(kit_compile_screens(toml::parse(kSource), module, r, defs, why));
  ASSERT_EQ(kit_write_screen_file(dir.path() + "KXTSSCFM.DAT", defs, r), 0);
  os_env_set("QFILES", dir.path().c_str());
  std::strcpy(ses_module_code, "KXTS");
  ses_program_number = 9;
  ASSERT_EQ(form_load_screens(), 0);
  // The search gives field A, which sorts before B by its column.
  FormElement* f = form_find_entry(2, FK_FIELD);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->row(), 4);
  EXPECT_EQ(f->col(), 1);
  EXPECT_EQ(f->width(), 5);
  int count = 0;
  ASSERT_EQ(form_repeat_count(2, &count), 0);
  // The drawn position counts as the first, followed by the two listed ones.
  EXPECT_EQ(count, 3);
  int ro = 0, co = 0;
  ASSERT_EQ(form_find_group(2, 3, nullptr, &ro, &co), 0);
  // The result is an offset from the drawn position: repeat 3 is at (6, 1) and the field at (4,
  // 1), giving 2 rows and 0 columns.
  EXPECT_EQ(ro, 2);
  EXPECT_EQ(co, 0);
  ses_program_number = 1;
  ASSERT_EQ(form_load_screens(), 0);
  EXPECT_NE(form_find_entry(1, FK_TEXT), nullptr);
  // Program 5 falls in the first directory record, but its entry is zero because the source has no
  // such program.
  ses_program_number = 5;
  msg_shown = 1;  // the refusal is the answer here, not its message
  EXPECT_EQ(form_load_screens(), FORM_RC_NO_FORMAT);
  msg_shown = 0;
  rec_close_all();
  mem_reset();
}

}  // namespace
