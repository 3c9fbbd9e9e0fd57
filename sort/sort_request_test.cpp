// Tests of the sort request: the 198-byte codec against bytes laid out by hand,
// and the names of the control and temporary files.
#include "sort/sort_request.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/pgm.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "tests/support/tmpdir.h"

namespace {

// Checks the codec against bytes laid out by hand, and the path building and control file against
// real files in a temporary directory. picking_request and picking_bytes describe one request in
// two independent ways, so a change to one needs the same change in the other. The SortWorkDir
// tests write a dictionary and a path table with write_files before they ask for a path. Session,
// station and request buffer are globals that outlive a test, so the fixture resets the company
// and QUSER afterwards.
SortRequest picking_request() {
  SortRequest r;
  std::strcpy(r.data_path, "/u/KXOE07WK.DAT");
  std::strcpy(r.next_program, "PKXOE03");
  r.first = 1;
  // Four different bytes, so that a wrong byte order shows: the record must hold 04 03 02 01.
  r.end = 0x01020304;
  r.rec_len = 82;
  r.key_len = 78;
  r.key_offset = -1;
  std::strcpy(r.part_types, "IT");
  std::strcpy(r.part_orders, "DA");
  r.part_lens[0] = 2;
  r.part_lens[1] = 0x0102;
  return r;
}

// The bytes of picking_request, laid out field by field from the table.
std::vector<std::uint8_t> picking_bytes() {
  // The zeros stand for the text padding, the unset part lengths and the last two bytes.
  std::vector<std::uint8_t> b(SORT_REQUEST_SIZE, 0);
  std::memcpy(&b[0], "/u/KXOE07WK.DAT", 15);
  std::memcpy(&b[70], "PKXOE03", 7);
  b[140] = 1;  // first = 1, little-endian
  b[144] = 0x04;
  b[145] = 0x03;
  b[146] = 0x02;
  b[147] = 0x01;
  b[148] = 82;
  b[150] = 78;
  b[152] = 0xFF;  // -1
  b[153] = 0xFF;
  b[154] = 'I';
  b[155] = 'T';
  b[165] = 'D';
  b[166] = 'A';
  b[176] = 2;
  b[178] = 0x02;
  b[179] = 0x01;
  return b;
}

TEST(SortRequestCodec, EncodesTheTableByteForByte) {
  // Filled with 0xAA so that a byte the encoder leaves out differs from the expected zero.
  std::vector<std::uint8_t> out(SORT_REQUEST_SIZE, 0xAA);
  sort_request_encode(picking_request(), out.data());
  EXPECT_EQ(out, picking_bytes());
}

TEST(SortRequestCodec, DecodesTheTable) {
  const std::vector<std::uint8_t> in = picking_bytes();
  SortRequest r;
  sort_request_decode(in.data(), &r);
  EXPECT_STREQ(r.data_path, "/u/KXOE07WK.DAT");
  EXPECT_STREQ(r.next_program, "PKXOE03");
  EXPECT_EQ(r.first, 1);
  EXPECT_EQ(r.end, 0x01020304);
  EXPECT_EQ(r.rec_len, 82);
  EXPECT_EQ(r.key_len, 78);
  EXPECT_EQ(r.key_offset, -1);
  EXPECT_STREQ(r.part_types, "IT");
  EXPECT_STREQ(r.part_orders, "DA");
  EXPECT_EQ(r.part_lens[0], 2);
  EXPECT_EQ(r.part_lens[1], 0x0102);
  EXPECT_EQ(r.part_lens[2], 0);
}

TEST(SortRequestCodec, TextsWithoutTheirNulAreCutToTheField) {
  // With no NUL anywhere, each text fills its field less one byte: 69 of 70 and 10 of 11.
  std::vector<std::uint8_t> in(SORT_REQUEST_SIZE, 'X');
  SortRequest r;
  sort_request_decode(in.data(), &r);
  EXPECT_EQ(std::strlen(r.data_path), 69u);
  EXPECT_EQ(std::strlen(r.next_program), 69u);
  EXPECT_EQ(std::strlen(r.part_types), 10u);
  EXPECT_EQ(std::strlen(r.part_orders), 10u);
  // The numbers are taken as they come: 'X' is 0x58, repeated in each byte.
  EXPECT_EQ(r.end, 0x58585858);
  EXPECT_EQ(r.rec_len, 0x5858);
}

TEST(SortRequestCodec, NegativeNumbersRoundTrip) {
  SortRequest r = picking_request();
  r.first = -2;
  // The lowest 16-bit value, 0x8000, is stored as 00 80 at bytes 152 and 153.
  r.key_offset = -32768;
  // The last of the ten lengths, at bytes 194 and 195, would catch a loop that stops early.
  r.part_lens[9] = -1;
  std::uint8_t b[SORT_REQUEST_SIZE];
  sort_request_encode(r, b);
  EXPECT_EQ(b[140], 0xFE);
  EXPECT_EQ(b[143], 0xFF);
  EXPECT_EQ(b[152], 0x00);
  EXPECT_EQ(b[153], 0x80);
  SortRequest back;
  sort_request_decode(b, &back);
  EXPECT_EQ(back.first, -2);
  EXPECT_EQ(back.key_offset, -32768);
  EXPECT_EQ(back.part_lens[9], -1);
}

TEST(SortWorkPath, CompanyZeroUsesTheCurrentDirectory) {
  std::strcpy(ses_module_code, "KXOE");
  std::strcpy(ses_company, "00");
  char out[SORT_PATH_SIZE];
  ASSERT_EQ(sort_work_path(out, SORT_CONTROL_FILE), 0);
  EXPECT_STREQ(out, "WORK00.DAT");
  ASSERT_EQ(sort_work_path(out, 0), 0);
  // The first digit is n and the next two are the station: 0, then 00.
  EXPECT_STREQ(out, "SORT000.DAT");
  ASSERT_EQ(sort_work_path(out, 2), 0);
  EXPECT_STREQ(out, "SORT200.DAT");
}

// A record file written by hand: record 0 the big-endian header, then records.
void write_record_file(const std::string& path, int rec_len, std::int32_t highest,
                       const std::vector<std::vector<std::uint8_t>>& records) {
  // The header takes up a whole record, so record 1 starts at byte rec_len.
  std::vector<std::uint8_t> b(static_cast<std::size_t>(rec_len), 0);
  const std::int32_t header[4] = {1, highest, highest, highest};
  // The shift runs 24, 16, 8, 0, which puts the high byte first: 2 becomes 00 00 00 02.
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k)
      b[static_cast<std::size_t>(4 * i + k)] = static_cast<std::uint8_t>(header[i] >> (24 - 8 * k));
  // Nothing is padded here, so each record must already be rec_len bytes long.
  for (const auto& r : records) b.insert(b.end(), r.begin(), r.end());
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // tested code opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class SortWorkDir : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QUSER", dir_.path().c_str(), 1);
    std::strcpy(ses_module_code, "KXOE");
    // Any company but "00" will do; with that one the dictionary is not opened.
    std::strcpy(ses_company, "01");
  }
  void TearDown() override {
    unsetenv("QUSER");
    std::strcpy(ses_company, "00");
  }
  // The dictionary KXOE01FR.DAT whose last record names path entry `entry`,
  // and a path table whose entry 3 is "<dir>work/".
  void write_files(std::uint8_t entry) {
    std::vector<std::uint8_t> first(148, 0), last(148, 0);
    // The table ends at entry 3, so using this record by mistake would give a name without a
    // directory.
    first[28] = 9;  // only the last record counts
    last[28] = entry;
    write_record_file(dir_.path() + "KXOE01FR.DAT", 148, 2, {first, last});
    std::vector<std::vector<std::uint8_t>> entries;
    for (int e = 1; e <= 3; ++e) {
      std::vector<std::uint8_t> p(52, 0);
      // Entries 1 and 2 lead elsewhere, so that an entry number off by one shows in the path.
      const std::string d = e == 3 ? dir_.path() + "work/" : "/elsewhere/";
      std::memcpy(p.data(), d.data(), d.size());
      entries.push_back(p);
    }
    write_record_file(dir_.path() + "UTPATHTB.DAT", 52, 3, entries);
  }
  TempDir dir_;
};

