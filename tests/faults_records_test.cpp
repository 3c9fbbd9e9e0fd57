// Record operations and key indexes under faults: the Nth system call of a
// kind made to fail with EIO, ENOSPC, EINTR or EAGAIN (through the platform
// layer's table), and stations killed with SIGKILL in the middle of their
// work. After each, the kit's check either passes or names the damage, the
// kit's reindex repairs it, and every record whose add answered 0 is there.
//
// The data set is one master of three keys whose nodes hold three keys each,
// so that a handful of records already makes trees of several levels, and
// every insert or delete splits, rotates or merges somewhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "platform/os_calls.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
}

constexpr const char* kModule = "KXTF";
constexpr const char* kDataFile = "KXTF0101.DAT";

// File 1: code (T 8, primary key 2), station (I) and counter (L) in key 3,
// counter in key 4, a text. Nodes of 64 bytes: three keys each.
constexpr const char* kDict = R"(module = "KXTF"
work_path = 1

[[file]]
number = 1
name = "FAULT FILE"
capacity = 160
record_length = 40
keys = [2, 3, 4]
control = [
  { no = 1, type = "L" }, { no = 2, type = "L" }, { no = 3, type = "L" }, { no = 4, type = "L" },
]
fields = [
  { no = 1, type = "T", len = 8 },
  { no = 2, type = "I" },
  { no = 3, type = "L" },
  { no = 4, type = "T", len = 20 },
]

[[file]]
number = 2
name = "CODE"
type = "K"
master = 1
kind = "P"
node_size = 64
capacity = 260
parts = [1]

[[file]]
number = 3
name = "STATION"
type = "K"
master = 1
node_size = 64
capacity = 260
parts = [2, 3]

[[file]]
number = 4
name = "COUNTER"
type = "K"
master = 1
node_size = 64
capacity = 260
parts = [3]
)";

constexpr const char* kDemo = R"([paths]
entries = ["user/"]

[[company]]
module = "KXTF"
code = "01"
)";

struct Rec {
  std::int16_t station = 0;
  std::int32_t counter = 0;
  bool operator==(const Rec&) const = default;
};
using Model = std::map<std::string, Rec>;  // code -> fields

// A data set of the one file above, written by the kit.
class FaultSet : public ::testing::Test {
 protected:
  TempDir tmp;
  std::string sources;
  std::string data;  // the data file's path
  int slot = -1;

  void SetUp() override {
    sources = tmp.path() + "kit/";
    ASSERT_EQ(::mkdir(sources.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((sources + "dict").c_str(), 0755), 0);
    write_text(sources + "demo.toml", kDemo);
    write_text(sources + "dict/KXTF.toml", kDict);
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, tmp.path() + "set/", sources, true), 0);
    ASSERT_EQ(kit_run(ctx, false), 0);
    data = ctx.user + kDataFile;
    msg_shown = 1;  // no messages on the test's console
  }
  void TearDown() override {
    os_fault_clear();
    close();
    msg_shown = 0;
  }
  void open() {
    FileListEntry list[] = {{-1, DD_SHARED, &slot}, {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(kModule, "01", list), 0);
  }
  void close() {
    lock_release_all();
    rec_close_all();
    slot = -1;
  }
  int area(int i) const { return file_slots[slot].key_slot[i]; }

  void fill(const std::string& code, const Rec& r) {
    ASSERT_EQ(dd_clear_group(2, slot), 0);
    ASSERT_EQ(dd_put_field(2, 1, code.c_str(), slot), 0);
    ASSERT_EQ(dd_put_field(2, 2, &r.station, slot), 0);
    ASSERT_EQ(dd_put_field(2, 3, &r.counter, slot), 0);
    ASSERT_EQ(dd_put_field(2, 4, "TEXT", slot), 0);
  }
  // The kit's check of the whole data set: the number of faults it named.
  int check() {
    KitContext ctx;
    if (kit_prepare(ctx, tmp.path() + "set/", sources, false) != 0) return -1;
    if (kit_run(ctx, true) != 0) return -1;
    return ctx.faults;
  }
  int reindex() {
    KitContext ctx;
    if (kit_prepare(ctx, tmp.path() + "set/", sources, false) != 0) return -1;
    return kit_reindex_step(ctx, kDataFile);
  }
  // Every live record of the file, by code (closes the file again).
  Model scan(std::string* why) {
    Model m;
    open();
    RecordFileHeader h{};
    if (rec_read_header(&h, slot) != 0) *why = "header cannot be read";
    for (std::int32_t r = 1; r <= h.capacity; ++r) {
      if (rec_is_free(r, slot) == 0) continue;
      std::int32_t n = r;
      if (rec_op(2, &n, slot, 'g') != 0) *why = "record " + std::to_string(r) + " cannot be read";
      char code[16] = {};
      Rec v;
      if (dd_get_field(2, 1, code, slot) || dd_get_field(2, 2, &v.station, slot) ||
          dd_get_field(2, 3, &v.counter, slot))
        *why = "fields of record " + std::to_string(r);
      std::string c(code);
      while (!c.empty() && c.back() == ' ') c.pop_back();
      if (m.count(c)) *why = "code " + c + " twice";
      m[c] = v;
    }
    close();
    return m;
  }
};

