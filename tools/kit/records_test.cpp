// Tests of the dictionary's opens, the record operations, the path table and
// the work files on data sets that the kit writes (tools/kit/testdata).
// Stations are processes: a ChildStation opens the files itself, so that its
// locks belong to another open file, as another terminal's would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/path.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "lib/wk.h"
#include "platform/os_calls.h"
#include "platform/os_env.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::int32_t be32(const Bytes& b, std::size_t off) {
  return static_cast<std::int32_t>((std::uint32_t(b[off]) << 24) |
                                   (std::uint32_t(b[off + 1]) << 16) |
                                   (std::uint32_t(b[off + 2]) << 8) | b[off + 3]);
}

// A data set written by the kit from one of the test sources.
class DataSet : public ::testing::Test {
 protected:
  TempDir tmp;
  std::string user;

  void write(const char* sources) {
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, tmp.path(),
                          std::string(KX_SOURCE_DIR) + "/tools/kit/testdata/" + sources, true),
              0);
    ASSERT_EQ(kit_run(ctx, false), 0);
    user = ctx.user;
  }
  void TearDown() override {
    lock_release_all();
    rec_close_all();
  }
  int check_faults(const char* sources) {
    KitContext ctx;
    if (kit_prepare(ctx, tmp.path(), std::string(KX_SOURCE_DIR) + "/tools/kit/testdata/" + sources,
                    false) != 0)
      return -1;
    if (kit_run(ctx, true) != 0) return -1;
    return ctx.faults;
  }
  RecordFileHeader header(int slot) {
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, slot), 0);
    return h;
  }
};

// ---- dd_open_files ----

class Opens : public DataSet {
 protected:
  void SetUp() override { write("orders"); }
};