TEST_F(SortWorkDir, TheDictionarysLastRecordNamesThePathEntry) {
  // Station 7 on company 01, whose dictionary's last record names entry 3.
  write_files(3);
  (void)sys_station_number();  // the station is found once per process
  const int saved = sys_current_station;
  sys_current_station = 7;
  char out[SORT_PATH_SIZE];
  // EXPECT rather than ASSERT, because a mismatch must not skip the line that restores the
  // station.
  EXPECT_EQ(sort_work_path(out, SORT_CONTROL_FILE), 0);
  EXPECT_EQ(std::string(out), dir_.path() + "work/WORK07.DAT");
  EXPECT_EQ(sort_work_path(out, 1), 0);
  EXPECT_EQ(std::string(out), dir_.path() + "work/SORT107.DAT");
  sys_current_station = saved;
}

TEST_F(SortWorkDir, EntryZeroOrNoDictionaryMeansNoDirectory) {
  write_files(0);
  char out[SORT_PATH_SIZE];
  ASSERT_EQ(sort_work_path(out, SORT_CONTROL_FILE), 0);
  EXPECT_STREQ(out, "WORK00.DAT");
  // A dictionary that cannot be opened is no error: the code is 0 and the name has no directory.
  std::strcpy(ses_company, "02");  // no KXOE02FR.DAT
  ASSERT_EQ(sort_work_path(out, 0), 0);
  EXPECT_STREQ(out, "SORT000.DAT");
}

TEST_F(SortWorkDir, SortRequestWritesTheRequestsInOrderAndEndsForSort00) {
  write_files(3);
  // Building the path does not create the directory, and creating the control file fails without
  // it.
  std::filesystem::create_directory(dir_.path() + "work");
  SortRequest a = picking_request();
  SortRequest b = picking_request();
  std::strcpy(b.next_program, "PKXOE52");
  b.first = 7;
  const SortRequest* requests[] = {&a, &b, nullptr};
  // Emptied so that the text checked below can only come from this call.
  pgm_request_text[0] = 0;
  // Success leaves sort_request by the PgmReturn exception, so an ordinary return is the failure.
  try {
    (void)sort_request(requests);
    FAIL() << "sort_request returned";
  } catch (const PgmReturn&) {
  }
  EXPECT_STREQ(pgm_request_text, "SORT0002.OVR");
  std::ifstream f(dir_.path() + "work/WORK00.DAT", std::ios::binary);
  const std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(f)), {});
  // Comparing exactly 396 bytes also shows that the file has no header and nothing after the
  // second request.
  std::vector<std::uint8_t> want(2 * SORT_REQUEST_SIZE);
  sort_request_encode(a, want.data());
  sort_request_encode(b, want.data() + SORT_REQUEST_SIZE);
  EXPECT_EQ(got, want);
}

TEST_F(SortWorkDir, ACreateFailureIsReturned) {
  write_files(3);  // the directory "work/" does not exist
  SortRequest a = picking_request();
  const SortRequest* requests[] = {&a, nullptr};
  // The code has passed through sort_request_error, so this also shows that reporting keeps it.
  EXPECT_EQ(sort_request(requests), 1);
}

}  // namespace