// ---- injected faults ----

constexpr int kErrors[] = {OS_EIO, OS_ENOSPC, OS_EINTR, OS_EAGAIN};
constexpr OsCall kKinds[] = {OsCall::Pread, OsCall::Pwrite, OsCall::Fcntl, OsCall::Fstat,
                             OsCall::Lseek};

const char* kind_name(OsCall k) {
  switch (k) {
    case OsCall::Pread:
      return "pread";
    case OsCall::Pwrite:
      return "pwrite";
    case OsCall::Fcntl:
      return "fcntl";
    case OsCall::Fstat:
      return "fstat";
    case OsCall::Lseek:
      return "lseek";
    default:
      return "?";
  }
}

// One operation under test: run() makes it on the open file and answers its
// code; outcome() gives the records the file must hold afterwards, for an
// answer of 0 (ok) and for a failure (either of the two when `maybe` lists
// one, that is, what the operation was about to do).
struct Operation {
  std::string name;
  std::function<int()> run;
  Model ok;
  Model failed;
  // When true, a failure may also leave the file as after success.
  bool either = true;
  // A put answers 0 when a key call failed: the index routine has reported
  // the failure and marked the index unusable, which the check names.
  bool marks_quietly = false;
};

class InjectedFaults : public FaultSet {
 protected:
  Bytes pristine;
  Model base;
  long operations = 0;
  long fired = 0;

  // 40 records, then the data file's bytes are kept to start each trial from.
  void populate(int count) {
    open();
    std::mt19937 rng(7);
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (int i : order) {
      char code[16];
      std::snprintf(code, sizeof code, "C%07d", i * 10);
      const Rec r{static_cast<std::int16_t>(i % 5), (i * 37) % 101};
      fill(code, r);
      std::int32_t n = 0;
      ASSERT_EQ(rec_op(2, &n, slot, 'A'), 0);
      base[code] = r;
    }
    close();
  }
  void keep() { pristine = read_bytes(data); }

  // Runs `op` with call `nth` of `kind` failing with `err`, then checks the
  // file. Answers whether the fault fired (false: the operation ran clean).
  bool trial(const Operation& op, OsCall kind, long nth, int err) {
    close();
    write_bytes(data, pristine);
    open();
    if (HasFatalFailure()) return false;
    os_fault_clear();
    os_fault_arm(kind, nth, err);
    msg_shown = 1;
    const int rc = op.run();
    const bool hit = os_fault_fired() > 0;
    os_fault_clear();
    close();
    ++operations;
    if (hit) ++fired;
    const std::string where = op.name + " with " + kind_name(kind) + " call " +
                              std::to_string(nth) + " failing with errno " + std::to_string(err) +
                              ": answer " + std::to_string(rc);
    if (!hit || (rc == 0 && !op.marks_quietly)) {
      // A clean run, or a fault retried away: the file is whole as it is.
      EXPECT_EQ(check(), 0) << where;
    } else if (check() != 0) {
      EXPECT_EQ(reindex(), 0) << where;
      EXPECT_EQ(check(), 0) << where << " (after reindex)";
    }
    std::string why;
    const Model now = scan(&why);
    EXPECT_EQ(why, "") << where;
    if (rc == 0) {
      EXPECT_TRUE(now == op.ok) << where << ": records differ from the operation's result";
    } else {
      EXPECT_TRUE(now == op.failed || (op.either && now == op.ok))
          << where << ": records lost or changed";
    }
    return hit;
  }

