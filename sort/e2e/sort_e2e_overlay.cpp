// A test overlay for the sort's end-to-end test (tests/sort_e2e_test.cpp): a
// printing program of the test module KXTS and SORT00 in one executable, as
// the overlays that sort hold them.
//
// KXTS03, first run: writes the station work file "%sKXTS%02dWK.DAT" (QUSER,
// station): record 0 the header {record count (little-endian 32), program
// number 3}, records 1..N of 24 bytes with an 8-digit key in bytes 0-7 (out of
// order, with equal keys) and the record's own number in bytes 8-15; hands it
// to SORT00 with next program "PKXTS03" and ends. Started again by SORT00, it
// finds its program number in the header, checks that the records are in key
// order and that every number 1..N is there once, writes "%sRESULT.TXT" with
// "sorted N" (or what was wrong), deletes the work file and ends the run.
// With KXTS_DATA set the request names that file as the data file instead
// (one that does not exist, or that another station holds), so that SORT00
// fails; with KXTS_BUFFER set, SORT00 sorts with a buffer of that many bytes
// (sort_buffer_size), so that the sort takes several runs and merge passes.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/path.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rec.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "sort/sort.h"
#include "sort/sort_request.h"

namespace {

constexpr int kRecLen = 24;
constexpr int kKeyLen = 8;
constexpr std::int32_t kCount = 5000;

std::string quser() {
  char dir[256];
  path_env_dir("QUSER", dir);
  return dir;
}

std::string work_path() { return quser() + pf_string("KXTS%02dWK.DAT", sys_station_number()); }

[[noreturn]] void finish(const std::string& result) {
  std::ofstream(quser() + "RESULT.TXT") << result << "\n";
  sys_exit(0);
}

std::uint32_t get_le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// The resumed run: checks the sorted work file.
[[noreturn]] void print_sorted(int slot, std::uint32_t count) {
  std::vector<bool> seen(count + 1, false);
  std::uint8_t prev[kRecLen] = {};
  std::string result = pf_string("sorted %ld", static_cast<long>(count));
  for (std::uint32_t i = 1; i <= count; ++i) {
    std::uint8_t rec[kRecLen];
    if (rec_read(rec, static_cast<std::int32_t>(i), kRecLen, slot) != 0) {
      result = pf_string("read failed at %ld", static_cast<long>(i));
      break;
    }
    if (i > 1 && std::memcmp(prev, rec, kKeyLen) > 0) {
      result = pf_string("out of order at %ld", static_cast<long>(i));
      break;
    }
    const std::uint32_t n = static_cast<std::uint32_t>(std::stoul(std::string(rec + 8, rec + 16)));
    if (n < 1 || n > count || seen[n]) {
      result = pf_string("record %ld lost or doubled", static_cast<long>(n));
      break;
    }
    seen[n] = true;
    std::memcpy(prev, rec, kRecLen);
  }
  rec_close(slot);
  std::string path = work_path();
  (void)rec_delete_file(path.data());
  finish(result);
}

// The first run: writes the work file and hands it to SORT00.
[[noreturn]] void write_and_sort() {
  const std::string path = work_path();
  int slot = -1;
  if (rec_create(path.c_str(), 1, &slot) != 0) finish("cannot create the work file");
  std::uint8_t header[kRecLen] = {};
  header[0] = static_cast<std::uint8_t>(kCount);
  header[1] = static_cast<std::uint8_t>(kCount >> 8);
  header[4] = 3;
  int rc = rec_write(header, 0, kRecLen, slot);
  std::uint32_t x = 12345;
  for (std::int32_t i = 1; rc == 0 && i <= kCount; ++i) {
    x = x * 1103515245u + 12345u;
    char rec[kRecLen + 1];
    pf_sprintf(rec, "%08ld%08ld--------", static_cast<long>((x >> 8) % 3000), static_cast<long>(i));
    rc = rec_write(rec, i, kRecLen, slot);
  }
  rec_close(slot);
  if (rc != 0) finish("cannot write the work file");
  SortRequest req;
  pf_sprintf(req.data_path, "%s", path.c_str());
  if (const char* other = std::getenv("KXTS_DATA")) pf_sprintf(req.data_path, "%s", other);
  pf_sprintf(req.next_program, "PKXTS03");
  req.first = 1;
  req.end = kCount + 1;
  req.rec_len = kRecLen;
  req.key_len = kKeyLen;
  req.key_offset = 0;
  if (const char* buffer = std::getenv("KXTS_BUFFER")) sort_buffer_size = std::atoi(buffer);
  const SortRequest* requests[] = {&req, nullptr};
  rc = sort_request(requests);
  finish(pf_string("sort_request failed: %d", rc));
}

void KXTS03() {
  std::strcpy(ses_module_code, "KXTS");
  std::strcpy(ses_company, "00");
  ses_program_number = 3;
  const std::string path = work_path();
  int slot = -1;
  if (rec_open(path.c_str(), 1, &slot) == 0) {
    std::uint8_t header[kRecLen];
    if (rec_read(header, 0, kRecLen, slot) == 0 && header[4] == 3)
      print_sorted(slot, get_le32(header));
    rec_close(slot);
    finish("the work file names another program");
  }
  write_and_sort();
}

const DispatchEntry kTable[] = {
    {"KXTS03", KXTS03, "03"},
    {"SORT00", SORT00, "03"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

int main(int argc, char** argv) {
  pgm_install("KXTS0302.OVR", kTable);
  pgm_main(argc, argv);
}
