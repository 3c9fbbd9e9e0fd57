// The key index against SQLite, the same work in one run.
//
// Both get N distinct keys of 8 characters with a record number, inserted in
// random order, each searched once, half of them deleted, then every key
// searched again. The index lives in a key area of a data file opened shared,
// as a station opens it, with node 0 locked by every call; SQLite gets a table
// with an index, journal_mode=OFF and synchronous=OFF (the index keeps no
// journal either), one statement per operation, each prepared once, each its
// own transaction. Prints each phase's time for both, the index's calls per
// operation through the system-call table (fcntl, pread, pwrite) and how many
// of them were system calls (a transfer that the file's shared mapping served
// is none), and as its last line the ratios SQLite time / index time.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lib/idx.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "platform/os_calls.h"

namespace {

// The same generated keys and the same four phase orders are replayed through the index and then
// through SQLite, and the two sets of times are compared. The options shape one key list and one
// Plan, which both runs only read. Each run checks what every operation returned and ends the
// program on a wrong answer, so a printed time comes only from a run whose answers were right. On
// the index side each phase must read its clock first and its call counts second, because taking
// the counts also clears them for the next phase.
struct Options {
  int keys = 200000;
  int node_size = 1024;
  unsigned seed = 1;
  std::string dir = "./";
  bool index_only = false;  // for profiling the index alone
};

constexpr int kChars = 8;
// An index entry is the 8 characters followed by the record number in 4 bytes, 12 bytes in all.
constexpr int kKeyLen = kChars + 4;
constexpr int kAreaBase = 3 * 64;  // a master whose own records end where the area starts

[[noreturn]] void die(const char* what, long code) {
  std::fprintf(stderr, "index_vs_sqlite: %s (%ld)\n", what, code);
  std::exit(1);
}

// Options come as name and value pairs, so the loop steps by two. The directory is later joined to
// file names by plain concatenation and must therefore end in a slash, as the default does.
Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--keys") {
      o.keys = std::atoi(argv[i + 1]);
    } else if (a == "--node-size") {
      o.node_size = std::atoi(argv[i + 1]);
    } else if (a == "--seed") {
      o.seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    } else if (a == "--index-only") {
      o.index_only = std::atoi(argv[i + 1]) != 0;
    } else if (a == "--dir") {
      o.dir = argv[i + 1];
    } else {
      die("unknown option", i);
    }
  }
  // Two keys are the least that give the delete phase an operation (2 / 2 = 1), and the
  // per-operation averages divide by that count. A node of at least three keys keeps max_keys / 2
  // in make_area from being zero.
  if (o.keys < 2 || idx_node_capacity(o.node_size, kKeyLen) < 3) die("bad sizes", o.node_size);
  return o;
}

// The text has no terminating NUL, so it must be compared and copied by length (kChars), never as
// a C string.
struct Key {
  char text[kChars];
  std::uint32_t recno;
};

// Each round draws only as many keys as are still lacking, then drops duplicates, until the count
// is reached. With 5 wanted and one duplicate drawn, the first round leaves 4 and the second draws
// 1.
std::vector<Key> make_keys(const Options& o) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 rng(o.seed);
  std::vector<std::string> seen;
  std::vector<Key> keys;
  while (static_cast<int>(keys.size()) < o.keys) {
    std::vector<Key> batch;
    for (int i = static_cast<int>(keys.size()); i < o.keys; ++i) {
      Key k;
      for (char& c : k.text) c = alphabet[rng() % 36];
      k.recno = 0;
      batch.push_back(k);
    }
    for (const Key& k : batch) keys.push_back(k);
    // std::unique removes only neighbours that are equal, so the keys must be sorted first.
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) { return std::memcmp(a.text, b.text, kChars) < 0; });
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const Key& a, const Key& b) {
                             return std::memcmp(a.text, b.text, kChars) == 0;
                           }),
               keys.end());
  }
  // The shuffle undoes the sorting above; without it the keys would be inserted in ascending
  // order. Record numbers are given afterwards, from 1 by position, so they say nothing about a
  // key's place in the alphabet.
  std::shuffle(keys.begin(), keys.end(), rng);
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i].recno = static_cast<std::uint32_t>(i + 1);
  return keys;
}

// The record number is stored high byte first, so that comparing bytes gives numeric order: 258
// becomes 0, 0, 1, 2 and sorts after 255, which is 0, 0, 0, 255.
void index_key(const Key& k, std::uint8_t* out) {
  std::memcpy(out, k.text, kChars);
  out[8] = static_cast<std::uint8_t>(k.recno >> 24);
  out[9] = static_cast<std::uint8_t>(k.recno >> 16);
  out[10] = static_cast<std::uint8_t>(k.recno >> 8);
  out[11] = static_cast<std::uint8_t>(k.recno);
}