  // N = 1, 2, ... for every kind and error until the operation runs with no
  // fault left to fire.
  void sweep(const Operation& op) {
    for (OsCall kind : kKinds) {
      for (int err : kErrors) {
        for (long nth = 1; nth < 10000; ++nth) {
          if (!trial(op, kind, nth, err) || HasFailure()) break;
        }
        if (HasFailure()) return;
      }
    }
  }
};

TEST_F(InjectedFaults, RecordOperationsOnAFileWithThreeKeys) {
  populate(40);
  keep();
  const Rec fresh{3, 55};
  Operation add{"add", nullptr, base, base};
  add.ok["C0000005"] = fresh;
  add.run = [&] {
    fill("C0000005", fresh);
    std::int32_t n = 0;
    return rec_op(2, &n, slot, 'A');
  };
  sweep(add);

  // Put of record 17: both secondary keys change (a put never re-indexes the
  // primary key, so its code stays).
  open();
  std::int32_t target = 17;
  ASSERT_EQ(rec_op(2, &target, slot, 'g'), 0);
  char code[16] = {};
  ASSERT_EQ(dd_get_field(2, 1, code, slot), 0);
  close();
  std::string old_code(code);
  Operation put{"put", nullptr, base, base};
  put.ok[old_code] = Rec{4, 99};
  put.marks_quietly = true;
  put.run = [&] {
    std::int32_t n = target;
    if (lock_acquire_record(n, slot) != 0) return -1;
    int rc = rec_op(2, &n, slot, 'G');
    if (rc != 0) return rc;
    const Rec r{4, 99};
    fill(old_code, r);
    rc = rec_op(2, &n, slot, 'P');
    lock_release_record(n, slot);
    return rc;
  };
  sweep(put);

  Operation del{"delete", nullptr, base, base};
  del.ok.erase(old_code);
  del.run = [&] {
    std::int32_t n = target;
    return rec_op(2, &n, slot, 'D');
  };
  sweep(del);
  std::printf("record operations: %ld runs, %ld with a fault that fired\n", operations, fired);
}

// idx_insert and idx_delete alone: the file is kept with one record's key
// missing from an area (the insert puts it back), or with a stray key that
// names a free record (the delete takes it out), so that success leaves the
// file whole and the check tells what a failure left.
TEST_F(InjectedFaults, IndexInsertAndDelete) {
  populate(40);
  const Bytes full = read_bytes(data);
  for (int a = 0; a < 3; ++a) {
    {
      const std::int32_t recno = a == 0 ? 1 : a == 1 ? 20 : 40;
      write_bytes(data, full);
      open();
      std::uint8_t key[64] = {};
      int len = 0;
      std::int32_t n = recno;
      ASSERT_EQ(rec_op(2, &n, slot, 'g'), 0);
      ASSERT_EQ(idx_build_key(key, recno, slot, area(a), &len), 0);
      std::uint8_t copy[64];
      std::memcpy(copy, key, sizeof copy);
      ASSERT_EQ(idx_delete(copy, area(a)), 0);
      close();
      keep();
      const std::string at = " of record " + std::to_string(recno) + ", area " + std::to_string(a);
      Operation ins{"idx_insert" + at, nullptr, base, base};
      ins.run = [&] { return idx_insert(key, area(a)); };
      sweep(ins);
      if (HasFailure()) return;

      // The whole file plus a key of record 150, which is free.
      write_bytes(data, full);
      std::uint8_t stray[64];
      std::memcpy(stray, key, sizeof stray);
      kit_put32(stray + len - 4, 150);
      open();
      ASSERT_EQ(idx_insert(stray, area(a)), 0);
      close();
      keep();
      Operation del{"idx_delete" + at, nullptr, base, base};
      del.run = [&] {
        std::uint8_t k[64];
        std::memcpy(k, stray, sizeof k);
        return idx_delete(k, area(a));
      };
      sweep(del);
      if (HasFailure()) return;
    }
  }
  std::printf("index operations: %ld runs, %ld with a fault that fired\n", operations, fired);
}

// ---- killed stations ----

