// Stations at scale: N processes doing random adds, re-keying puts and deletes
// on one kit-made data file with five keys, each logging what it committed;
// then the check. First without kills, then the same work in rounds, each
// round ending with one station killed (SIGKILL from inside, at a seeded
// system call of its own, so that it dies in the middle of whatever it was
// doing).
//
// The file: module KXSB, file 1, code (T 12, primary key 2), station (I) and
// counter (L) in key 3, counter in key 4, name (T 20) in key 5, group (I)
// and code in key 6. A put changes the counter and the name: three keys move.
//
// A station's log (one per station, kept across rounds; each line written
// with one write() to a file opened O_APPEND):
//   a code counter              before an add;  A code recno counter  after it answered 0
//   p code counter name         before a put;  P code  after it answered 0
//   d code                      before a delete;  D code  after it answered 0
//   R first-sequence [victim]   where a round of the station begins
// A station starting a round takes its records back from its log: those
// added and not since given to a delete.
//
// The check after each round, against the logs: a record whose add answered
// 0 and whose delete was not begun must be there with its last committed
// values (or the values of a put begun after them); one whose delete answered
// 0 must be gone; no code may be there twice or come from nowhere. Then the
// kit's check of every header, free mark and index: without kills it must
// find nothing; after a kill it may find faults only when the file's first
// key area is marked unusable (the mark of a killed station), and kxkit
// reindex must then leave nothing to find.
//
// Usage: stations --dir DIR [--stations N] [--ops N] [--kills N] [--seed S]
// A kill round's first stage ends when its victim dies (the others finish
// the operation under way); after the check its second stage does what the
// stations had left.
// Prints, per phase: operations done, kills, records lost, indexes unequal
// (marked, unmarked), after reindex, and seconds. Exit 1 when a record was
// lost or an index was wrong without the mark.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "platform/os_calls.h"
#include "tools/kit/kit.h"

namespace {

constexpr const char* kModule = "KXSB";
constexpr const char* kFile = "KXSB0101.DAT";
constexpr int kMaxOwn = 100;  // records a station keeps at most

struct Options {
  std::string dir;
  int stations = 8;
  long ops = 100000;
  int kills = 100;
  unsigned seed = 20261226;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "stations: %s\n", what.c_str());
  std::exit(2);
}

void write_sources(const std::string& src, int capacity) {
  std::filesystem::create_directories(src + "dict");
  std::ofstream(src + "demo.toml")
      << "[paths]\nentries = [\"user/\"]\n[[company]]\nmodule = \"KXSB\"\ncode = \"01\"\n";
  std::ofstream d(src + "dict/KXSB.toml");
  d << "module = \"KXSB\"\nwork_path = 1\n[[file]]\nnumber = 1\nname = \"STATIONS\"\n"
    << "capacity = " << capacity << "\nrecord_length = 80\nkeys = [2, 3, 4, 5, 6]\n"
    << "control = [{no = 1, type = \"L\"}, {no = 2, type = \"L\"}, {no = 3, type = \"L\"}, "
       "{no = 4, type = \"L\"}]\n"
    << "fields = [{no = 1, type = \"T\", len = 12}, {no = 2, type = \"I\"}, {no = 3, type = "
       "\"L\"},\n  {no = 4, type = \"T\", len = 20}, {no = 5, type = \"I\"}, {no = 6, type = "
       "\"T\", len = 30}]\n";
  const char* keys[][3] = {{"2", "P", "[1]"},
                           {"3", "S", "[2, 3]"},
                           {"4", "S", "[3]"},
                           {"5", "S", "[4]"},
                           {"6", "S", "[5, 1]"}};
  for (auto& k : keys)
    d << "[[file]]\nnumber = " << k[0] << "\ntype = \"K\"\nmaster = 1\nkind = \"" << k[1]
      << "\"\nnode_size = 256\nparts = " << k[2] << "\n";
}

// ---- the data set ----

// The kit's own lines (each fault it finds, each file it rebuilds) go to
// /dev/null while it runs: the figures are the output.
class Quiet {
 public:
  Quiet() {
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = ::dup(1);
    err_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::close(null);
  }
  ~Quiet() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(out_, 1);
    ::dup2(err_, 2);
    ::close(out_);
    ::close(err_);
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  int out_, err_;
};

