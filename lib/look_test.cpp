// The F6 look-up list and the look-up validations over a data file with a
// key index, set up by hand in slots as the dictionary layer leaves them;
// keys typed on a fake console.
#include "lib/look.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/kbd.h"
#include "lib/mem.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/win.h"
#include "platform/os_env.h"
#include "tests/support/ansi_station.h"
#include "tests/support/fake_console.h"
#include "tests/support/harness.h"
#include "tests/support/message_file.h"
#include "tests/support/tmpdir.h"

namespace {

using namespace harness;

// Drives the look-up list end to end: LookFile writes a small data file with a key area and fills
// the slots by hand, Table builds the form elements, and LookTest joins them with a fake console.
// Keys are typed before look_select is called, and the tests then compare the returned value,
// record number, window depth and record buffer. The file must be created before a field's look-up
// is used, and Table::install must follow the last add. Numbers in the file image are written
// big-endian by the two set functions.
void set32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
void set16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

// KXTS file 1: 32-byte records, field 1 code (T 6) and field 2 name (T 20);
// key file 2 over the code. Records 1..count hold "K01".."Knn".
class LookFile {
 public:
  static constexpr int kRecLen = 32;
  static constexpr int kCapacity = 40;
  // Six bytes of code and the four-byte record number.
  static constexpr int kKeyLen = 10;
  static constexpr int kMaxKeys = 4;
  // Room for four entries of 14 bytes each, the key and four bytes more, between the node head and
  // two closing bytes.
  static constexpr int kNode = IDX_NODE_HEAD + kMaxKeys * (kKeyLen + 4) + 2;
  static constexpr int kNodes = 60;
  // The key area follows the header record and 40 data records: 41 * 32 = 1312.
  static constexpr int kBase = (kCapacity + 1) * kRecLen;