// In a station that is to die: every pread, pwrite and lock call is counted,
// and the one numbered `kill_at` ends the process with SIGKILL before it is
// made, so the station dies at a point the seed chooses, in the middle of
// whatever operation it was making.
long kill_at = 0;
long kill_count = 0;
OsCallTable real_calls;
void count_toward_kill() {
  if (++kill_count == kill_at) ::kill(::getpid(), SIGKILL);
}
long kill_pread(int fd, void* b, std::size_t n, long off) {
  count_toward_kill();
  return real_calls.pread(fd, b, n, off);
}
long kill_pwrite(int fd, const void* b, std::size_t n, long off) {
  count_toward_kill();
  return real_calls.pwrite(fd, b, n, off);
}
int kill_fcntl(int fd, int cmd, void* fl) {
  count_toward_kill();
  return real_calls.fcntl_lock(fd, cmd, fl);
}

// A line "A code recno" after an add answered 0, "d code recno" before a
// delete and "D code recno" after it answered 0, straight to the log.
void log_line(int fd, char what, const std::string& code, std::int32_t recno) {
  const std::string line = std::string(1, what) + " " + code + " " + std::to_string(recno) + "\n";
  if (::write(fd, line.data(), line.size()) != static_cast<long>(line.size())) ::_exit(120);
}

class KilledStations : public FaultSet {};