struct DataSet {
  std::string dir, src, data;
  std::int64_t first_area_state = 0;  // byte offset of the first area's state

  void make(int capacity) {
    std::filesystem::remove_all(dir);
    write_sources(src, capacity);
    KitContext ctx;
    if (kit_prepare(ctx, dir + "set/", src, true) != 0 || kit_run(ctx, false) != 0)
      die("the kit could not write the data set");
    data = ctx.user + kFile;
    int slot = -1;
    FileListEntry list[] = {{-1, DD_SHARED, &slot}, {0, 0, nullptr}};
    if (dd_open_files(kModule, "01", list) != 0) die("the new data set does not open");
    first_area_state = file_slots[file_slots[slot].key_slot[0]].area_base + IDX_STATE_OFFSET;
    lock_release_all();
    rec_close_all();
  }
  bool marked() const {
    std::ifstream in(data, std::ios::binary);
    in.seekg(first_area_state);
    char c = 0;
    in.get(c);
    return c != static_cast<char>(IDX_USABLE);
  }
  int check() const {
    const Quiet q;
    KitContext ctx;
    if (kit_prepare(ctx, dir + "set/", src, false) != 0 || kit_run(ctx, true) != 0) return -1;
    return ctx.faults;
  }
  int reindex() const {
    const Quiet q;
    KitContext ctx;
    if (kit_prepare(ctx, dir + "set/", src, false) != 0) return -1;
    return kit_reindex_step(ctx, kFile);
  }
};

// ---- the logs ----

struct Want {
  bool must = false;  // must be there
  bool may = false;   // may be there
  std::set<std::int32_t> counters;
  std::int32_t recno = 0;
};

// Reads one station's log into the model (codes of all stations together).
void replay(const std::string& log, std::map<std::string, Want>* model) {
  std::ifstream in(log);
  std::string line;
  std::map<std::string, std::int32_t> begun;  // the counter of the put under way
  while (std::getline(in, line)) {
    std::istringstream l(line);
    char what = 0;
    std::string code;
    l >> what >> code;
    Want& w = (*model)[code];
    std::int32_t counter = 0;
    if (what == 'a') {  // may be there when the station died inside the add
      l >> counter;
      w = Want{false, true, {counter}, 0};
    } else if (what == 'A') {
      std::int32_t recno = 0;
      l >> recno >> counter;
      w = Want{true, true, {counter}, recno};
    } else if (what == 'p') {  // the old counter or the new one
      l >> counter;
      w.counters.insert(counter);
      begun[code] = counter;
    } else if (what == 'P') {
      w.counters = {begun[code]};
    } else if (what == 'd') {
      w.must = false;
    } else if (what == 'D') {
      w.must = w.may = false;
      w.counters.clear();
    }
  }
}

// The records a station takes back: added, never given to a delete.
std::vector<std::pair<std::int32_t, std::string>> own_records(const std::string& log) {
  std::map<std::string, std::int32_t> own;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    char what = 0;
    std::string code;
    l >> what >> code;
    if (what == 'A') {
      std::int32_t recno = 0;
      l >> recno;
      own[code] = recno;
    } else if (what == 'd') {
      own.erase(code);
    }
  }
  std::vector<std::pair<std::int32_t, std::string>> v;
  for (auto& [code, recno] : own) v.emplace_back(recno, code);
  return v;
}

void log_line(int fd, const std::string& line) {
  const std::string l = line + "\n";
  if (::write(fd, l.data(), l.size()) != static_cast<long>(l.size())) ::_exit(120);
}

// ---- a station ----

long g_kill_at = 0;
long g_calls = 0;
OsCallTable g_real;
void count_call() {
  if (++g_calls == g_kill_at) ::kill(::getpid(), SIGKILL);
}
long kill_pread(int fd, void* b, std::size_t n, long off) {
  count_call();
  return g_real.pread(fd, b, n, off);
}
long kill_pwrite(int fd, const void* b, std::size_t n, long off) {
  count_call();
  return g_real.pwrite(fd, b, n, off);
}
int kill_fcntl(int fd, int cmd, void* fl) {
  count_call();
  return g_real.fcntl_lock(fd, cmd, fl);
}