using Clock = std::chrono::steady_clock;
// The steady clock never runs backwards, so a change of the system time during a phase cannot
// distort it.
double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The four phases' orders: insert, search, delete (the first half), search again.
struct Plan {
  std::vector<int> insert, search, erase, again;
};

// The insert order is simply 0 to n - 1, since make_keys has already shuffled the keys. The other
// three phases each get a shuffle of their own, so none repeats the order of another by design.
Plan make_plan(int n, unsigned seed) {
  std::mt19937 rng(seed * 7 + 3);
  Plan p;
  for (int i = 0; i < n; ++i) p.insert.push_back(i);
  p.search = p.insert;
  std::shuffle(p.search.begin(), p.search.end(), rng);
  p.erase = p.insert;
  std::shuffle(p.erase.begin(), p.erase.end(), rng);
  // Cutting after the shuffle makes the deleted half a random one. An odd count rounds down: of 5
  // keys, 2 are deleted.
  p.erase.resize(static_cast<std::size_t>(n / 2));
  p.again = p.insert;
  std::shuffle(p.again.begin(), p.again.end(), rng);
  return p;
}

// Both sides fill the time; the call figures are filled for the index alone and stay zero for
// SQLite.
struct Phase {
  double ms = 0;
  double fcntl = 0, pread = 0, pwrite = 0;  // per operation
  double syscalls = 0;  // of those, the ones the file's shared mapping did not serve
};

struct Result {
  Phase insert, search, erase, again;
  int height = 0, max_keys = 0;
};

// ---------------------------------------------------------------------------
// The index

struct Area {
  int master = -1;
  int slot = -1;
};

// Builds the data file with its header node, reopens it, sets up a slot for the key area by hand
// and writes the free nodes through that slot. The caller owns both slots and must give them up.
Area make_area(const Options& o) {
  int max_keys = idx_node_capacity(o.node_size, kKeyLen);
  // One node is allowed for every max_keys / 2 keys, plus 64 to spare. If a node held 50 keys,
  // 200000 keys would get 200000 / 25 + 64 = 8064 nodes.
  std::int32_t capacity = o.keys / (max_keys / 2) + 64;
  std::string path = o.dir + "KXBN0101.DAT";
  int m;
  int rc = rec_create(path.c_str(), 1, &m);
  if (rc != RC_OK) die("create", rc);
  // One buffer holds the master's 192 bytes and node 0 behind them, so a single write puts the
  // area's header at kAreaBase.
  std::vector<std::uint8_t> head(kAreaBase + o.node_size, 0);
  std::memset(head.data(), 'M', kAreaBase);
  IndexHeader h{};
  // Node 0 is the header, so the first free node is 1. The height stays 0 from the initializer:
  // the index starts empty.
  h.next_free = 1;
  h.capacity = capacity;
  h.key_len = kKeyLen;
  h.max_keys = static_cast<std::int16_t>(max_keys);
  h.max_height = IDX_MAX_LEVELS;
  h.state = IDX_USABLE;
  idx_header_put(h, head.data() + kAreaBase);
  if ((rc = rec_write(head.data(), 0, static_cast<int>(head.size()), m)) != RC_OK) die("write", rc);
  // the free nodes: records of the node size, counted from the area's base
  std::vector<std::uint8_t> free_node(static_cast<std::size_t>(o.node_size), 0xFF);
  (void)rec_close(m);
  Area a;
  if ((rc = rec_open(path.c_str(), 0, &a.master)) != RC_OK) die("open", rc);
  a.slot = rec_free_slot();
  if (a.slot < 0) die("no slot", 0);
  // These fields make the slot an area inside the master's file: nodes are counted in units of the
  // node size from area_base. Here use_count carries the master's slot number, not a count.
  FileSlot& s = file_slots[a.slot];
  s.handle = REC_HANDLE_AREA;
  s.rec_len = o.node_size;
  s.file_no = 2;
  // The lengths 5 and 3 include the terminating NUL of each string.
  std::memcpy(s.module, "KXBN", 5);
  std::memcpy(s.company, "01", 3);
  s.type = 'K';
  s.area_base = kAreaBase;
  s.use_count = a.master;
  // This must follow the slot's setup, as it writes through it. Every node up to the capacity is
  // written before any phase is timed.
  for (std::int32_t n = 1; n <= capacity; ++n) {
    if ((rc = rec_write(free_node.data(), n, o.node_size, a.slot)) != RC_OK) die("write", rc);
  }
  return a;
}