TEST_F(KilledStations, OneOfThreeKilledAtASeededMomentManyTimesOver) {
  constexpr int kStations = 3;
  constexpr int kOps = 40;
  constexpr int kMaxRounds = 200;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Ten records to start every round from.
  open();
  std::set<std::string> start;
  for (int i = 0; i < 10; ++i) {
    const std::string code = "BASE" + std::to_string(1000 + i);
    fill(code, Rec{9, i});
    std::int32_t n = 0;
    ASSERT_EQ(rec_op(2, &n, slot, 'A'), 0);
    start.insert(code);
  }
  close();
  const Bytes pristine = read_bytes(data);
  std::mt19937 seeded(20261226);
  int kills = 0, rounds = 0, repaired = 0, refused = 0;
  for (; rounds < kMaxRounds && std::chrono::steady_clock::now() < until; ++rounds) {
    write_bytes(data, pristine);
    const int victim = static_cast<int>(seeded() % kStations);
    const long at = 1 + static_cast<long>(seeded() % 1500);
    std::vector<std::string> logs;
    std::vector<std::unique_ptr<ChildStation>> stations;
    for (int st = 0; st < kStations; ++st) {
      logs.push_back(tmp.path() + "log" + std::to_string(st));
      const std::string log = logs.back();
      const unsigned seed = seeded();
      stations.push_back(std::make_unique<ChildStation>([&, st, log, seed](ChildStation& me) {
        ::alarm(30);  // a station that waits for ever ends with SIGALRM
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        if (fd < 0) return 101;
        me.await();  // start together
        int s = -1;
        FileListEntry list[] = {{-1, DD_SHARED, &s}, {0, 0, nullptr}};
        // An open may meet what a station that died left (a key area
        // marked or half-split) and refuse the file, which is an answer.
        if (dd_open_files(kModule, "01", list) != 0) return 98;
        msg_shown = 1;
        if (st == victim) {
          real_calls = os_calls;
          kill_at = at;
          os_calls.pread = kill_pread;
          os_calls.pwrite = kill_pwrite;
          os_calls.fcntl_lock = kill_fcntl;
        }
        std::mt19937 rng(seed);
        std::vector<std::pair<std::int32_t, std::string>> own;
        int failures = 0;
        for (int i = 0; i < kOps; ++i) {
          msg_shown = 1;
          const int pick = static_cast<int>(rng() % 4);
          if (own.empty() || pick < 2) {
            char code[16];
            std::snprintf(code, sizeof code, "S%dR%02dN%02d", st, rounds % 100, i);
            const auto station = static_cast<std::int16_t>(st);
            const std::int32_t counter = static_cast<std::int32_t>(rng() % 1000);
            if (dd_clear_group(2, s) || dd_put_field(2, 1, code, s) ||
                dd_put_field(2, 2, &station, s) || dd_put_field(2, 3, &counter, s))
              return 103;
            std::int32_t n = 0;
            if (rec_op(2, &n, s, 'A') == 0) {
              log_line(fd, 'A', code, n);
              own.emplace_back(n, code);
            } else {
              ++failures;
            }
          } else if (pick == 2) {
            std::int32_t n = own[rng() % own.size()].first;
            if (lock_acquire_record(n, s) != 0) {
              ++failures;
              continue;
            }
            const std::int32_t c = static_cast<std::int32_t>(rng() % 1000);
            if (rec_op(2, &n, s, 'G') != 0 || dd_put_field(2, 3, &c, s) ||
                rec_op(2, &n, s, 'P') != 0)
              ++failures;
            lock_release_record(n, s);
          } else {
            const std::size_t k = rng() % own.size();
            std::int32_t n = own[k].first;
            log_line(fd, 'd', own[k].second, n);
            // A delete that answers a key code has freed the record all the
            // same, so the number is no longer this station's either way
            // (another station's add may take it).
            if (rec_op(2, &n, s, 'D') == 0)
              log_line(fd, 'D', own[k].second, n);
            else
              ++failures;
            own.erase(own.begin() + static_cast<long>(k));
          }
        }
        return std::min(failures, 99);
      }));
    }
    for (auto& st : stations) st->signal();
    for (int st = 0; st < kStations; ++st) {
      const int rc = stations[st]->join();
      if (st == victim && rc == -1) {
        ++kills;
      } else {
        // Every other station ends by itself: none waited for ever on what
        // the dead one held (a hang ends it with SIGALRM, that is -1).
        ASSERT_GE(rc, 0) << "round " << rounds << ": station " << st << " ended by a signal";
        ASSERT_LT(rc, 100) << "round " << rounds << ": station " << st << " failed with " << rc;
        refused += rc;
      }
    }
    // The records each station was told were added, less those it was told
    // were deleted; a delete under way when the station died may or may not
    // have happened.
    std::set<std::string> must = start, may_go;
    std::map<std::string, std::int32_t> where_added;
    for (const std::string& log : logs) {
      std::ifstream in(log);
      char what;
      std::string code;
      std::int32_t recno = 0;
      while (in >> what >> code >> recno) {
        where_added[code] = recno;
        if (what == 'A') must.insert(code);
        if (what == 'd') {
          must.erase(code);
          may_go.insert(code);
        }
        if (what == 'D') may_go.erase(code);
      }
    }
    const int faults = check();
    ASSERT_GE(faults, 0);
    if (faults > 0) {
      ++repaired;
      ASSERT_EQ(reindex(), 0) << "round " << rounds;
      ASSERT_EQ(check(), 0) << "round " << rounds << " (after reindex)";
    }
    std::string why;
    const Model now = scan(&why);
    ASSERT_EQ(why, "") << "round " << rounds;
    for (const std::string& code : must)
      ASSERT_TRUE(now.count(code))
          << "round " << rounds << ": record " << code << " (record " << where_added[code]
          << ") lost; station " << victim << " killed at call " << at << "; check named " << faults
          << " faults";
    for (const auto& [code, rec] : now) {
      (void)rec;
      const bool ours = code.rfind("BASE", 0) == 0 || code.rfind("S", 0) == 0;
      EXPECT_TRUE(ours) << "round " << rounds << ": record " << code << " from nowhere";
    }
  }
  EXPECT_GT(kills, rounds / 2);
  std::printf(
      "killed stations: %d rounds, %d kills survived, %d repaired by reindex, %d refused "
      "operations\n",
      rounds, kills, repaired, refused);
}