int fill(int s, const std::string& code, std::int16_t station, std::int32_t counter,
         const std::string& name) {
  const std::int16_t group = static_cast<std::int16_t>(counter % 7);
  if (dd_clear_group(2, s) || dd_put_field(2, 1, code.c_str(), s) ||
      dd_put_field(2, 2, &station, s) || dd_put_field(2, 3, &counter, s) ||
      dd_put_field(2, 4, name.c_str(), s) || dd_put_field(2, 5, &group, s) ||
      dd_put_field(2, 6, "STATION RECORD", s))
    return 1;
  return 0;
}

std::string name_of(std::mt19937& rng) {
  static const char* const names[] = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS",
                                      "FORD",  "GRANT", "HAYES", "IRWIN", "JONES"};
  return std::string(names[rng() % 10]) + " " + std::to_string(rng() % 1000);
}

// One station's round: `ops` operations or until `stop` is set; exit status
// 0, or 100 + the failing step when the library answered what it must not.
// Shared between the stations of a round and the process that runs them.
struct Shared {
  int stop;       // set once the round's victim is dead
  long done[32];  // operations each station began this round
};

int station_round(int st, long ops, long first_seq, unsigned seed, const std::string& log,
                  long kill_at, volatile Shared* shared) {
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return 101;
  int s = -1;
  FileListEntry list[] = {{-1, DD_SHARED, &s}, {0, 0, nullptr}};
  msg_shown = 1;
  if (dd_open_files(kModule, "01", list) != 0) return 0;  // marked by a station killed before
  auto own = own_records(log);
  log_line(fd, "R " + std::to_string(first_seq) + (kill_at > 0 ? " victim" : ""));
  if (kill_at > 0) {
    g_real = os_calls;
    g_kill_at = kill_at;
    os_calls.pread = kill_pread;
    os_calls.pwrite = kill_pwrite;
    os_calls.fcntl_lock = kill_fcntl;
  }
  std::mt19937 rng(seed);
  for (long i = 0; i < ops && shared->stop == 0; ++i) {
    msg_shown = 1;
    shared->done[st] = i + 1;
    const int pick = static_cast<int>(rng() % 10);
    if (own.empty() || (pick < 4 && own.size() < kMaxOwn)) {
      char code[24];
      std::snprintf(code, sizeof code, "S%02d%09ld", st % 100, (first_seq + i) % 1000000000);
      const auto counter = static_cast<std::int32_t>(rng() % 100000);
      const std::string name = name_of(rng);
      if (fill(s, code, static_cast<std::int16_t>(st), counter, name) != 0) return 102;
      log_line(fd, "a " + std::string(code) + " " + std::to_string(counter));
      std::int32_t n = 0;
      const int rc = rec_op(2, &n, s, 'A');
      if (rc != 0) return 0;  // a file a killed station left marked, or full
      log_line(fd,
               "A " + std::string(code) + " " + std::to_string(n) + " " + std::to_string(counter));
      own.emplace_back(n, code);
    } else if (pick < 7) {
      auto& [recno, code] = own[rng() % own.size()];
      std::int32_t n = recno;
      if (lock_acquire_record_wait(n, s) != 0) return 103;
      const auto counter = static_cast<std::int32_t>(rng() % 100000);
      const std::string name = name_of(rng);
      if (rec_op(2, &n, s, 'G') != 0) return 104;
      if (dd_put_field(2, 3, &counter, s) || dd_put_field(2, 4, name.c_str(), s)) return 105;
      log_line(fd, "p " + code + " " + std::to_string(counter));
      if (rec_op(2, &n, s, 'P') != 0) return 0;
      log_line(fd, "P " + code);
      lock_release_record(n, s);
    } else {
      const std::size_t k = rng() % own.size();
      std::int32_t n = own[k].first;
      const std::string code = own[k].second;
      own.erase(own.begin() + static_cast<long>(k));
      log_line(fd, "d " + code);
      if (rec_op(2, &n, s, 'D') != 0) return 0;
      log_line(fd, "D " + code);
    }
  }
  return 0;
}