  // Builds the whole file in memory, writes it at once, then wires the two slots and inserts the
  // keys. A failed ASSERT leaves only this method; the calling test goes on.
  void create(const std::string& path, int count) {
    // Bytes not set below stay 0xFF, among them the records after count.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kBase + (kNodes + 1) * kNode), 0xFF);
    std::uint8_t* h = image.data();
    std::memset(h, 0, kRecLen);
    set32(h, static_cast<std::uint32_t>(count + 1));
    set32(h + 4, static_cast<std::uint32_t>(count));
    // The list takes this capacity as the last record to try, so record browsing runs past count
    // to 40 and has to skip the rest.
    set32(h + 8, kCapacity);
    set32(h + 12, static_cast<std::uint32_t>(count));
    for (int r = 1; r <= count; ++r) {
      std::uint8_t* rec = image.data() + r * kRecLen;
      std::memset(rec, ' ', kRecLen);
      const std::string code = "K" + std::string(r < 10 ? "0" : "") + std::to_string(r);
      std::memcpy(rec, code.data(), code.size());
      const std::string name = "Name " + std::to_string(r);
      std::memcpy(rec + 6, name.data(), name.size());
    }
    std::uint8_t* n0 = image.data() + kBase;
    std::memset(n0, 0, kNode);
    set32(n0, 1);
    set32(n0 + 8, kNodes);
    set16(n0 + 22, kKeyLen);
    set16(n0 + 24, kMaxKeys);
    set16(n0 + 26, 9);
    n0[28] = 'N';
    ASSERT_EQ(rec_create(path.c_str(), 1, &master), RC_OK);
    ASSERT_EQ(rec_write(image.data(), 0, static_cast<int>(image.size()), master), RC_OK);
    // Sized before the field table is made, because the fields point into it; a later resize would
    // leave them dangling.
    buffer.assign(kRecLen, 0);
    fields = {
        {1, 2, 'T', buffer.data(), nullptr, 6, 'X'},
        {2, 2, 'T', buffer.data() + 6, nullptr, 20, 'X'},
        {-1, 0xFF, 0, nullptr, nullptr, 0, 0},
    };
    parts = {{1, 1, 'T', nullptr, nullptr, 6, 0}, {-1, 0xFF, 0, nullptr, nullptr, 0, 0}};
    FileSlot& m = file_slots[master];
    m.fields = fields.data();
    m.file_no = 1;
    std::strcpy(m.module, "KXTS");
    std::strcpy(m.company, "01");
    m.type = 'M';
    m.rec_len = kRecLen;
    m.use_count = 1;
    // The key area gets a slot of its own but lives in the same file, from kBase on.
    area = rec_free_slot();
    ASSERT_GE(area, 0);
    FileSlot& s = file_slots[area];
    s = FileSlot{};
    s.handle = REC_HANDLE_AREA;
    s.rec_len = kNode;
    s.file_no = 2;
    std::strcpy(s.module, "KXTS");
    std::strcpy(s.company, "01");
    s.type = 'K';
    s.fields = parts.data();
    for (int i = 0; i < REC_KEY_AREAS; ++i) s.key_slot[i] = -1;
    s.area_base = kBase;
    // In the key area's slot this holds the number of the data file's slot, not a count of users.
    s.use_count = master;
    m.key_slot[0] = area;
    // Keys go in through the index code itself rather than the image. This comes last because both
    // slots must be linked by then. Record 7 gives "K07   " and 00 00 00 07.
    for (int r = 1; r <= count; ++r) {
      std::uint8_t key[kKeyLen];
      std::memcpy(key, image.data() + r * kRecLen, 6);
      set32(key + 6, static_cast<std::uint32_t>(r));
      ASSERT_EQ(idx_insert(key, area), RC_OK) << r;
    }
  }
  // Resets both slot numbers, so the second call from TearDown, after a test has closed the file
  // itself, does nothing.
  void close() {
    if (area >= 0) file_slots[area].handle = REC_HANDLE_FREE;
    if (master >= 0) {
      // The tables are the test's, not the pool's: a plain slot closes.
      file_slots[master].fields = nullptr;
      file_slots[master].type = 0;
      for (int& k : file_slots[master].key_slot) k = -1;
      (void)rec_close(master);
    }
    area = master = -1;
  }
  int master = -1;
  int area = -1;
  std::vector<std::uint8_t> buffer;
  std::vector<FieldEntry> fields;
  std::vector<FieldEntry> parts;
};

struct Table {
  // add returns a reference into the vector, and make_field still holds the first one while adding
  // the second; the reserved room keeps the elements from moving.
  Table() { el.reserve(16); }
  std::vector<FormElement> el;
  FormElement& add(int kind, int row, int col) {
    FormElement e{};
    // One group for all elements, since a look-up is searched within its field's group.
    e.b[FE_GROUP] = 1;
    e.b[FE_KIND] = static_cast<std::uint8_t>(kind);
    e.b[FE_ROW] = static_cast<std::uint8_t>(row);
    e.b[FE_COL] = static_cast<std::uint8_t>(col);
    el.push_back(e);
    return el.back();
  }
  // Appends the end element that stops walks over the table, then publishes the pointer. Elements
  // added later would stand behind the end.
  void install() {
    FormElement end{};
    std::memset(end.b, 0xFF, sizeof end.b);
    el.push_back(end);
    screen_context.table = el.data();
  }
};

class LookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mem_reset();
    rec_init_slots();
    os_env_set("QFILES", dir_.path().c_str());
    write_line_messages(dir_.path(), 100);
    ansi_station_fill(ses_station_record);
    scr_reset_windows();
    scr_choose_backend();
    kbd_discard_typeahead();
    scr_clear_screen();
    ses_screen_active = 1;
    msg_shown = 0;
    std::strcpy(ses_module_code, "KXTS");
    std::strcpy(ses_company, "01");
  }
  // A test may leave its window open, as the wide-window one does. The file is closed before
  // rec_close_all so that its slots no longer point at the test's own tables.
  void TearDown() override {
    while (window_depth > 0) (void)win_close();
    file_.close();
    rec_close_all();
    kbd_discard_typeahead();
    scr_shutdown();
    ses_screen_active = 0;
    form_clear_context(&screen_context);
    mem_reset();
  }
  // A field of width `width` with a look-up: value field (0 = by record
  // number), description field 2, data file 1, key file.
  FormElement* make_field(int width, int value_field, int key_file, int desc = 2) {
    FormElement& f = t_.add(FK_FIELD, 6, 10);
    f.b[FE_WIDTH] = static_cast<std::uint8_t>(width);
    f.b[FE_TYPE] = 'T';
    f.b[FE_CLASS] = 'I';
    f.b[FE_VARDATA] = 'V';
    std::memcpy(f.b + FE_MODULE, "KXTS", 4);
    FormElement& l = t_.add(FK_LOOKUP, 6, 10);
    set16(l.b + 8, value_field);
    set16(l.b + 10, desc);
    // A blank module makes the look-up take KXTS from the field.
    std::memset(l.b + 12, ' ', 4);
    l.b[17] = 1;
    l.b[18] = static_cast<std::uint8_t>(key_file);
    t_.install();
    return &t_.el[0];
  }
  // Keys are queued first, since look_select returns only when the list ends. Leftover keys mean
  // that it ended earlier than the case expects.
  int select(FormElement* f, const std::string& keys, char* value) {
    con_.type(keys);
    const int rc = look_select(f, value, 1);
    EXPECT_EQ(con_.keys_left(), 0u) << "keys left over";
    return rc;
  }
  TempDir dir_;
  FakeConsole con_;
  LookFile file_;
  Table t_;
};