// A station killed at seeded moments of its adds, re-keying puts and deletes,
// alone on the file so that every fault the check finds is its own: after
// each kill the first key area is either unmarked and the whole file sound,
// or marked ('Y', which the next open refuses); never unmarked and wrong.
// Reindex then gives back every record whose add answered 0 and whose delete
// was not begun.
TEST_F(KilledStations, AKilledStationLeavesTheFileSoundOrItsFirstAreaMarked) {
  constexpr int kRounds = 60;
  constexpr int kOps = 24;
  // A first add gives the areas their places in the file.
  open();
  fill("BASE0000", Rec{9, 1});
  std::int32_t first = 0;
  ASSERT_EQ(rec_op(2, &first, slot, 'A'), 0);
  const std::int32_t area_base = file_slots[area(0)].area_base;
  close();
  const Bytes pristine = read_bytes(data);
  std::mt19937 seeded(4711);
  int kills = 0, marked = 0, sound = 0;
  for (int round = 0; round < kRounds; ++round) {
    write_bytes(data, pristine);
    const long at = 1 + static_cast<long>(seeded() % 700);
    const unsigned seed = seeded();
    const std::string log = tmp.path() + "log";
    ChildStation victim([&](ChildStation&) {
      ::alarm(30);
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
      if (fd < 0) return 101;
      int s = -1;
      FileListEntry list[] = {{-1, DD_SHARED, &s}, {0, 0, nullptr}};
      if (dd_open_files(kModule, "01", list) != 0) return 98;
      msg_shown = 1;
      real_calls = os_calls;
      kill_at = at;
      kill_count = 0;
      os_calls.pread = kill_pread;
      os_calls.pwrite = kill_pwrite;
      os_calls.fcntl_lock = kill_fcntl;
      std::mt19937 rng(seed);
      std::vector<std::pair<std::int32_t, std::string>> own;
      for (int i = 0; i < kOps; ++i) {
        const int pick = static_cast<int>(rng() % 3);
        if (own.empty() || pick == 0) {
          char code[16];
          std::snprintf(code, sizeof code, "K%02dN%02d", round, i);
          const std::int16_t station = 1;
          const auto counter = static_cast<std::int32_t>(rng() % 1000);
          if (dd_clear_group(2, s) || dd_put_field(2, 1, code, s) ||
              dd_put_field(2, 2, &station, s) || dd_put_field(2, 3, &counter, s))
            return 103;
          std::int32_t n = 0;
          if (rec_op(2, &n, s, 'A') != 0) return 104;
          log_line(fd, 'A', code, n);
          own.emplace_back(n, code);
        } else if (pick == 1) {
          std::int32_t n = own[rng() % own.size()].first;
          const auto c = static_cast<std::int32_t>(rng() % 1000);
          if (rec_op(2, &n, s, 'G') != 0 || dd_put_field(2, 3, &c, s) || rec_op(2, &n, s, 'P') != 0)
            return 105;
        } else {
          const std::size_t k = rng() % own.size();
          std::int32_t n = own[k].first;
          log_line(fd, 'd', own[k].second, n);
          if (rec_op(2, &n, s, 'D') != 0) return 106;
          own.erase(own.begin() + static_cast<long>(k));
        }
      }
      return 0;
    });
    const int rc = victim.join();
    ASSERT_TRUE(rc == -1 || rc == 0) << "round " << round << ": station failed with " << rc;
    if (rc == 0) continue;  // the seeded moment lay past its last operation
    ++kills;
    const Bytes now = read_bytes(data);
    ASSERT_GT(now.size(), static_cast<std::size_t>(area_base + IDX_STATE_OFFSET));
    const std::uint8_t state = now[static_cast<std::size_t>(area_base + IDX_STATE_OFFSET)];
    const int faults = check();
    if (state == IDX_USABLE) {
      ASSERT_EQ(faults, 0) << "round " << round << ": killed at call " << at
                           << " with the first area unmarked and the file wrong";
      ++sound;
    } else {
      ASSERT_EQ(state, IDX_UNUSABLE) << "round " << round;
      ++marked;
      int s = -1;
      FileListEntry list[] = {{-1, DD_SHARED, &s}, {0, 0, nullptr}};
      EXPECT_EQ(dd_open_files(kModule, "01", list), -1) << "round " << round;
      close();
      ASSERT_EQ(reindex(), 0) << "round " << round;
      ASSERT_EQ(check(), 0) << "round " << round << " (after reindex)";
    }
    std::set<std::string> must = {"BASE0000"};
    std::ifstream in(log);
    char what;
    std::string code;
    std::int32_t recno = 0;
    while (in >> what >> code >> recno) {
      if (what == 'A') must.insert(code);
      if (what == 'd') must.erase(code);
    }
    std::string why;
    const Model records = scan(&why);
    ASSERT_EQ(why, "") << "round " << round;
    for (const std::string& c : must)
      ASSERT_TRUE(records.count(c)) << "round " << round << ": record " << c << " lost";
  }
  EXPECT_GT(kills, kRounds / 2);
  EXPECT_GT(marked, 0);
  std::printf("killed station: %d kills, %d left the first area marked, %d left the file sound\n",
              kills, marked, sound);
}

}  // namespace