// ---- the check ----

struct Tally {
  long lost = 0;     // records missing or changed
  long doubled = 0;  // twice, from nowhere, or back after a delete
};

Tally check_records(const std::vector<std::string>& logs) {
  std::map<std::string, Want> model;
  for (const auto& l : logs) replay(l, &model);
  Tally t;
  int slot = -1;
  FileListEntry list[] = {{-1, DD_SHARED, &slot}, {0, 0, nullptr}};
  if (dd_open_files(kModule, "01", list) != 0) die("the file does not open for the check");
  RecordFileHeader h{};
  if (rec_read_header(&h, slot) != 0) die("the header cannot be read");
  std::set<std::string> seen;
  for (std::int32_t r = 1; r <= h.capacity; ++r) {
    if (rec_is_free(r, slot) == 0) continue;
    std::int32_t n = r;
    char code[16] = {};
    std::int32_t counter = 0;
    if (rec_op(2, &n, slot, 'g') != 0 || dd_get_field(2, 1, code, slot) ||
        dd_get_field(2, 3, &counter, slot))
      die("record " + std::to_string(r) + " cannot be read");
    std::string c(code);
    while (!c.empty() && c.back() == ' ') c.pop_back();
    if (!seen.insert(c).second) ++t.doubled;
    auto it = model.find(c);
    if (it == model.end() || !it->second.may) {
      ++t.doubled;
      continue;
    }
    if (!it->second.counters.count(counter)) {
      std::fprintf(stderr, "stations: record %d (%s) holds counter %d, not what was committed\n", r,
                   c.c_str(), counter);
      ++t.lost;
    }
  }
  lock_release_all();
  rec_close_all();
  for (const auto& [code, w] : model)
    if (w.must && !seen.count(code)) {
      std::fprintf(stderr, "stations: record %s (record %d) is lost\n", code.c_str(), w.recno);
      ++t.lost;
    }
  return t;
}

struct Phase {
  long ops = 0;
  int kills = 0;
  long lost = 0, doubled = 0;
  int marked = 0, unmarked = 0, after_reindex = 0;
  double seconds = 0;
};