struct PageCase {
  const char* what;
  std::string keys;
  const char* value;
  std::int32_t record;
};

TEST_F(LookTest, PagingOverTwentyKeysPrefixEnterAndEscape) {
  file_.create(dir_.path() + "KXTS0101.DAT", 20);
  FormElement* f = make_field(6, 1, 2);
  // Mode 0 only checks the look-up, so no value buffer is needed.
  ASSERT_EQ(look_select(f, nullptr, 0), 0);
  const std::string down = std::string(kDown);
  const std::string up = std::string(kUp);
  std::string seven_down;
  for (int i = 0; i < 7; ++i) seven_down += down;
  // Twenty keys make pages of 7, 7 and 6. Fourteen Downs reach K15; six more leave the short third
  // page and wrap to K01.
  const PageCase cases[] = {
      {"first entry", "\r", "K01", 1},
      {"next page", seven_down + "\r", "K08", 8},
      {"third page", seven_down + seven_down + "\r", "K15", 15},
      {"past the end wraps", seven_down + seven_down + seven_down.substr(0, 6 * down.size()) + "\r",
       "K01", 1},
      {"up from the first page: the last", up + "\r", "K20", 20},
      {"up from page two", seven_down + up + "\r", "K07", 7},
      {"prefix", "K1\r", "K10", 10},
      {"prefix, then down", "K1" + down + "\r", "K11", 11},
      {"prefix matching nothing", "Z\r", "K01", 1},
      {"prefix and delete", "K2" + std::string(kBackspace) + "\r", "K01", 1},
  };
  for (const PageCase& c : cases) {
    char value[16] = "";
    // Set to a number no record has, so a result left from the previous case cannot pass.
    look_selected_record = -1;
    EXPECT_EQ(select(f, c.keys, value), 0) << c.what;
    // The value comes back at the full field width of six: three characters and three spaces.
    EXPECT_STREQ(value, (std::string(c.value) + "   ").c_str()) << c.what;
    EXPECT_EQ(look_selected_record, c.record) << c.what;
    EXPECT_EQ(window_depth, 0) << c.what;
  }
  char value[16] = "K05";
  EXPECT_EQ(select(f, "\r", value), 0);  // starts at the field's text
  EXPECT_STREQ(value, "K05   ");
  std::strcpy(value, "K05");
  EXPECT_EQ(select(f, std::string(kEscape), value), RC_BACK);
  EXPECT_STREQ(value, "K05");
  EXPECT_EQ(select(f, "\t", value), RC_BACK);
  // The record buffer is given back as it was.
  std::memset(file_.buffer.data(), 'q', LookFile::kRecLen);
  EXPECT_EQ(select(f, "\r", value), 0);
  // look_finish must have copied the saved bytes back over whatever the list read.
  EXPECT_EQ(file_.buffer[0], 'q');
}