TEST_F(Opens, AMasterOpensWithItsKeyAreasAtTheirBases) {
  int s = -1;
  FileListEntry list[] = {{8, DD_SHARED, &s}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXTS", "01", list), 0);
  ASSERT_GE(s, 0);
  const FileSlot& m = file_slots[s];
  EXPECT_EQ(m.type, 'M');
  EXPECT_EQ(m.rec_len, 40);
  EXPECT_EQ(m.use_count, 1);
  // Areas of 300, 350 and 400 nodes of 128, 96 and 64 bytes after 400 records of 40.
  const std::int32_t bases[] = {403 * 40, 403 * 40 + 303 * 128, 403 * 40 + 303 * 128 + 353 * 96};
  for (int i = 0; i < 3; ++i) {
    const int k = m.key_slot[i];
    ASSERT_GE(k, 0);
    EXPECT_EQ(file_slots[k].type, 'K');
    EXPECT_EQ(file_slots[k].handle, REC_HANDLE_AREA);
    EXPECT_EQ(file_slots[k].use_count, s);
    EXPECT_EQ(file_slots[k].area_base, bases[i]) << i;
    EXPECT_EQ(file_slots[k].file_no, 9 + i);
  }
  EXPECT_EQ(m.key_slot[3], -1);
  // The area base leads to each area's own header.
  std::uint8_t ih[32];
  ASSERT_EQ(rec_read(ih, 0, 32, m.key_slot[2]), 0);
  EXPECT_EQ(be32(Bytes(ih, ih + 32), 8), 400);  // its capacity
}

TEST_F(Opens, TrackedOpensSaveKeyFieldsAndLookUpOpensDoNot) {
  int s = -1;
  FileListEntry list[] = {{8, DD_SHARED, &s}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXTS", "01", list), 0);
  struct Want {
    int field;
    char flag;
    bool saved;
  };
  for (const Want& w :
       {Want{1, 'P', true}, Want{2, 'N', true}, Want{3, 'N', true}, Want{4, 'X', false}}) {
    FieldEntry* f = dd_find_field(2, w.field, s);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->flag, w.flag) << w.field;
    EXPECT_EQ(f->saved != nullptr, w.saved) << w.field;
  }
  // Fields follow each other from the buffer's start; group 1 views the same bytes.
  EXPECT_EQ(dd_find_field(2, 1, s)->value, dd_find_field(1, 1, s)->value);
  EXPECT_EQ(dd_find_field(2, 4, s)->value - dd_find_field(2, 1, s)->value, 8 + 2 + 4);
  rec_close_all();
  int l = -1;
  FileListEntry lookup[] = {{8, DD_LOOKUP, &l}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXTS", "01", lookup), 0);
  for (FieldEntry* f = file_slots[l].fields; f->number != -1; ++f) {
    EXPECT_EQ(f->saved, nullptr) << f->number;
    EXPECT_EQ(f->flag, 'X') << f->number;
  }
  EXPECT_EQ(file_slots[l].list_mode, 1);
}

TEST_F(Opens, OpeningAgainSharesTheSlotsAndCountsUses) {
  int a = -1, b = -1, k = -1;
  FileListEntry list[] = {{8, DD_SHARED, &a}, {0, 0, nullptr}};
  FileListEntry again[] = {{8, DD_SHARED, &b}, {10, DD_SHARED, &k}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXTS", "01", list), 0);
  ASSERT_EQ(dd_open_files("KXTS", "01", again), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(file_slots[k].type, 'K');
  EXPECT_EQ(file_slots[k].use_count, a);
  EXPECT_EQ(file_slots[a].use_count, 3);
  (void)rec_close(b);
  (void)rec_close(k);
  EXPECT_GE(file_slots[a].handle, 0);  // one use is left
  (void)rec_close(a);
  EXPECT_EQ(file_slots[a].handle, REC_HANDLE_FREE);
}

TEST_F(Opens, AKeyFileInTheListOpensItsMaster) {
  int k = -1;
  FileListEntry list[] = {{11, DD_SHARED, &k}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXTS", "01", list), 0);
  ASSERT_GE(k, 0);
  EXPECT_EQ(file_slots[k].type, 'K');
  const int m = file_slots[k].use_count;
  EXPECT_EQ(file_slots[m].file_no, 8);
  EXPECT_EQ(file_slots[m].key_slot[2], k);
}

TEST_F(Opens, NegativeAnswersAreReturnedWhenTheListAsksForThem) {
  int s = -1;
  FileListEntry missing[] = {{-42, DD_SHARED, &s}, {0, 0, nullptr}};
  EXPECT_EQ(dd_open_files("KXTS", "01", missing), -1);
  EXPECT_EQ(missing[0].file_no, 42);  // made positive in place
  EXPECT_EQ(s, -1);
  FileListEntry no_dict[] = {{-8, DD_SHARED, &s}, {0, 0, nullptr}};
  EXPECT_EQ(dd_open_files("KXZZ", "01", no_dict), RC_NOT_FOUND);
  // A code that names no company opens nothing, even where the name it would
  // make leads to a dictionary (in a folder "KXTS.").
  char dict[256];
  dd_dict_path("KXTS", "01", dict);
  std::filesystem::create_directory(user + "KXTS.");
  std::filesystem::copy_file(dict, user + "KXTS./FR.DAT");
  FileListEntry bad[] = {{-8, DD_SHARED, &s}, {0, 0, nullptr}};
  EXPECT_EQ(dd_open_files("KXTS", "./", bad), RC_NO_COMPANY);
  EXPECT_EQ(s, -1);
  // A data file that is not there: -1, and no slot stays taken.
  std::filesystem::remove(user + "KXTS0108.DAT");
  FileListEntry gone[] = {{-8, DD_SHARED, &s}, {0, 0, nullptr}};
  EXPECT_EQ(dd_open_files("KXTS", "01", gone), -1);
  for (int i = 0; i < REC_SLOT_COUNT; ++i) EXPECT_EQ(file_slots[i].handle, REC_HANDLE_FREE) << i;
}

TEST_F(Opens, DictionaryDataThatWouldOverrunItsTablesIsRefused) {
  const std::string dict = user + "KXTS01FR.DAT";
  const Bytes good = read_file(dict);
  // Find file 8's description and its data-field record.
  std::size_t desc = 0, fields = 0;
  for (std::size_t r = 148; r + 148 <= good.size(); r += 148) {
    if (good[r] == 8 && good[r + 1] == 0) desc = r;
    if (good[r] == 8 && good[r + 1] == 2) fields = r;
  }
  ASSERT_NE(desc, 0u);
  ASSERT_NE(fields, 0u);
  struct Damage {
    const char* what;
    std::size_t at;
    Bytes bytes;
  };
  const Damage cases[] = {
      {"fewer fields than definitions", desc + 20, {0, 2}},
      {"a record length the fields overrun", desc + 2, {0, 10}},
      {"a save area the key fields overrun", desc + 24, {0, 4}},
      {"a number field of the wrong width", fields + 4 + 6 + 4, {1}},
  };
  for (const Damage& d : cases) {
    Bytes b = good;
    std::copy(d.bytes.begin(), d.bytes.end(), b.begin() + static_cast<long>(d.at));
    write_file(dict, b);
    int s = -1;
    FileListEntry list[] = {{-8, DD_SHARED, &s}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files("KXTS", "01", list), -1) << d.what;
    EXPECT_EQ(s, -1) << d.what;
  }
}

// Key areas that the index routines could not walk safely are refused at the
// open (32, which the open reports with the key file's name): a key
// definition whose parts do not sum to the area's key length (stale bytes in
// place of the record number), or name no data field; a header key length
// that no longer fits two keys in a node; a last area whose capacity claims
// nodes past the end of the file. Damage to the dictionary (file 11's key
// parts) and to the data file (the third area's header, after 400 records of
// 40, 303 nodes of 128 and 353 of 96).
TEST_F(Opens, KeyAreasThatDisagreeWithTheirDefinitionOrTheirFileAreRefused) {
  const std::string dict = user + "KXTS01FR.DAT";
  const std::string data = user + "KXTS0108.DAT";
  const Bytes good_dict = read_file(dict);
  const Bytes good_data = read_file(data);
  std::size_t parts = 0;
  for (std::size_t r = 148; r + 148 <= good_dict.size(); r += 148)
    if (good_dict[r] == 11 && good_dict[r + 1] == 1) parts = r;
  ASSERT_NE(parts, 0u);
  const std::size_t area = 403 * 40 + 303 * 128 + 353 * 96;
  ASSERT_EQ(be32(good_data, area + 8), 400);
  struct Damage {
    const char* what;
    bool in_dict;
    std::size_t at;
    Bytes bytes;
  };
  const Damage cases[] = {
      {"a part longer than the header's key", true, parts + 4, {0, 4}},
      {"a part that is no data field", true, parts + 4, {0, 99}},
      {"a header key length the parts do not make", false, area + 22, {0, 12}},
      {"a key length beyond the node", false, area + 22, {0, 60}},
      {"a capacity past the end of the file", false, area + 8, {0x41, 0x41, 0x41, 0x41}},
      {"a capacity one node past the end", false, area + 8, {0, 0, 1, 0x93}},
  };
  for (const Damage& d : cases) {
    Bytes b = d.in_dict ? good_dict : good_data;
    std::copy(d.bytes.begin(), d.bytes.end(), b.begin() + static_cast<long>(d.at));
    write_file(d.in_dict ? dict : data, b);
    int s = -1;
    FileListEntry list[] = {{-8, DD_SHARED, &s}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files("KXTS", "01", list), -1) << d.what;
    EXPECT_EQ(s, -1) << d.what;
    for (int i = 0; i < REC_SLOT_COUNT; ++i)
      EXPECT_EQ(file_slots[i].handle, REC_HANDLE_FREE) << d.what << " slot " << i;
    write_file(dict, good_dict);
    write_file(data, good_data);
  }
  // The undamaged file opens, and the last capacity that fits does too.
  Bytes b = good_data;
  const std::int64_t nodes = (static_cast<std::int64_t>(b.size()) - area) / 64 - 1;
  b[area + 8] = 0;
  b[area + 9] = 0;
  b[area + 10] = static_cast<std::uint8_t>(nodes >> 8);
  b[area + 11] = static_cast<std::uint8_t>(nodes);
  write_file(data, b);
  int s = -1;
  FileListEntry list[] = {{-8, DD_SHARED, &s}, {0, 0, nullptr}};
  EXPECT_EQ(dd_open_files("KXTS", "01", list), 0);
}

// A key is built into room for one node of its area: a key that would be
// longer is refused before a byte is written.
TEST_F(Opens, AKeyLongerThanItsNodeIsNotBuilt) {
  int s = -1;
  FileListEntry list[] = {{8, DD_SHARED, &s}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXTS", "01", list), 0);
  const int area = file_slots[s].key_slot[0];  // code (T 8) and the number: 12 bytes
  msg_shown = 1;
  for (const int node : {11, 12}) {
    file_slots[area].rec_len = node;
    Bytes room(node + 8, 0xEE);
    int len = 0;
    const int rc = idx_build_key(room.data(), 1, s, area, &len);
    EXPECT_EQ(rc, node < 12 ? RC_NO_FIELD : 0) << node;
    for (int i = node; i < node + 8; ++i) EXPECT_EQ(room[i], 0xEE) << node << " byte " << i;
  }
  file_slots[area].rec_len = 128;
  msg_shown = 0;
}

// A file without key areas has its capacity only in its header: above it
// (records 6 and 7 are the kit's slack) every operation answers 34 and the
// file stays as it was; the last record is still one.
TEST(OpenLayout, AFileWithoutKeysRefusesRecordsAboveItsHeadersCapacity) {
  TempDir src, data;
  std::filesystem::create_directories(src.path() + "dict");
  std::ofstream(src.path() + "demo.toml") << "[[company]]\nmodule = \"KXTS\"\ncode = \"01\"\n";
  std::ofstream(src.path() + "dict/KXTS.toml")
      << "module = \"KXTS\"\n[[file]]\nnumber = 1\ncapacity = 5\nrecord_length = 20\n"
         "fields = [{no = 1, type = \"T\", len = 4}]\n";
  KitContext ctx;
  ASSERT_EQ(kit_prepare(ctx, data.path(), src.path(), true), 0);
  ASSERT_EQ(kit_run(ctx, false), 0);
  int s = -1;
  FileListEntry list[] = {{1, DD_SHARED, &s}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXTS", "01", list), 0);
  const std::string path = ctx.user + "KXTS0101.DAT";
  const Bytes before = read_file(path);
  msg_shown = 1;
  for (const std::int32_t recno : {6, 7, 100}) {
    for (const char op : {'G', 'g', 'P', 'p', 'D'}) {
      ASSERT_EQ(dd_put_field(2, 1, "ABCD", s), 0);
      std::int32_t n = recno;
      EXPECT_EQ(rec_op(2, &n, s, op), RC_RANGE) << op << " " << recno;
    }
  }
  EXPECT_EQ(read_file(path), before);
  std::int32_t last = 5;
  EXPECT_EQ(rec_op(2, &last, s, 'P'), 0);
  EXPECT_EQ(rec_op(2, &last, s, 'G'), 0);
  msg_shown = 0;
  rec_close_all();
}

// A master whose record is shorter than the 16-byte file header would lay
// record 1 over the header: its description is refused.
TEST(OpenLayout, AMasterShorterThanTheFileHeaderIsRefused) {
  TempDir src, data;
  std::filesystem::create_directories(src.path() + "dict");
  std::ofstream(src.path() + "demo.toml") << "[[company]]\nmodule = \"KXTS\"\ncode = \"01\"\n";
  std::ofstream(src.path() + "dict/KXTS.toml")
      << "module = \"KXTS\"\n[[file]]\nnumber = 1\ncapacity = 5\n"
         "fields = [{no = 1, type = \"T\", len = 4}]\n";
  KitContext ctx;
  ASSERT_EQ(kit_prepare(ctx, data.path(), src.path(), true), 0);
  ASSERT_EQ(kit_run(ctx, false), 0);
  const std::string dict = ctx.user + "KXTS01FR.DAT";
  const Bytes good = read_file(dict);
  std::size_t desc = 0;
  for (std::size_t r = 148; r + 148 <= good.size(); r += 148)
    if (good[r] == 1 && good[r + 1] == 0) desc = r;
  ASSERT_NE(desc, 0u);
  for (const int len : {15, 8, 4, 16}) {
    Bytes b = good;
    b[desc + 2] = 0;
    b[desc + 3] = static_cast<std::uint8_t>(len);
    write_file(dict, b);
    int s = -1;
    FileListEntry list[] = {{-1, DD_SHARED, &s}, {0, 0, nullptr}};
    msg_shown = 1;
    EXPECT_EQ(dd_open_files("KXTS", "01", list), len < 16 ? -1 : 0) << len;
    msg_shown = 0;
    rec_close_all();
  }
}

TEST(OpenLimits, MoreThan26DescriptorsInOneCallAreRefused) {
  // Four masters of seven keys each: 32 descriptors.
  TempDir src, data;
  std::filesystem::create_directories(src.path() + "dict");
  std::ofstream(src.path() + "demo.toml") << "[[company]]\nmodule = \"KXTS\"\ncode = \"01\"\n";
  std::ofstream dict(src.path() + "dict/KXTS.toml");
  dict << "module = \"KXTS\"\n";
  for (int m = 0; m < 4; ++m) {
    const int base = 1 + m * 8;
    dict << "[[file]]\nnumber = " << base << "\ncapacity = 5\nkeys = [";
    for (int k = 1; k <= 7; ++k) dict << (k > 1 ? ", " : "") << base + k;
    dict << "]\nfields = [{no = 1, type = \"T\", len = 4}]\n";
    for (int k = 1; k <= 7; ++k)
      dict << "[[file]]\nnumber = " << base + k << "\ntype = \"K\"\nmaster = " << base
           << "\nnode_size = 64\ncapacity = 4\nparts = [1]\n";
  }
  dict.close();
  KitContext ctx;
  ASSERT_EQ(kit_prepare(ctx, data.path(), src.path(), true), 0);
  ASSERT_EQ(kit_run(ctx, false), 0);
  int a = -1, b = -1, c = -1, d = -1;
  FileListEntry three[] = {
      {-1, DD_SHARED, &a}, {9, DD_SHARED, &b}, {17, DD_SHARED, &c}, {0, 0, nullptr}};
  EXPECT_EQ(dd_open_files("KXTS", "01", three), 0);  // 24 descriptors fit
  rec_close_all();
  FileListEntry four[] = {{-1, DD_SHARED, &a},
                          {9, DD_SHARED, &b},
                          {17, DD_SHARED, &c},
                          {25, DD_SHARED, &d},
                          {0, 0, nullptr}};
  EXPECT_EQ(dd_open_files("KXTS", "01", four), -1);
  for (int i = 0; i < REC_SLOT_COUNT; ++i) EXPECT_EQ(file_slots[i].handle, REC_HANDLE_FREE) << i;
  rec_close_all();
}

// ---- rec_op ----

// File 8 of the orders set: code (T 8, primary key 9), station (I, key 10
// with the counter), counter (L, key 11), text (T 20).
class Records : public DataSet {
 protected:
  int slot = -1;
  void SetUp() override {
    write("orders");
    open();
  }
  void open() {
    FileListEntry list[] = {{8, DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files("KXTS", "01", list), 0);
  }
  void fill(const char* code, std::int16_t station, std::int32_t counter, const char* text) {
    ASSERT_EQ(dd_clear_group(2, slot), 0);
    ASSERT_EQ(dd_put_field(2, 1, code, slot), 0);
    ASSERT_EQ(dd_put_field(2, 2, &station, slot), 0);
    ASSERT_EQ(dd_put_field(2, 3, &counter, slot), 0);
    ASSERT_EQ(dd_put_field(2, 4, text, slot), 0);
  }
  std::int32_t add(const char* code, std::int16_t station = 1, std::int32_t counter = 1) {
    fill(code, station, counter, "TEXT");
    std::int32_t n = 0;
    EXPECT_EQ(rec_op(2, &n, slot, 'A'), 0) << code;
    return n;
  }
  int area(int i) { return file_slots[slot].key_slot[i]; }
  // The record number that key area i finds for a key built from the buffer.
  std::int32_t find(int i, std::int32_t recno) {
    std::uint8_t key[64] = {};
    int len = 0;
    EXPECT_EQ(idx_build_key(key, recno, slot, area(i), &len), 0);
    return idx_search(key, len, 0, area(i));
  }
  Bytes area_bytes(int i) {
    const Bytes all = read_file(user + "KXTS0108.DAT");
    const FileSlot& k = file_slots[area(i)];
    const std::size_t end = i + 1 < 3 ? file_slots[area(i + 1)].area_base : all.size();
    return Bytes(all.begin() + k.area_base, all.begin() + static_cast<long>(end));
  }
  bool free_on_disk(std::int32_t recno) { return rec_is_free(recno, slot) == 0; }
};

TEST_F(Records, AddPutsTheRecordItsKeysAndTheCounts) {
  const std::int32_t n = add("A0000001", 3, 77);
  EXPECT_EQ(n, 1);
  const RecordFileHeader h = header(slot);
  EXPECT_EQ(h.in_use, 1);
  EXPECT_EQ(h.highest, 1);
  EXPECT_EQ(h.next_free, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(find(i, n), n) << i;
  // The record's bytes, as laid out by the dictionary.
  const Bytes all = read_file(user + "KXTS0108.DAT");
  const Bytes want = {'A', '0', '0', '0', '0', '0', '0', '1', 0,
                      3,   0,   0,   0,   77,  'T', 'E', 'X', 'T'};
  EXPECT_EQ(Bytes(all.begin() + 40, all.begin() + 58), want);
  EXPECT_EQ(check_faults("orders"), 0);
}

TEST_F(Records, GetReadsTheRecordAndRefreshesSavedCopies) {
  const std::int32_t n = add("A0000001", 3, 77);
  ASSERT_EQ(dd_clear_group(2, slot), 0);
  std::int32_t r = n;
  ASSERT_EQ(rec_op(2, &r, slot, 'G'), 0);
  char code[9];
  ASSERT_EQ(dd_get_field(2, 1, code, slot), 0);
  EXPECT_STREQ(code, "A0000001");
  const std::int16_t other = 9;
  ASSERT_EQ(dd_put_field(2, 2, &other, slot), 0);
  EXPECT_EQ(dd_find_field(2, 2, slot)->flag, 'Y');
  ASSERT_EQ(rec_op(2, &r, slot, 'g'), 0);
  EXPECT_EQ(dd_find_field(2, 2, slot)->flag, 'N');
  // Record numbers below 1 are refused for data records; group 1 is record 0.
  std::int32_t zero = 0;
  EXPECT_EQ(rec_op(2, &zero, slot, 'G'), RC_RANGE);
  EXPECT_EQ(rec_op(2, &zero, slot, 'D'), RC_RANGE);
  EXPECT_EQ(rec_op(1, &zero, slot, 'G'), 0);
  std::int32_t cap = 0;
  ASSERT_EQ(dd_get_field(1, 3, &cap, slot), 0);
  EXPECT_EQ(cap, 400);
}

TEST_F(Records, AddAtCapacityGives31AndLeavesTheHeaderUnlocked) {
  const std::string path = user + "KXTS0108.DAT";
  // Pretend the file is full: in use = capacity.
  Bytes b = read_file(path);
  b[4] = 0, b[5] = 0, b[6] = 400 >> 8, b[7] = 400 & 0xFF;
  write_file(path, b);
  fill("A0000001", 1, 1, "X");
  std::int32_t n = 0;
  EXPECT_EQ(rec_op(2, &n, slot, 'A'), RC_FULL);
  ChildStation other([&](ChildStation&) {
    int s = -1;
    if (rec_open(path.c_str(), 0, &s) != 0) return 1;
    file_slots[s].rec_len = 40;
    return lock_acquire_record(0, s) == 0 ? 0 : 2;
  });
  EXPECT_EQ(other.join(), 0);
}

TEST_F(Records, TheFreeScanWrapsAndPassesOverAHeldRecord) {
  for (const char* c : {"A1", "A2", "A3", "A4"}) add(c);
  std::int32_t r = 1;
  ASSERT_EQ(rec_op(2, &r, slot, 'D'), 0);
  r = 2;
  ASSERT_EQ(rec_op(2, &r, slot, 'D'), 0);
  EXPECT_EQ(header(slot).next_free, 1);
  // Start the next scan at record 3 of a file of 4: it must go round to 1,
  // held by another station, and take 2.
  RecordFileHeader h = header(slot);
  h.next_free = 3;
  h.capacity = 4;
  ASSERT_EQ(lock_acquire_record(0, slot), 0);
  ASSERT_EQ(rec_write_header(&h, slot), 0);
  const std::string path = user + "KXTS0108.DAT";
  ChildStation other([&](ChildStation& me) {
    int s = -1;
    if (rec_open(path.c_str(), 0, &s) != 0) return 1;
    file_slots[s].rec_len = 40;
    if (lock_acquire_record(1, s) != 0) return 2;
    me.signal();
    me.await();
    return 0;
  });
  ASSERT_EQ(other.await(), '.');
  std::int32_t n = add("A5");
  EXPECT_EQ(n, 2);
  other.signal();
  EXPECT_EQ(other.join(), 0);
  EXPECT_TRUE(free_on_disk(1));
  EXPECT_EQ(add("A6"), 1);
  fill("A7", 1, 1, "X");
  std::int32_t full = 0;
  EXPECT_EQ(rec_op(2, &full, slot, 'A'), RC_FULL);
  h = header(slot);
  EXPECT_EQ(h.in_use, 4);
  h.capacity = 400;
  ASSERT_EQ(lock_acquire_record(0, slot), 0);
  ASSERT_EQ(rec_write_header(&h, slot), 0);
  EXPECT_EQ(check_faults("orders"), 0);
}

// A hold covers neighbouring areas whose extents are known, and nothing else.
TEST_F(Records, AHoldTakesOnlyNeighbouringAreasWithKnownExtents) {
  const int all[] = {area(0), area(1), area(2)};
  add("A0000001");  // the areas' extents are known from here on
  const int gap[] = {area(0), area(2)};
  EXPECT_FALSE(idx_hold(gap, 2));  // area 1 lies between them
  const int mixed[] = {area(2), area(0), area(1)};
  ASSERT_TRUE(idx_hold(mixed, 3));
  EXPECT_FALSE(idx_hold(all, 3));  // holds do not nest
  EXPECT_EQ(find(1, 1), 1);        // a search inside the hold
  idx_release_hold();
  const std::string path = user + "KXTS0108.DAT";
  ChildStation other([&](ChildStation&) {
    int s = -1;
    if (rec_open(path.c_str(), 0, &s) != 0) return 1;
    for (int i = 0; i < 3; ++i) {
      const FileSlot& a = file_slots[all[i]];
      if (lock_acquire_region(s, a.area_base, a.rec_len) != 0) return 2 + i;
    }
    return 0;
  });
  EXPECT_EQ(other.join(), 0);  // released whole
}

// Above the highest record in use the scan locks a record before it reads its
// mark: a record there that another station holds, or one that is in use
// although the header says otherwise, is passed over and left as it was.
TEST_F(Records, AboveTheHighestTheScanPassesOverHeldAndUsedRecords) {
  const std::string path = user + "KXTS0108.DAT";
  for (const char* what : {"held", "in use"}) {
    const std::int32_t top = add("B0000001");
    ASSERT_EQ(header(slot).highest, top);
    const std::int32_t next = top + 1;
    const Bytes before = read_file(path);
    if (std::string(what) == "in use") {
      Bytes b = before;
      std::memcpy(b.data() + next * 40, "Z0000001", 8);
      write_file(path, b);
    }
    ChildStation other([&](ChildStation& me) {
      int s = -1;
      if (rec_open(path.c_str(), 0, &s) != 0) return 1;
      file_slots[s].rec_len = 40;
      if (std::string(what) == "held" && lock_acquire_record(next, s) != 0) return 2;
      me.signal();
      me.await();
      return 0;
    });
    ASSERT_EQ(other.await(), '.');
    EXPECT_EQ(add("B0000002"), next + 1) << what;
    other.signal();
    EXPECT_EQ(other.join(), 0);
    const Bytes after = read_file(path);
    const Bytes at_next(after.begin() + next * 40, after.begin() + next * 40 + 8);
    if (std::string(what) == "held") {
      EXPECT_EQ(at_next, Bytes(8, 0xFF)) << what;
    } else {
      EXPECT_EQ(at_next, (Bytes{'Z', '0', '0', '0', '0', '0', '0', '1'})) << what;
      Bytes b = after;  // give the record back to the free list for the check
      std::memset(b.data() + next * 40, 0xFF, 8);
      write_file(path, b);
    }
    EXPECT_EQ(header(slot).highest, next + 1) << what;
    std::int32_t r = next + 1;
    ASSERT_EQ(rec_op(2, &r, slot, 'D'), 0);
    r = top;
    ASSERT_EQ(rec_op(2, &r, slot, 'D'), 0);
  }
  EXPECT_EQ(check_faults("orders"), 0);
}

TEST_F(Records, DeletingTheHighestLowersTheHighestAndTheHint) {
  for (const char* c : {"A0000001", "A0000002", "A0000003", "A0000004"}) add(c);
  EXPECT_EQ(header(slot).next_free, 5);
  std::int32_t r = 4;
  ASSERT_EQ(rec_op(2, &r, slot, 'D'), 0);
  RecordFileHeader h = header(slot);
  EXPECT_EQ(h.highest, 3);
  EXPECT_EQ(h.next_free, 4);
  EXPECT_EQ(h.in_use, 3);
  r = 2;
  ASSERT_EQ(rec_op(2, &r, slot, 'D'), 0);
  r = 3;
  ASSERT_EQ(rec_op(2, &r, slot, 'D'), 0);
  h = header(slot);
  EXPECT_EQ(h.highest, 1);  // down past the free record 2
  EXPECT_EQ(h.next_free, 2);
  EXPECT_EQ(h.in_use, 1);
  // The record keeps its bytes after the mark; its keys are gone.
  const Bytes all = read_file(user + "KXTS0108.DAT");
  EXPECT_EQ(Bytes(all.begin() + 3 * 40, all.begin() + 3 * 40 + 8),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, '0', '3'}));
  // Deleting a free record answers 0 and changes nothing.
  r = 3;
  EXPECT_EQ(rec_op(2, &r, slot, 'D'), 0);
  EXPECT_EQ(header(slot).in_use, 1);
  EXPECT_EQ(check_faults("orders"), 0);
}

// Above the capacity (400) lie the key areas: record 403 is the first area's
// header. Every operation on such a number and the record lock answer 34 and
// touch nothing: the file's bytes stay, the buffer is not filled from the
// areas, and no lock is left for another station's index calls to meet.
TEST_F(Records, RecordNumbersAboveTheCapacityAreRefused) {
  add("A0000001");
  msg_shown = 1;
  const std::string path = user + "KXTS0108.DAT";
  const Bytes before = read_file(path);
  for (const std::int32_t recno : {401, 402, 403, 404, 1000, INT32_MAX}) {
    for (const char op : {'G', 'g', 'P', 'p', 'D'}) {
      fill("Z0000009", 7, 7, "BUFFER");
      const Bytes buffer(file_slots[slot].fields[0].value, file_slots[slot].fields[0].value + 40);
      std::int32_t n = recno;
      EXPECT_EQ(rec_op(2, &n, slot, op), RC_RANGE) << op << " " << recno;
      EXPECT_EQ(Bytes(file_slots[slot].fields[0].value, file_slots[slot].fields[0].value + 40),
                buffer)
          << op << " " << recno;
    }
    EXPECT_EQ(lock_acquire_record(recno, slot), RC_RANGE) << recno;
  }
  EXPECT_EQ(lock_acquire_record(400, slot), 0);  // the last record is still a record
  lock_release_record(400, slot);
  EXPECT_EQ(read_file(path), before);
  ChildStation other([&](ChildStation&) {
    int s = -1;
    if (rec_open(path.c_str(), 0, &s) != 0) return 1;
    for (int i = 0; i < 3; ++i) {
      const FileSlot& a = file_slots[area(i)];
      if (lock_acquire_region(s, a.area_base, a.rec_len * 8) != 0) return 2 + i;
    }
    return 0;
  });
  EXPECT_EQ(other.join(), 0);
  EXPECT_EQ(check_faults("orders"), 0);
}

TEST_F(Records, APutReindexesOnlyTheKeysWhoseFieldsChanged) {
  const std::int32_t n = add("A0000001", 3, 77);
  add("A0000002", 4, 78);
  std::int32_t r = n;
  ASSERT_EQ(rec_op(2, &r, slot, 'G'), 0);
  const Bytes k0 = area_bytes(0), k1 = area_bytes(1), k2 = area_bytes(2);
  ASSERT_EQ(dd_put_field(2, 4, "CHANGED TEXT", slot), 0);
  ASSERT_EQ(rec_op(2, &r, slot, 'P'), 0);
  EXPECT_EQ(area_bytes(0), k0);
  EXPECT_EQ(area_bytes(1), k1);
  EXPECT_EQ(area_bytes(2), k2);
  // The counter is a part of keys 10 and 11: those move, key 9 stays.
  std::uint8_t old_key[64];
  int len = 0;
  ASSERT_EQ(idx_build_key(old_key, n, slot, area(2), &len), 0);
  const std::int32_t counter = 5;
  ASSERT_EQ(dd_put_field(2, 3, &counter, slot), 0);
  ASSERT_EQ(rec_op(2, &r, slot, 'P'), 0);
  EXPECT_EQ(area_bytes(0), k0);
  EXPECT_NE(area_bytes(1), k1);
  EXPECT_NE(area_bytes(2), k2);
  EXPECT_EQ(find(2, n), n);
  EXPECT_EQ(idx_search(old_key, len, 0, area(2)), -33);
  EXPECT_EQ(check_faults("orders"), 0);
}

TEST_F(Records, AFailedKeyInsertFreesTheRecordAgain) {
  add("A0000001");
  // Mark the third index unusable behind the open slot's back.
  const std::uint8_t y = 'Y';
  ASSERT_EQ(rec_seek(area(2), 28), 0);
  ASSERT_EQ(rec_write(&y, REC_AT_POSITION, 1, area(2)), 0);
  fill("A0000002", 1, 2, "X");
  std::int32_t n = 0;
  EXPECT_EQ(rec_op(2, &n, slot, 'A'), RC_INDEX_BAD);
  EXPECT_TRUE(free_on_disk(2));
  const RecordFileHeader h = header(slot);
  EXPECT_EQ(h.in_use, 1);
  EXPECT_EQ(h.highest, 1);
  // The keys that went in before the failure are gone again.
  EXPECT_EQ(find(0, 2), -33);
  EXPECT_EQ(find(1, 2), -33);
  // The header is not left locked.
  ChildStation other([&](ChildStation&) {
    int s = -1;
    const std::string path = user + "KXTS0108.DAT";
    if (rec_open(path.c_str(), 0, &s) != 0) return 1;
    file_slots[s].rec_len = 40;
    return lock_acquire_record(0, s) == 0 ? 0 : 2;
  });
  EXPECT_EQ(other.join(), 0);
}

TEST_F(Records, AFullLockTableEndsAnAddInsteadOfRetrying) {
  add("A0000001");
  msg_shown = 1;  // no messages on the test's console
  sys_init();     // before the type is set: start-up detects it
  const int type = sys_os_type;
  sys_os_type = 9;  // locks entered in the table of 100
  for (std::int32_t r = 300; r < 400; ++r) ASSERT_EQ(lock_acquire_record(r, slot), 0) << r;
  fill("A0000002", 1, 2, "X");
  std::int32_t n = 0;
  EXPECT_EQ(rec_op(2, &n, slot, 'A'), RC_LOCK_TABLE_FULL);
  std::int32_t one = 1;
  EXPECT_EQ(rec_op(2, &one, slot, 'D'), RC_LOCK_TABLE_FULL);
  lock_release_all();
  sys_os_type = type;
  msg_shown = 0;
  EXPECT_EQ(header(slot).in_use, 1);
  EXPECT_EQ(add("A0000002"), 2);
}

TEST_F(Records, WaitingAndNonWaitingGetsOfAHeldRecord) {
  const std::int32_t n = add("A0000001", 3, 77);
  const std::string path = user + "KXTS0108.DAT";
  ChildStation other([&](ChildStation& me) {
    int s = -1;
    if (rec_open(path.c_str(), 0, &s) != 0) return 1;
    file_slots[s].rec_len = 40;
    if (lock_acquire_record(n, s) != 0) return 2;
    me.signal();
    me.await();  // the test's 'g' has been refused
    std::uint8_t rec[40];
    if (rec_read(rec, n, 40, s) != 0) return 3;
    std::memcpy(rec + 14, "NEWER", 5);
    if (rec_write(rec, n, 40, s) != 0) return 4;
    lock_release_record(n, s);
    return 0;
  });
  ASSERT_EQ(other.await(), '.');
  ASSERT_EQ(dd_clear_group(2, slot), 0);
  std::int32_t r = n;
  EXPECT_EQ(rec_op(2, &r, slot, 'g'), RC_LOCKED);
  char text[21];
  ASSERT_EQ(dd_get_field(2, 4, text, slot), 0);
  EXPECT_STREQ(text, "                    ");  // the buffer is as it was
  other.signal();
  EXPECT_EQ(rec_op(2, &r, slot, 'G'), 0);  // returns once the other station let go
  ASSERT_EQ(dd_get_field(2, 4, text, slot), 0);
  EXPECT_EQ(std::string(text, 5), "NEWER");
  EXPECT_EQ(other.join(), 0);
}

// The first write into the key areas during an add stops there and lets the
// other station look at which areas' node 0 it can lock.
ChildStation* g_watcher = nullptr;
long g_first_area_byte = 0;
long (*g_real_pwrite)(int, const void*, std::size_t, long) = nullptr;

long pwrite_watched(int fd, const void* buf, std::size_t n, long off) {
  if (g_watcher != nullptr && off >= g_first_area_byte) {
    ChildStation* w = g_watcher;
    g_watcher = nullptr;
    w->signal();
    (void)w->await();
  }
  return g_real_pwrite(fd, buf, n, off);
}

// While an add puts its keys in, node 0 of every key area is held at once;
// when another station holds one of them as the add starts, the add holds
// the first area alone (it carries the add's mark), locks each other area in
// turn (they stay free until their turn) and waits for the held one.
TEST_F(Records, AnAddHoldsEveryKeyAreaOrLocksThemOneByOne) {
  add("A0000001");  // the areas' extents are known from here on
  const std::string path = user + "KXTS0108.DAT";
  struct Area {
    std::int32_t base;
    int len;
  };
  std::vector<Area> areas;
  for (int i = 0; i < 3; ++i)
    areas.push_back({file_slots[area(i)].area_base, file_slots[area(i)].rec_len});
  const struct Case {
    int held_before;   // the area the other station holds as the add starts, -1 none
    const char* seen;  // per area, at the add's first key write: H held, F free
  } cases[] = {{-1, "HHH"}, {1, "H-F"}};
  std::int32_t counter = 2;
  for (const Case& c : cases) {
    ChildStation other([&](ChildStation& me) {
      int s = -1;
      if (rec_open(path.c_str(), 0, &s) != 0) return 1;
      if (c.held_before >= 0) {
        const Area& a = areas[static_cast<std::size_t>(c.held_before)];
        if (lock_acquire_region(s, a.base, a.len) != 0) return 2;
      }
      me.signal();
      me.await();  // the add's first key write
      std::string seen;
      for (int i = 0; i < 3; ++i) {
        const Area& a = areas[static_cast<std::size_t>(i)];
        if (i == c.held_before) {
          seen += '-';
        } else if (lock_acquire_region(s, a.base, a.len) == 0) {
          seen += 'F';
          (void)lock_release_region(s, a.base, a.len);
        } else {
          seen += lock_error() == RC_LOCKED ? 'H' : '?';
        }
      }
      if (c.held_before >= 0) {
        const Area& a = areas[static_cast<std::size_t>(c.held_before)];
        (void)lock_release_region(s, a.base, a.len);
      }
      me.signal();
      return seen == c.seen ? 0 : 10;
    });
    ASSERT_EQ(other.await(), '.');
    g_first_area_byte = areas[0].base;
    g_real_pwrite = os_calls.pwrite;
    g_watcher = &other;
    os_calls.pwrite = pwrite_watched;
    const std::string code = "A000000" + std::to_string(counter);
    const std::int32_t n = add(code.c_str(), 1, counter);
    os_calls.pwrite = g_real_pwrite;
    EXPECT_EQ(g_watcher, nullptr) << c.seen;
    g_watcher = nullptr;
    EXPECT_EQ(other.join(), 0) << c.seen;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(find(i, n), n) << c.seen << " area " << i;
    ++counter;
  }
  EXPECT_EQ(check_faults("orders"), 0);
}

// Eight stations add, change and delete their own records at once for a
// bounded time; afterwards every header, free mark and index agrees.
TEST_F(Records, EightStationsAtOnce) {
  rec_close_all();
  constexpr int kStations = 8;
  constexpr int kMaxOwn = 20;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  std::vector<std::unique_ptr<ChildStation>> stations;
  for (int st = 0; st < kStations; ++st) {
    stations.push_back(std::make_unique<ChildStation>([&, st](ChildStation& me) {
      me.await();  // start together
      int s = -1;
      FileListEntry list[] = {{-8, DD_SHARED, &s}, {0, 0, nullptr}};
      if (dd_open_files("KXTS", "01", list) != 0) return 201;
      std::mt19937 rng(1000 + st);
      std::vector<std::int32_t> own;
      std::int32_t counter = 0;
      for (int i = 0; i < 3000 && std::chrono::steady_clock::now() < until; ++i) {
        const int pick = static_cast<int>(rng() % 3);
        if (own.empty() || (pick == 0 && own.size() < kMaxOwn)) {
          char code[32];
          std::snprintf(code, sizeof code, "S%dN%05d", st, ++counter % 100000);
          const auto station = static_cast<std::int16_t>(st);
          if (dd_clear_group(2, s) || dd_put_field(2, 1, code, s) ||
              dd_put_field(2, 2, &station, s) || dd_put_field(2, 3, &counter, s) ||
              dd_put_field(2, 4, "NEW", s))
            return 202;
          std::int32_t n = 0;
          const int rc = rec_op(2, &n, s, 'A');
          if (rc == RC_FULL) continue;
          if (rc != 0) return 160 + rc;
          own.push_back(n);
        } else if (pick == 1) {
          std::int32_t n = own[rng() % own.size()];
          if (lock_acquire_record(n, s) != 0) return 204;
          if (rec_op(2, &n, s, 'G') != 0) return 205;
          const std::int32_t c = ++counter + 100000 * st;
          if (dd_put_field(2, 3, &c, s) || dd_put_field(2, 4, "CHANGED", s)) return 206;
          if (rec_op(2, &n, s, 'P') != 0) return 207;
          lock_release_record(n, s);
        } else {
          const std::size_t at = rng() % own.size();
          std::int32_t n = own[at];
          if (rec_op(2, &n, s, 'D') != 0) return 208;
          own.erase(own.begin() + static_cast<long>(at));
        }
      }
      return static_cast<int>(own.size());
    }));
  }
  for (auto& st : stations) st->signal();
  int total = 0;
  for (int st = 0; st < kStations; ++st) {
    const int rc = stations[st]->join();
    ASSERT_GE(rc, 0) << st;
    ASSERT_LE(rc, kMaxOwn) << "station " << st << " failed with " << rc;
    total += rc;
  }
  EXPECT_GT(total, 0);
  EXPECT_EQ(check_faults("orders"), 0);
  open();
  EXPECT_EQ(header(slot).in_use, total);
}

// Station B has read a record and found it by its keys; station A then
// changes it and re-keys it. B's very next get reads the new record, and its
// next searches find it by the new keys and no longer by the old ones:
// nothing of the record or of a node is kept from one call to the next.
TEST_F(Records, AChangeByAnotherStationIsSeenAtOnceRecordAndKeys) {
  const std::int32_t n = add("A0000001", 3, 77);
  rec_close_all();
  // B answers 0, or the step that saw a stale record or key.
  ChildStation b([&](ChildStation& me) {
    open();
    std::int32_t r = n;
    std::int32_t counter = 0;
    char text[21] = {};
    if (rec_op(2, &r, slot, 'G') != 0 || dd_get_field(2, 3, &counter, slot) != 0) return 101;
    if (counter != 77) return 102;
    for (int i = 0; i < 3; ++i)
      if (find(i, n) != n) return 103 + i;
    me.signal();
    if (me.await() != '.') return 110;  // A has changed the record
    if (rec_op(2, &r, slot, 'G') != 0 || dd_get_field(2, 3, &counter, slot) != 0 ||
        dd_get_field(2, 4, text, slot) != 0)
      return 111;
    if (counter != 78 || std::string(text).rfind("CHANGED", 0) != 0) return 112;
    for (int i = 0; i < 3; ++i)
      if (find(i, n) != n) return 113 + i;  // the new keys, built from the new record
    fill("A0000001", 3, 77, "TEXT");        // the old ones
    if (find(1, n) != -RC_KEY_NOT_FOUND) return 121;
    if (find(2, n) != -RC_KEY_NOT_FOUND) return 122;
    return 0;
  });
  open();
  ASSERT_EQ(b.await(), '.');
  std::int32_t r = n;
  ASSERT_EQ(lock_acquire_record(r, slot), 0);
  ASSERT_EQ(rec_op(2, &r, slot, 'G'), 0);
  const std::int32_t counter = 78;
  ASSERT_EQ(dd_put_field(2, 3, &counter, slot), 0);
  ASSERT_EQ(dd_put_field(2, 4, "CHANGED", slot), 0);
  ASSERT_EQ(rec_op(2, &r, slot, 'P'), 0);
  lock_release_record(r, slot);
  b.signal();
  EXPECT_EQ(b.join(), 0);
  EXPECT_EQ(check_faults("orders"), 0);
}

// ---- path table and work files ----

class PathsAndWork : public DataSet {
 protected:
  void SetUp() override {
    write("orders");
    std::memcpy(ses_module_code, "KXTS", 5);
    std::memcpy(ses_company, "01", 3);
  }
};

TEST_F(PathsAndWork, PathGetFindsEntriesAndCreatesAMissingTable) {
  char dir[PATH_ENTRY_SIZE] = "unchanged";
  EXPECT_EQ(path_get(1, dir), 0);
  EXPECT_EQ(std::string(dir), user);
  std::strcpy(dir, "unchanged");
  EXPECT_EQ(path_get(0, dir), -1);
  EXPECT_EQ(path_get(2, dir), -1);
  EXPECT_STREQ(dir, "unchanged");
  std::filesystem::remove(user + "UTPATHTB.DAT");
  EXPECT_EQ(path_get(1, dir), -1);
  const Bytes want = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes made = read_file(user + "UTPATHTB.DAT");
  ASSERT_GE(made.size(), 16u);
  EXPECT_EQ(Bytes(made.begin(), made.begin() + 16), want);
  for (int i = 0; i < REC_SLOT_COUNT; ++i) EXPECT_EQ(file_slots[i].handle, REC_HANDLE_FREE) << i;
}

TEST_F(PathsAndWork, WorkFilesAreNamedCreatedAndDeleted) {
  char name[256];
  ASSERT_EQ(wk_name(name), 0);
  const int station = sys_station_number();
  const std::string want = user + "KXTS" + kit_two_digits(station) + "WK.DAT";
  EXPECT_EQ(std::string(name), want);
  const std::uint8_t head[6] = {1, 2, 3, 4, 5, 6};
  int s = -1;
  ASSERT_EQ(wk_create(head, sizeof head, &s), 0);
  ASSERT_GE(s, 0);
  (void)rec_close(s);
  EXPECT_EQ(read_file(want), Bytes(head, head + 6));
  EXPECT_EQ(wk_delete(), 0);
  EXPECT_FALSE(std::filesystem::exists(want));
  EXPECT_EQ(wk_delete(), 0);  // a work file that is not there
}

// Two processes of one station number: the second one's wk_create meets the
// first one's work file open and answers 7 without deleting it, and a plain
// delete of it is refused the same way; the first keeps its file and its
// header, which it can still read by name after the second gave up.
TEST_F(PathsAndWork, ASecondProcessOfTheStationLeavesTheFirstOnesWorkFile) {
  char name[256];
  ASSERT_EQ(wk_name(name), 0);
  const std::uint8_t head[6] = {1, 2, 3, 4, 5, 6};
  int s = -1;
  ASSERT_EQ(wk_create(head, sizeof head, &s), 0);
  ChildStation second([&](ChildStation&) {
    int t = -1;
    msg_shown = 1;
    if (wk_create("other", 5, &t) != RC_FILE_LOCKED || t != -1) return 1;
    if (wk_delete() != 0) return 2;  // wk_delete reports nothing of the delete
    if (rec_delete_file(name) != RC_FILE_LOCKED) return 3;
    return 0;
  });
  EXPECT_EQ(second.join(), 0);
  EXPECT_TRUE(std::filesystem::exists(name));
  (void)rec_close(s);
  EXPECT_EQ(read_file(name), Bytes(head, head + 6));
  EXPECT_EQ(rec_delete_file(name), 0);
}

TEST_F(PathsAndWork, NoWorkFileWithoutAPathEntry) {
  const std::string dict = user + "KXTS01FR.DAT";
  Bytes b = read_file(dict);
  b[b.size() - 148 + 28] = 0;  // the last record's path entry
  write_file(dict, b);
  char name[256] = "";
  EXPECT_EQ(wk_name(name), -1);
  int s = 5;
  EXPECT_EQ(wk_create("x", 1, &s), -1);
  EXPECT_EQ(s, -1);
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(user))
    files += e.path().string().find("WK.DAT") != std::string::npos;
  EXPECT_EQ(files, 0u);
}

TEST(PathExpand, RewritesPathTexts) {
  os_env_set("KXHOME", "/home/kx");
  struct Case {
    const char* in;
    int flag;
    const char* out;
  };
  const Case cases[] = {
      {"   ", 0, ""},
      {"$KXHOME/data", 1, "/home/kx/data/"},
      {"a//b\\\\c", 0, "a/b/c"},
      {"dir/ rest", 0, "dir/"},
      {"C", 1, "C:"},
      {"$NOT_SET_ANYWHERE/x", 0, "/x"},
  };
  for (const Case& c : cases) {
    char buf[64];
    std::strcpy(buf, c.in);
    EXPECT_EQ(path_expand(buf, c.flag, sizeof buf), 0);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
  char small[6] = "$KXHO";
  std::strcpy(small, "$KXHO");
  os_env_set("KXHO", "/a/very/long/folder");
  EXPECT_EQ(path_expand(small, 0), 0);
  EXPECT_STREQ(small, "/a/ve");  // cut to the old text's room
}

}  // namespace

namespace {

// ---- the kit's demo records and reindex, through the record layer ----

class KitRecords : public DataSet {
 protected:
  void SetUp() override { write("records"); }
  std::int32_t search(const char* code, int key_slot) {
    std::uint8_t key[16] = {};
    std::memcpy(key, code, 6);
    return idx_search(key, 6, 0, key_slot);
  }
};

TEST_F(KitRecords, DemoRecordsGoInThroughTheRecordLayer) {
  int s = -1;
  FileListEntry list[] = {{1, DD_SHARED, &s}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXTS", "01", list), 0);
  const RecordFileHeader h = header(s);
  EXPECT_EQ(h.in_use, 3);
  EXPECT_EQ(h.highest, 3);
  EXPECT_EQ(search("ORD001", file_slots[s].key_slot[0]), 2);
  EXPECT_EQ(search("ORD003", file_slots[s].key_slot[0]), 1);
  std::int32_t r = 2;
  ASSERT_EQ(rec_op(2, &r, s, 'G'), 0);
  double f = 0;
  std::int16_t i = 0;
  ASSERT_EQ(dd_get_field(2, 3, &f, s), 0);
  ASSERT_EQ(dd_get_field(2, 2, &i, s), 0);
  EXPECT_DOUBLE_EQ(f, 12.3457);
  EXPECT_EQ(i, -2);
  std::int32_t zero = 0;
  ASSERT_EQ(rec_op(1, &zero, s, 'G'), 0);
  char ctrl[5];
  ASSERT_EQ(dd_get_field(1, 5, ctrl, s), 0);
  EXPECT_STREQ(ctrl, "CTRL");
  EXPECT_EQ(check_faults("records"), 0);
}

TEST_F(KitRecords, ReindexRebuildsADamagedIndex) {
  const std::string file = user + "KXTS0101.DAT";
  Bytes b = read_file(file);
  const std::size_t area = 7 * 24;
  b[area + 28] = 'Y';                                           // marked unusable
  std::fill(b.begin() + area + 64, b.begin() + area + 128, 0);  // its root wiped
  b[7] = 2;                                                     // and the header miscounts
  write_file(file, b);
  EXPECT_GT(check_faults("records"), 0);
  KitContext ctx;
  ASSERT_EQ(kit_prepare(ctx, tmp.path(), std::string(KX_SOURCE_DIR) + "/tools/kit/testdata/records",
                        false),
            0);
  ASSERT_NE(kit_reindex_step, nullptr);
  EXPECT_EQ(kit_reindex_step(ctx, "KXTS0101.DAT"), 0);
  EXPECT_EQ(check_faults("records"), 0);
  int s = -1;
  FileListEntry list[] = {{1, DD_SHARED, &s}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXTS", "01", list), 0);
  EXPECT_EQ(header(s).in_use, 3);
  EXPECT_EQ(search("ORD002", file_slots[s].key_slot[0]), 3);
  EXPECT_NE(kit_reindex_step(ctx, "KXTS0109.DAT"), 0);  // no such file in the dictionary
  EXPECT_NE(kit_reindex_step(ctx, "NONSENSE"), 0);
}

TEST_F(KitRecords, CompanyZeroMastersLiveInMemoryOnly) {
  EXPECT_TRUE(std::filesystem::exists(tmp.path() + "files/KXTS00FR.DAT"));
  EXPECT_FALSE(std::filesystem::exists(tmp.path() + "files/KXTS0001.DAT"));
  int s = -1;
  FileListEntry list[] = {{1, DD_SHARED, &s}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXTS", "00", list), 0);
  EXPECT_EQ(file_slots[s].handle, REC_HANDLE_MEMORY);
  const int k = file_slots[s].key_slot[0];
  ASSERT_GE(k, 0);
  EXPECT_EQ(file_slots[k].handle, REC_HANDLE_AREA);
  EXPECT_EQ(file_slots[k].area_base, 0);
}

TEST_F(KitRecords, AFailedOpenWithoutNegativeNumbersRunsTheModuleMenu) {
  int s = -1;
  FileListEntry list[] = {{42, DD_SHARED, &s}, {0, 0, nullptr}};
  EXPECT_ANY_THROW((void)dd_open_files("KXTS", "01", list));
}

TEST_F(KitRecords, PutWithEveryKeyInsertsThemAll) {
  int s = -1;
  FileListEntry list[] = {{1, DD_SHARED, &s}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXTS", "01", list), 0);
  std::int32_t r = 2;
  ASSERT_EQ(rec_op(2, &r, s, 'G'), 0);
  ASSERT_EQ(rec_update_keys(r, s, -1, 0), 0);
  EXPECT_EQ(search("ORD001", file_slots[s].key_slot[0]), -33);
  EXPECT_GT(check_faults("records"), 0);
  ASSERT_EQ(rec_op(2, &r, s, 'p'), 0);
  EXPECT_EQ(search("ORD001", file_slots[s].key_slot[0]), 2);
  EXPECT_EQ(check_faults("records"), 0);
}

}  // namespace

namespace {

TEST(OpenLayout, AGroupLongerThanOneRecordGoesOnWhereTheRecordEnded) {
  // 30 fields of 3 bytes: definitions 1-23 in one record, 24-30 in a
  // continuation record; field n lies at 3 x (n - 1).
  TempDir src, data;
  std::filesystem::create_directories(src.path() + "dict");
  std::ofstream(src.path() + "demo.toml") << "[[company]]\nmodule = \"KXTS\"\ncode = \"01\"\n";
  {
    std::ofstream dict(src.path() + "dict/KXTS.toml");
    dict << "module = \"KXTS\"\n[[file]]\nnumber = 1\ncapacity = 5\nkeys = [2]\nfields = [";
    for (int n = 1; n <= 30; ++n)
      dict << (n > 1 ? ", " : "") << "{no = " << n << ", type = \"T\", len = 3}";
    dict << "]\n[[file]]\nnumber = 2\ntype = \"K\"\nmaster = 1\nnode_size = 64\ncapacity = "
            "5\nparts = [27]\n";
  }
  KitContext ctx;
  ASSERT_EQ(kit_prepare(ctx, data.path(), src.path(), true), 0);
  ASSERT_EQ(kit_run(ctx, false), 0);
  const Bytes dict = read_file(ctx.user + "KXTS01FR.DAT");
  // Header, description, two field records, key file, its parts, the last.
  ASSERT_EQ(dict.size(), 148u * 7);
  EXPECT_EQ(dict[148 * 2 + 2], 0);  // first record of group 2
  EXPECT_EQ(dict[148 * 3 + 2], 1);  // its continuation
  EXPECT_EQ(dict[148 * 3 + 147], 7);
  int s = -1;
  FileListEntry list[] = {{1, DD_SHARED, &s}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files("KXTS", "01", list), 0);
  std::uint8_t* base = file_slots[s].fields[0].value;
  for (int n : {1, 23, 24, 27, 30})
    EXPECT_EQ(dd_find_field(2, n, s)->value - base, 3 * (n - 1)) << n;
  EXPECT_EQ(dd_find_field(2, 27, s)->flag, 'N');
  EXPECT_NE(dd_find_field(2, 27, s)->saved, nullptr);
  rec_close_all();
}

}  // namespace