// One stage of a round: every station with operations left does them; the
// victim (when not -1) dies at its seeded call and the others then stop.
// Answers whether the victim was killed.
bool run_stage(const Options& o, const std::vector<std::string>& logs, volatile Shared* shared,
               const std::vector<long>& quota, long first_seq, int victim, long kill_at,
               std::mt19937& rng) {
  shared->stop = 0;
  std::vector<pid_t> pids(static_cast<std::size_t>(o.stations), -1);
  for (int st = 0; st < o.stations; ++st) {
    shared->done[st] = 0;
    const unsigned seed = rng();
    if (quota[st] < 1) continue;
    const pid_t pid = ::fork();
    if (pid < 0) die("fork");
    if (pid == 0)
      ::_exit(station_round(st, quota[st], first_seq, seed, logs[st], st == victim ? kill_at : 0,
                            shared));
    pids[st] = pid;
  }
  bool killed = false;
  if (victim >= 0 && pids[victim] > 0) {
    int status = 0;
    ::waitpid(pids[victim], &status, 0);
    killed = WIFSIGNALED(status);
    shared->stop = 1;  // the others end their operation under way and stop
    if (!killed && WEXITSTATUS(status) != 0)
      die("station " + std::to_string(victim) + " failed: " + std::to_string(WEXITSTATUS(status)));
  }
  for (int st = 0; st < o.stations; ++st) {
    if (st == victim || pids[st] < 0) continue;
    int status = 0;
    ::waitpid(pids[st], &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      die("station " + std::to_string(st) + " failed: " + std::to_string(WEXITSTATUS(status)));
  }
  return killed;
}

// The check after a stage: the kit's check (reindex where it found faults
// or the mark) and the records against the logs.
void check_stage(DataSet& set, const std::vector<std::string>& logs, Phase* p) {
  const bool marked = set.marked();
  const int faults = set.check();
  if (faults < 0) die("the check could not run");
  if (faults > 0) {
    if (marked) {
      ++p->marked;
    } else {
      ++p->unmarked;
    }
  }
  if (marked || faults > 0) {
    if (set.reindex() != 0) die("reindex failed");
    if (set.check() != 0) ++p->after_reindex;
  }
  const Tally t = check_records(logs);
  p->lost += t.lost;
  p->doubled += t.doubled;
}

// Runs the phase: one round of every station without kills; with kills,
// `kills` rounds whose first stage ends with a seeded station killed at a
// seeded system call of its own, and whose second stage (after the check and
// the reindex) does the operations the stations had left, so that both
// phases do the same work.
Phase run_phase(const Options& o, DataSet& set, bool kills) {
  Phase p;
  const int rounds = kills ? o.kills : 1;
  const long per_round = std::max(1L, o.ops / rounds);
  void* block =
      ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) die("mmap");
  auto* shared = static_cast<volatile Shared*>(block);
  std::vector<std::string> logs;
  for (int st = 0; st < o.stations; ++st) {
    logs.push_back(set.dir + "log" + std::to_string(st));
    std::filesystem::remove(logs.back());
  }
  std::mt19937 rng(o.seed + (kills ? 1 : 0));
  const auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    const int victim = kills ? static_cast<int>(rng() % o.stations) : -1;
    const long kill_at = kills ? 1 + static_cast<long>(rng() % (per_round * 25)) : 0;
    std::vector<long> quota(static_cast<std::size_t>(o.stations), per_round);
    const long first = 2L * r * per_round;
    if (run_stage(o, logs, shared, quota, first, victim, kill_at, rng)) ++p.kills;
    check_stage(set, logs, &p);
    if (!kills) continue;
    for (int st = 0; st < o.stations; ++st) quota[st] = per_round - shared->done[st];
    bool left = false;
    for (long q : quota) left = left || q > 0;
    if (!left) continue;
    (void)run_stage(o, logs, shared, quota, first + per_round, -1, 0, rng);
    check_stage(set, logs, &p);
  }
  p.seconds = seconds_since(t0);
  for (const auto& l : logs) {
    std::ifstream in(l);
    std::string line;
    while (std::getline(in, line))
      if (line[0] == 'A' || line[0] == 'P' || line[0] == 'D') ++p.ops;
  }
  ::munmap(block, sizeof(Shared));
  return p;
}

void print(const char* what, const Phase& p) {
  std::printf(
      "stations %s: operations %ld, kills %d, records lost %ld, doubled %ld, indexes unequal %d "
      "(marked %d, unmarked %d), after reindex %d, seconds %.1f\n",
      what, p.ops, p.kills, p.lost, p.doubled, p.marked + p.unmarked, p.marked, p.unmarked,
      p.after_reindex, p.seconds);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const char* v = argv[i + 1];
    if (a == "--dir") {
      o.dir = v;
    } else if (a == "--stations") {
      o.stations = std::atoi(v);
    } else if (a == "--ops") {
      o.ops = std::atol(v);
    } else if (a == "--kills") {
      o.kills = std::atoi(v);
    } else if (a == "--seed") {
      o.seed = static_cast<unsigned>(std::atol(v));
    } else {
      die("unknown argument " + a);
    }
  }
  if (o.dir.empty() || o.stations < 1 || o.stations > 32 || o.ops < 1 || o.kills < 0)
    die("usage: stations --dir DIR [--stations N] [--ops N] [--kills N] [--seed S]");
  if (o.dir.back() != '/') o.dir += '/';
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  DataSet set;
  set.dir = o.dir + "data/";
  set.src = o.dir + "kit/";
  const int capacity = o.stations * kMaxOwn + 16;
  set.make(capacity);
  const Phase plain = run_phase(o, set, false);
  print("without kills", plain);
  Phase killed;
  if (o.kills > 0) {
    set.make(capacity);
    killed = run_phase(o, set, true);
    print("with kills", killed);
  }
  const bool bad = plain.lost || plain.doubled || plain.marked || plain.unmarked || killed.lost ||
                   killed.doubled || killed.unmarked || killed.after_reindex || plain.after_reindex;
  return bad ? 1 : 0;
}