TEST_F(LookTest, ByRecordNumberTakesDigitsOnly) {
  file_.create(dir_.path() + "KXTS0101.DAT", 12);
  // Value field 0 and key file 0 select browsing by record number.
  FormElement* f = make_field(4, 0, 0);
  char value[16] = "";
  EXPECT_EQ(select(f, "x9\r", value), 0);  // the letter is passed over
  EXPECT_STREQ(value, "9   ");
  EXPECT_EQ(look_selected_record, 9);
  std::string down;
  for (int i = 0; i < 7; ++i) down += kDown;
  value[0] = 0;
  EXPECT_EQ(select(f, down + "\r", value), 0);
  EXPECT_STREQ(value, "8   ");
  value[0] = 0;
  // Up on the first page wraps to records 6 to 12 and lands on the last line, 12.
  EXPECT_EQ(select(f, std::string(kUp) + "\r", value), 0);  // the last page
  EXPECT_STREQ(value, "12  ");
}

TEST_F(LookTest, EmptyFileClosedFileAndMissingLookUp) {
  file_.create(dir_.path() + "KXTS0101.DAT", 0);
  FormElement* f = make_field(6, 1, 2);
  char value[16] = "";
  EXPECT_EQ(select(f, " ", value), RC_BACK);  // "No Data To Display", one key
  EXPECT_NE(con_.output().find("No Data To Display"), std::string::npos);
  // With the slots released the data file is no longer found: mode 0 stays silent, mode 1 reports
  // message 12. Neither reads a key.
  file_.close();
  EXPECT_EQ(look_select(f, value, 0), RC_BACK);
  EXPECT_EQ(select(f, "", value), RC_BACK);
  EXPECT_NE(con_.output().find("152/12"), std::string::npos);
  t_.el[1].b[FE_KIND] = FK_VALID;  // no look-up element any more
  EXPECT_EQ(look_select(f, value, 0), RC_BACK);
}

TEST_F(LookTest, AWideWindowIsCutOnBothSides) {
  file_.create(dir_.path() + "KXTS0101.DAT", 3);
  FormElement* f = make_field(70, 1, 2);
  char value[80] = "";
  con_.type("");
  // With no key to read, the list stops inside; the window is open then.
  EXPECT_THROW((void)look_select(f, value, 1), std::runtime_error);
  ASSERT_EQ(window_depth, 1);
  // Field width 70 and description 20 ask for 94 columns; the left edge 40 - 47 is raised to 0 and
  // the width cut to 79.
  EXPECT_EQ(window_table[1].left, 0);
  EXPECT_EQ(window_table[1].left + window_table[1].last_col, 79);
}

TEST_F(LookTest, LookUpValidations) {
  file_.create(dir_.path() + "KXTS0101.DAT", 20);
  FormElement* f = make_field(6, 1, 2);
  // The expected texts are padded to six, the width of this field.
  form_entry_position = f;
  FormElement v{};
  std::memcpy(v.b + FE_VMODULE, "KXTS", 4);
  // The table pins these results: kind 1 completes "K1" to the first matching key, kind 2 refuses
  // record 0 while kind D accepts it, and both refuse numbers past the 20 records. Refused text
  // stays as typed.
  struct Case {
    char kind;
    int file;
    const char* text;
    int result;
    const char* after;
  } cases[] = {
      {'1', 2, "K1", 0, "K10   "}, {'V', 2, "K07", 0, "K07   "}, {'1', 2, "X", -1, "X"},
      {'1', 2, "  ", -1, "  "},    {'2', 1, "0", -1, "0"},       {'D', 1, "0", 0, "0"},
      {'2', 1, "20", 0, "20"},     {'2', 1, "21", -1, "21"},     {'D', 1, "99", -1, "99"},
      {'1', 9, "X", 0, "X"},  // no such file open: valid
  };
  for (const Case& c : cases) {
    v.b[FE_VKIND] = static_cast<std::uint8_t>(c.kind);
    v.b[FE_VFILE] = static_cast<std::uint8_t>(c.file);
    // A fresh, roomy copy for each case, because the check may lengthen the text: "K1" becomes
    // "K10   ".
    char text[256];
    std::strcpy(text, c.text);
    EXPECT_EQ(form_check_lookup_file(&v, text), c.result) << c.kind << " " << c.text;
    EXPECT_STREQ(text, c.after) << c.kind << " " << c.text;
  }
}

}  // namespace