// Turns the counters since the last clearing into averages per operation. For 100 operations with
// 400 fcntl, 300 pread and 100 pwrite calls, 350 of the transfers mapped, syscalls is 4 + 3 + 1 -
// 3.5 = 4.5.
void count_calls(Phase* p, long ops) {
  p->fcntl = static_cast<double>(os_fault_calls(OsCall::Fcntl)) / static_cast<double>(ops);
  p->pread = static_cast<double>(os_fault_calls(OsCall::Pread)) / static_cast<double>(ops);
  p->pwrite = static_cast<double>(os_fault_calls(OsCall::Pwrite)) / static_cast<double>(ops);
  const long mapped = os_fault_mapped(OsCall::Pread) + os_fault_mapped(OsCall::Pwrite);
  p->syscalls =
      p->fcntl + p->pread + p->pwrite - static_cast<double>(mapped) / static_cast<double>(ops);
  os_fault_clear();
}

void run_index(const Options& o, const std::vector<Key>& keys, const Plan& plan, Result* r) {
  Area a = make_area(o);
  // All entries are encoded before the clock starts, in one block: entry i begins at byte i * 12.
  std::vector<std::uint8_t> all(keys.size() * kKeyLen);
  for (std::size_t i = 0; i < keys.size(); ++i) index_key(keys[i], &all[i * kKeyLen]);
  std::vector<char> gone(keys.size(), 0);
  std::uint8_t buf[kKeyLen];

  // Drops the calls that building the area made, so that the insert phase counts only its own.
  os_fault_clear();
  auto t0 = Clock::now();
  for (int i : plan.insert) {
    int rc = idx_insert(&all[static_cast<std::size_t>(i) * kKeyLen], a.slot);
    if (rc != RC_OK) die("idx_insert", rc);
  }
  r->insert.ms = ms_since(t0);
  count_calls(&r->insert, static_cast<long>(plan.insert.size()));

  t0 = Clock::now();
  for (int i : plan.search) {
    // The call gets a copy, so the encoded table stays intact for the later phases whatever
    // happens to the buffer.
    std::memcpy(buf, &all[static_cast<std::size_t>(i) * kKeyLen], kKeyLen);
    std::int32_t got = idx_search(buf, kKeyLen, 0, a.slot);
    if (got != static_cast<std::int32_t>(keys[static_cast<std::size_t>(i)].recno)) {
      die("idx_search", got);
    }
  }
  r->search.ms = ms_since(t0);
  count_calls(&r->search, static_cast<long>(plan.search.size()));

  t0 = Clock::now();
  for (int i : plan.erase) {
    std::memcpy(buf, &all[static_cast<std::size_t>(i) * kKeyLen], kKeyLen);
    int rc = idx_delete(buf, a.slot);
    if (rc != RC_OK) die("idx_delete", rc);
    gone[static_cast<std::size_t>(i)] = 1;
  }
  r->erase.ms = ms_since(t0);
  count_calls(&r->erase, static_cast<long>(plan.erase.size()));

  t0 = Clock::now();
  for (int i : plan.again) {
    std::memcpy(buf, &all[static_cast<std::size_t>(i) * kKeyLen], kKeyLen);
    std::int32_t got = idx_search(buf, kKeyLen, 0, a.slot);
    // A deleted key must now give the negated not-found code, and a surviving key its record
    // number as before. This catches both a delete that left its key behind and one that lost
    // another key.
    std::int32_t want = gone[static_cast<std::size_t>(i)]
                            ? -RC_KEY_NOT_FOUND
                            : static_cast<std::int32_t>(keys[static_cast<std::size_t>(i)].recno);
    if (got != want) die("idx_search again", got);
  }
  r->again.ms = ms_since(t0);
  count_calls(&r->again, static_cast<long>(plan.again.size()));

  // The header is read after the last phase, so the height reported is that of the tree once half
  // its keys are gone.
  std::uint8_t raw[IDX_HEADER_SIZE];
  if (rec_read(raw, 0, IDX_HEADER_SIZE, a.slot) != RC_OK) die("header", 0);
  IndexHeader h;
  idx_header_get(raw, &h);
  r->height = h.height;
  r->max_keys = h.max_keys;
  // The area's slot was filled by hand and is freed by hand; only the master's slot goes through
  // rec_close.
  file_slots[a.slot].handle = REC_HANDLE_FREE;
  (void)rec_close(a.master);
}

// ---------------------------------------------------------------------------
// SQLite

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
  return st;
}

