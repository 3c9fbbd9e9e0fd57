// The billing dictionary and control record as the kit writes them from the
// repository's sources, against bytes written by hand from lib/dd.h's
// layout: the invoice header's file record and its three field records (the
// invoice number first, the whole count in the first), the process-sequence
// key file, and BlControl; and the library and the kit's reader read all 61
// header fields back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Def {
  int no;
  char key;
  char type;
  int len;
};

// The invoice header's definitions in dictionary order.
const Def kHeader[] = {
    {124, 'S', 'T', 8}, {5, ' ', 'T', 8},   {6, 'S', 'T', 6},    {7, ' ', 'T', 30},
    {8, ' ', 'T', 25},  {9, ' ', 'T', 25},  {10, ' ', 'T', 25},  {11, ' ', 'T', 10},
    {12, ' ', 'T', 16}, {13, ' ', 'T', 30}, {14, ' ', 'T', 25},  {15, ' ', 'T', 25},
    {16, ' ', 'T', 25}, {17, ' ', 'T', 10}, {19, ' ', 'J', 4},   {20, ' ', 'J', 4},
    {22, ' ', 'T', 10}, {23, 'S', 'Y', 1},  {24, ' ', 'I', 2},   {25, ' ', 'Y', 1},
    {26, ' ', 'T', 10}, {27, ' ', 'T', 15}, {28, ' ', 'D', 8},   {30, ' ', 'Y', 1},
    {31, ' ', 'Y', 1},  {32, ' ', 'Y', 1},  {33, ' ', 'Y', 1},   {34, ' ', 'D', 8},
    {35, ' ', 'D', 8},  {36, ' ', 'D', 8},  {37, ' ', 'D', 8},   {38, ' ', 'D', 8},
    {39, ' ', 'T', 1},  {42, ' ', 'D', 8},  {43, ' ', 'T', 20},  {44, ' ', 'L', 4},
    {45, ' ', 'L', 4},  {46, ' ', 'T', 8},  {47, ' ', 'L', 4},   {48, ' ', 'L', 4},
    {49, ' ', 'Y', 1},  {50, ' ', 'T', 1},  {51, ' ', 'T', 1},   {53, ' ', 'D', 8},
    {105, ' ', 'T', 1}, {107, ' ', 'T', 1}, {108, ' ', 'T', 16}, {116, ' ', 'D', 8},
    {121, ' ', 'D', 8}, {122, ' ', 'J', 4}, {123, ' ', 'J', 4},  {148, ' ', 'T', 1},
    {149, ' ', 'T', 1}, {160, ' ', 'Y', 1}, {161, ' ', 'D', 8},  {162, ' ', 'T', 21},
    {186, ' ', 'D', 8}, {190, ' ', 'D', 8}, {191, ' ', 'D', 8},  {192, ' ', 'D', 8},
    {193, ' ', 'D', 8},
};
constexpr int kHeaderDefs = sizeof kHeader / sizeof kHeader[0];

void put16(Bytes& b, int at, int v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
void put_def(Bytes& b, int at, const Def& d) {
  put16(b, at, d.no);
  b[at + 2] = static_cast<std::uint8_t>(d.key);
  b[at + 3] = static_cast<std::uint8_t>(d.type);
  b[at + 4] = static_cast<std::uint8_t>(d.len);
}
void put_text(Bytes& b, int at, const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) b[at + i] = static_cast<std::uint8_t>(s[i]);
}

class BillingDictionary : public ::testing::Test {
 protected:
  TempDir tmp;
  std::vector<Bytes> records;  // records of KXBL01FR.DAT, 0 the header

  void SetUp() override {
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, tmp.path(), "", true), 0);
    ASSERT_EQ(kit_run(ctx, false), 0);
    std::ifstream in(tmp.path() + "user/KXBL01FR.DAT", std::ios::binary);
    const Bytes all((std::istreambuf_iterator<char>(in)), {});
    for (std::size_t at = 0; at + DD_RECORD_SIZE <= all.size(); at += DD_RECORD_SIZE)
      records.emplace_back(all.begin() + at, all.begin() + at + DD_RECORD_SIZE);
  }
  void TearDown() override { rec_close_all(); }

  // The record index of {file, group} (its first record).
  std::size_t find(int file, int group) const {
    for (std::size_t i = 1; i < records.size(); ++i)
      if (records[i][0] == file && records[i][1] == group) return i;
    ADD_FAILURE() << "no record {" << file << ", " << group << "}";
    return 0;
  }
};

