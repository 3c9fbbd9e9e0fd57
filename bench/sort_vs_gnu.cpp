// The sort benchmark's driver (bench/sort_vs_gnu.sh runs it):
//   sort_vs_gnu gen DIR N SEED  writes DIR/DATA.DAT, a work file of the picking
//                               list's shape (record 0 a header, then N records
//                               of 82 bytes whose first 78 are the key), and the
//                               same records as lines in DIR/LINES.TXT
//   sort_vs_gnu mem             prints the bytes of SORT00's pool block
//   sort_vs_gnu sort DIR N      sorts DATA.DAT in place through SORT00's request
//                               loop, temporary files in DIR
//   sort_vs_gnu calls DIR N     the same, then prints the transfers per record
//                               through the system-call table and how many were
//                               system calls (a mapped file's transfer is none)
//   sort_vs_gnu check DIR OUT   checks that DATA.DAT is sorted by its key and
//                               holds the lines of OUT (GNU sort's output), key
//                               for key and record for record
// Every byte of the records is printable and not a blank, so that a line is
// one field and the key is characters 1-78 of it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "lib/rec.h"
#include "platform/os_calls.h"
#include "sort/sort.h"

namespace {

constexpr int kRec = 82;
constexpr int kKey = 78;

std::string digits(std::uint64_t v, int width) {
  std::string s(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0 && v; --i, v /= 10)
    s[static_cast<std::size_t>(i)] = char('0' + v % 10);
  return s;
}

// One picking-list work record (Items order): warehouse, bin, item, customer,
// order number, filler, and the order line's number outside the key.
std::string make_record(std::mt19937_64& rng, std::uint64_t line) {
  std::string r = digits(rng() % 3 + 1, 2);                    // 0: warehouse
  r += "B" + digits(rng() % 400, 5);                           // 2: bin
  r += "ITEM-" + digits(rng() % 20000, 16);                    // 8: item number
  r += "C" + digits(rng() % 5000, 5);                          // 29: customer
  r += digits(rng() % 100000000, 8);                           // 35: order number
  r += std::string(static_cast<std::size_t>(kKey - 43), '_');  // 43: the rest of the key
  r += digits(line % 10000, 4);                                // 78: line record
  return r;
}

int gen(const std::string& dir, std::uint64_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::ofstream data(dir + "DATA.DAT", std::ios::binary);
  std::ofstream lines(dir + "LINES.TXT", std::ios::binary);
  data << std::string(kRec, '\0');
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::string r = make_record(rng, i + 1);
    data << r;
    lines << r << '\n';
  }
  return data && lines ? 0 : 1;
}

int run_sort(const std::string& dir, std::int32_t n) {
  SortRequest req;
  const std::string path = dir + "DATA.DAT";
  std::snprintf(req.data_path, sizeof req.data_path, "%s", path.c_str());
  req.first = 1;
  req.end = n + 1;
  req.rec_len = kRec;
  req.key_len = kKey;
  std::uint8_t bytes[SORT_REQUEST_SIZE];
  sort_request_encode(req, bytes);
  const std::string control = dir + "WORK00.DAT";
  std::ofstream(control, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  const std::string t0 = dir + "SORT000.DAT", t1 = dir + "SORT100.DAT", t2 = dir + "SORT200.DAT";
  const char* const temps[3] = {t0.c_str(), t1.c_str(), t2.c_str()};
  const int size = sort_buffer_default();
  std::vector<std::uint8_t> block(sort_block_bytes(size));
  char next[SORT_PATH_SIZE];
  return sort_run(control.c_str(), temps, block.data(), size, next);
}

int check(const std::string& dir, const std::string& out) {
  std::ifstream data(dir + "DATA.DAT", std::ios::binary);
  std::ifstream gnu(out, std::ios::binary);
  std::string header(kRec, '\0');
  data.read(header.data(), kRec);
  std::vector<std::string> mine, theirs;
  std::string rec(kRec, '\0'), line;
  while (data.read(rec.data(), kRec)) mine.push_back(rec);
  while (std::getline(gnu, line)) theirs.push_back(line);
  if (mine.size() != theirs.size()) return std::cerr << "record counts differ\n", 1;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (mine[i].compare(0, kKey, theirs[i], 0, kKey) != 0)
      return std::cerr << "keys differ at " << i << "\n", 1;
  }
  std::sort(mine.begin(), mine.end());
  std::sort(theirs.begin(), theirs.end());
  if (mine != theirs) return std::cerr << "records differ\n", 1;
  return 0;
}

int calls(const std::string& dir, std::int32_t n) {
  os_fault_clear();
  const int rc = run_sort(dir, n);
  const long r = os_fault_calls(OsCall::Pread), w = os_fault_calls(OsCall::Pwrite);
  const long sys = r - os_fault_mapped(OsCall::Pread) + w - os_fault_mapped(OsCall::Pwrite);
  std::printf("SORT00 per record: pread %.3f pwrite %.3f; system calls %.3f (of them %ld in all)\n",
              double(r) / n, double(w) / n, double(sys) / n, sys);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "gen" && argc == 5) return gen(argv[2], std::stoull(argv[3]), std::stoull(argv[4]));
  if (mode == "mem") return std::cout << sort_block_bytes(sort_buffer_default()) << "\n", 0;
  if (mode == "sort" && argc == 4) return run_sort(argv[2], std::stoi(argv[3]));
  if (mode == "check" && argc == 4) return check(argv[2], argv[3]);
  if (mode == "calls" && argc == 4) return calls(argv[2], std::stoi(argv[3]));
  std::cerr
      << "usage: sort_vs_gnu gen DIR N SEED | mem | sort DIR N | calls DIR N | check DIR OUT\n";
  return 2;
}