// The database file must not already hold a table named keys, or CREATE TABLE fails and the
// program ends.
void run_sqlite(const Options& o, const std::vector<Key>& keys, const Plan& plan, Result* r) {
  std::string path = o.dir + "bench.db";
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  check(sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                     "CREATE TABLE keys(k BLOB NOT NULL, r INTEGER NOT NULL);"
                     "CREATE INDEX keys_k ON keys(k);",
                     nullptr, nullptr, nullptr),
        db, "schema");
  sqlite3_stmt* ins = prepare(db, "INSERT INTO keys(k, r) VALUES(?1, ?2)");
  sqlite3_stmt* sel = prepare(db, "SELECT r FROM keys WHERE k = ?1");
  sqlite3_stmt* del = prepare(db, "DELETE FROM keys WHERE k = ?1");
  std::vector<char> gone(keys.size(), 0);

  auto t0 = Clock::now();
  for (int i : plan.insert) {
    const Key& k = keys[static_cast<std::size_t>(i)];
    // SQLITE_STATIC makes SQLite use the bytes in place without copying; the key list outlives
    // every statement here.
    sqlite3_bind_blob(ins, 1, k.text, kChars, SQLITE_STATIC);
    sqlite3_bind_int64(ins, 2, k.recno);
    check(sqlite3_step(ins), db, "insert");
    sqlite3_reset(ins);
  }
  r->insert.ms = ms_since(t0);

  // Serves both search phases. Before the deletes no key is marked gone, so every key must be
  // found.
  auto search = [&](const std::vector<int>& order, const char* what) {
    for (int i : order) {
      const Key& k = keys[static_cast<std::size_t>(i)];
      sqlite3_bind_blob(sel, 1, k.text, kChars, SQLITE_STATIC);
      int rc = sqlite3_step(sel);
      check(rc, db, what);
      bool want = !gone[static_cast<std::size_t>(i)];
      // The row's presence is checked first, and the column is read only when there is a row. Both
      // must happen before the reset, which discards the row.
      if ((rc == SQLITE_ROW) != want ||
          (want && sqlite3_column_int64(sel, 0) != static_cast<sqlite3_int64>(k.recno))) {
        die(what, i);
      }
      // The select stops at its first row, so the reset is what ends the read and lets the
      // statement be bound again.
      sqlite3_reset(sel);
    }
  };
  t0 = Clock::now();
  search(plan.search, "select");
  r->search.ms = ms_since(t0);

  t0 = Clock::now();
  for (int i : plan.erase) {
    const Key& k = keys[static_cast<std::size_t>(i)];
    sqlite3_bind_blob(del, 1, k.text, kChars, SQLITE_STATIC);
    check(sqlite3_step(del), db, "delete");
    sqlite3_reset(del);
    gone[static_cast<std::size_t>(i)] = 1;
  }
  r->erase.ms = ms_since(t0);

  t0 = Clock::now();
  search(plan.again, "select again");
  r->again.ms = ms_since(t0);

  // Statements are finalized first because sqlite3_close refuses to close a connection that still
  // has some.
  sqlite3_finalize(ins);
  sqlite3_finalize(sel);
  sqlite3_finalize(del);
  sqlite3_close(db);
}

// The total in milliseconds becomes microseconds per operation: 500 ms over 200000 operations is
// 2.50.
void print_row(const char* name, const Phase& ix, const Phase& sq, long ops) {
  std::printf("%-13s %10.1f %10.1f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", name, ix.ms, sq.ms,
              1000.0 * ix.ms / static_cast<double>(ops), 1000.0 * sq.ms / static_cast<double>(ops),
              ix.fcntl, ix.pread, ix.pwrite, ix.syscalls);
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  std::vector<Key> keys = make_keys(o);
  Plan plan = make_plan(o.keys, o.seed);
  Result ix, sq;
  run_index(o, keys, plan, &ix);
  if (o.index_only) {
    std::printf("index: insert %.1f search %.1f delete %.1f search again %.1f ms\n", ix.insert.ms,
                ix.search.ms, ix.erase.ms, ix.again.ms);
    return 0;
  }
  run_sqlite(o, keys, plan, &sq);
  std::printf("%d keys of %d characters and a record number; node size %d (%d keys), height %d\n",
              o.keys, kChars, o.node_size, ix.max_keys, ix.height);
  std::printf("%-13s %10s %10s %8s %8s %8s %8s %8s %8s\n", "phase", "index ms", "sqlite ms",
              "idx us", "sql us", "fcntl", "pread", "pwrite", "syscalls");
  print_row("insert", ix.insert, sq.insert, static_cast<long>(plan.insert.size()));
  print_row("search", ix.search, sq.search, static_cast<long>(plan.search.size()));
  print_row("delete half", ix.erase, sq.erase, static_cast<long>(plan.erase.size()));
  print_row("search again", ix.again, sq.again, static_cast<long>(plan.again.size()));
  // The two search phases are added before dividing, so the longer one weighs more. With 300 + 200
  // ms against 100 + 150 ms the ratio is 2.00; above 1 the index was faster.
  double search_ratio = (sq.search.ms + sq.again.ms) / (ix.search.ms + ix.again.ms);
  std::printf("ratios: insert %.2f search %.2f delete %.2f\n", sq.insert.ms / ix.insert.ms,
              search_ratio, sq.erase.ms / ix.erase.ms);
  return 0;
}