TEST_F(BillingDictionary, InvoiceHeaderRecordsFollowTheLayout) {
  const std::size_t at = find(1, 0);
  Bytes file(DD_RECORD_SIZE, 0);
  file[0] = 1;
  put16(file, 2, 545);  // the header's record length
  put_text(file, 4, "INVOICE HEADERS ");
  put16(file, 20, 65);  // 4 control fields and 61 data fields
  put16(file, 24, 23);  // invoice number 8, carrier 1, the process key 14
  file[28] = 1;
  file[31] = 'M';
  const std::uint8_t keys[] = {6, 'S', 7, 'S', 8, 'S'};
  for (int i = 0; i < 6; ++i) file[34 + i] = keys[i];
  EXPECT_EQ(records[at], file);

  // Its successor is the control record; the three after it the data fields.
  ASSERT_EQ(records[at + 1][1], 1);
  int d = 0;
  const int counts[] = {kHeaderDefs, 23, 15};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    Bytes want(DD_RECORD_SIZE, 0);
    want[0] = 1;
    want[1] = 2;
    want[2] = k == 0 ? 0 : 1;
    for (int i = 0; i < 23 && d < kHeaderDefs; ++i, ++d) put_def(want, 4 + 6 * i, kHeader[d]);
    put16(want, 146, counts[k]);
    EXPECT_EQ(records[at + 2 + k], want);
  }
  EXPECT_EQ(records[at + 5][1], 0);  // the next file's record
}

TEST_F(BillingDictionary, ProcessSequenceKeyFileHoldsTenKeysANode) {
  const std::size_t at = find(8, 0);
  Bytes file(DD_RECORD_SIZE, 0);
  file[0] = 8;
  put16(file, 2, 226);  // 10 x 14 + 86
  put_text(file, 4, "PROCESS SEQUENCE");
  put16(file, 20, 2);
  file[31] = 'K';
  file[32] = 1;
  EXPECT_EQ(records[at], file);
  Bytes parts(DD_RECORD_SIZE, 0);
  parts[0] = 8;
  parts[1] = 1;
  put_def(parts, 4, {6, 'S', 'T', 6});
  put_def(parts, 10, {124, 'S', 'T', 8});
  put16(parts, 142, 226);
  put16(parts, 146, 2);
  EXPECT_EQ(records[at + 1], parts);
  EXPECT_EQ(((226 - 6) / 10) - 8, 14);  // the key length read back from the node size
}

TEST_F(BillingDictionary, TheLibraryAndTheKitsReaderReadAll61HeaderFields) {
  int slot = -1;
  FileListEntry list[] = {{-BL_FILE_INVOICE_HEADERS, DD_SHARED, &slot}, {0, 0, nullptr}};
  ASSERT_EQ(dd_open_files(BL_MODULE, "01", list), RC_OK);
  int fields = 0;
  for (const FieldEntry* f = file_slots[slot].fields; f->number != -1; ++f)
    if (f->group == 2) ++fields;
  EXPECT_EQ(fields, kHeaderDefs);
  const std::uint8_t* buffer = file_slots[slot].fields[0].value;
  EXPECT_EQ(dd_find_field(2, 124, slot)->value - buffer, 0);
  EXPECT_EQ(dd_find_field(2, 193, slot)->value - buffer, 537);
  EXPECT_NE(dd_find_field(2, 23, slot)->saved, nullptr);
  (void)rec_close(slot);

  KitDict d;
  std::string why;
  ASSERT_TRUE(kit_read_dictionary(tmp.path() + "user/KXBL01FR.DAT", d, why)) << why;
  const KitFile* f = d.file(1);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(static_cast<int>(f->fields.size()), kHeaderDefs);
  EXPECT_EQ(f->fields.back().number, 193);
}

TEST_F(BillingDictionary, BlControlRecordBytes) {
  std::ifstream in(tmp.path() + "user/KXBL0102.DAT", std::ios::binary);
  Bytes rec(99);
  in.read(reinterpret_cast<char*>(rec.data()), static_cast<std::streamsize>(rec.size()));
  Bytes want(99, ' ');
  // Next free after the demo's lines, all of them in use, of 1500.
  constexpr auto n = static_cast<std::uint8_t>(kDemoInvoiceLines);
  const std::uint8_t header[16] = {0, 0, 0, n + 1, 0, 0, 0, n, 0, 0, 5, 0xDC, 0, 0, 0, n};
  for (int i = 0; i < 16; ++i) want[i] = header[i];
  put_text(want, 16, demo_invoice_text(kDemoNextInvoice));
  put_text(want, 24, "010101Y");
  for (int i = 31; i < 35; ++i) want[i] = 2;  // decimals of costs, prices, quantities, weights
  want[35] = 'Y';
  put16(want, 36, 1);  // warehouse
  put_text(want, 38, "NON-INVENTORY");
  put_text(want, 59, "Non-Inventory Item");
  put16(want, 89, 4);
  want[91] = 'Y';
  put16(want, 92, 4);
  put_text(want, 94, "NY");
  put16(want, 96, 1);  // invoice layout
  want[98] = 'Y';
  EXPECT_EQ(rec, want);
}

}  // namespace
