// Record operations against SQLite: the same work through rec_op and through
// one SQLite table in one run.
//
// The records have the shape of an order header: 300 bytes, five keys (order
// number primary; customer P.O.; customer number with order number; customer
// name; salesperson with order date). Ours: a data set written by the kit
// (capacity = the record count), opened shared through the dictionary, so
// every read and write asks the lock layer as it would beside other
// stations. SQLite: a table with the same columns and five indexes,
// journal_mode=OFF, synchronous=OFF, one prepared statement per operation,
// each in its own implicit transaction.
//
// Phases, each timed on both sides: add N records; read N at random by record
// number (rowid); change one key field (the customer name) of each record,
// ours locked, read, changed and put as a program would; delete every other
// record. Last line: ratios: add X get Y put Z delete W (SQLite / ours).
//
// Usage: records_vs_sqlite --dir DIR [--records N] [--seed S] [--side ours|sqlite]
//        [--node-size BYTES] (of every key area, default 1024)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "platform/os_calls.h"
#include "tools/kit/kit.h"

namespace {

// One list of made-up orders and one shuffled visiting order are fed to two runs, each of which
// times the same four phases and returns seconds for main to divide. Order i is record i + 1 on
// both sides, and every later phase relies on that. The phases build on each other: reads and
// changes need the added records, and the deletes come last. Our side fills a record field by
// field and then calls rec_op; the SQLite side binds the same values to prepared statements. Our
// side's data set is checked once more after its last phase.
struct Order {
  char number[9];
  char customer[7];
  char name[31];
  char po[21];
  std::int16_t salesperson;
  std::int32_t date;
  double total;
};

std::string random_text(std::mt19937& rng, int len) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s(static_cast<std::size_t>(len), ' ');
  for (char& c : s) c = letters[rng() % 36];
  return s;
}

// The same count and seed give the same orders again. Each text member is one character longer
// than its field, for the NUL that snprintf writes.
std::vector<Order> make_orders(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Order> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Order& o = v[static_cast<std::size_t>(i)];
    // The number is the record number in eight digits, "00000001" for the first order. The modulo
    // keeps it to eight digits, and numbers stay distinct up to 99999999 orders.
    std::snprintf(o.number, sizeof o.number, "%08d", (i + 1) % 100000000);
    // Only 5000 customers exist, so this part of the customer key repeats: 100000 orders give
    // about 20 for each.
    std::snprintf(o.customer, sizeof o.customer, "C%05u", static_cast<unsigned>(rng() % 5000));
    std::snprintf(o.name, sizeof o.name, "%s", random_text(rng, 30).c_str());
    std::snprintf(o.po, sizeof o.po, "%s", random_text(rng, 20).c_str());
    // With 40 salespersons and 2000 dates there are 80000 pairs, so that key must accept
    // duplicates.
    o.salesperson = static_cast<std::int16_t>(rng() % 40);
    o.date = 36000 + static_cast<std::int32_t>(rng() % 2000);
    o.total = (rng() % 1000000) / 100.0;
  }
  return v;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void die(const char* what, int rc) {
  std::fprintf(stderr, "records_vs_sqlite: %s (%d)\n", what, rc);
  std::exit(1);
}

// ---- ours ----

int g_node_size = 1024;

// Writes the two source files that kit_prepare is pointed at. The dict directory must exist
// beforehand, since opening a stream does not create it. Both streams are closed by the time this
// returns, so the text is complete on disk.
void write_sources(const std::string& dir, int n) {
  std::ofstream(dir + "demo.toml")
      << "[paths]\nentries = [\"user/\"]\n[[company]]\nmodule = \"KXBN\"\ncode = \"01\"\n";
  std::ofstream d(dir + "dict/KXBN.toml");
  d << "module = \"KXBN\"\n[[file]]\nnumber = 1\nname = \"ORDER HEADERS\"\ncapacity = " << n
    << "\nrecord_length = 300\nkeys = [3, 4, 5, 6, 7]\n"
       "control = [{no = 1, type = \"L\"}, {no = 2, type = \"L\"}, {no = 3, type = \"L\"}, {no = "
       "4, type = \"L\"}]\n"
       "fields = [{no = 5, type = \"T\", len = 8}, {no = 6, type = \"T\", len = 6}, {no = 7, type "
       "= \"T\", len = 30},\n"
       "  {no = 8, type = \"T\", len = 30}, {no = 9, type = \"T\", len = 30}, {no = 10, type = "
       "\"T\", len = 30},\n"
       "  {no = 18, type = \"J\"}, {no = 24, type = \"I\"}, {no = 34, type = \"D\"},\n"
       "  {no = 46, type = \"T\", len = 20}, {no = 60, type = \"T\", len = 100}]\n";
  // Each row is a key file's number, its kind and the fields it is built from, in order of weight.
  // The numbers are those run_ours fills: [24, 18] is the salesperson, then the date.
  const char* keys[][3] = {{"3", "P", "[5]"},
                           {"4", "S", "[46]"},
                           {"5", "S", "[6, 5]"},
                           {"6", "S", "[7]"},
                           {"7", "S", "[24, 18]"}};
  for (auto& k : keys)
    d << "[[file]]\nnumber = " << k[0] << "\ntype = \"K\"\nmaster = 1\nkind = \"" << k[1]
      << "\"\nnode_size = " << g_node_size << "\nparts = " << k[2] << "\n";
}

struct Times {
  double add = 0, get = 0, put = 0, del = 0;
};

// Transfers and system calls of ours per operation in the phase just ended
// (lock queries and locks are both fcntl; a transfer that the file's shared
// mapping served is no system call).
void calls_per_op(const char* phase, long ops) {
  // Mapped transfers are taken out of the total at the end. With 300 reads, 200 of them mapped,
  // 100 writes, all mapped, and 400 fcntl calls over 100 operations, the system calls are (100 + 0
  // + 400) / 100 = 5.0.
  const long r = os_fault_calls(OsCall::Pread), w = os_fault_calls(OsCall::Pwrite),
             f = os_fault_calls(OsCall::Fcntl);
  const long mr = os_fault_mapped(OsCall::Pread), mw = os_fault_mapped(OsCall::Pwrite);
  std::printf(
      "rec_op  %-6s per op: pread %.1f pwrite %.1f fcntl %.1f; mapped reads %.1f writes %.1f;"
      " system calls %.1f\n",
      phase, double(r) / ops, double(w) / ops, double(f) / ops, double(mr) / ops, double(mw) / ops,
      double(r - mr + w - mw + f) / ops);
  // Each phase starts counting from zero because the one before it ended here.
  os_fault_clear();
}

Times run_ours(const std::string& dir, const std::vector<Order>& orders,
               const std::vector<int>& order) {
  const std::string src = dir + "kit/";
  std::filesystem::create_directories(src + "dict");
  write_sources(src, static_cast<int>(orders.size()));
  KitContext ctx;
  // This pass creates the data set from the sources just written; the pass after the phases turns
  // both flags round and checks it.
  if (kit_prepare(ctx, dir + "ours/", src, true) != 0 || kit_run(ctx, false) != 0)
    die("kit demo", 1);
  int slot = -1;
  // The entry of zeros ends the list. The slot number comes back through the pointer in the first
  // entry.
  FileListEntry list[] = {{-1, DD_SHARED, &slot}, {0, 0, nullptr}};
  int rc = dd_open_files("KXBN", "01", list);
  if (rc != 0) die("dd_open_files", rc);
  Times t;
  const long n_ops = static_cast<long>(orders.size());
  // Preparing and opening the data set made calls too; they must not count towards the adds.
  os_fault_clear();
  auto t0 = std::chrono::steady_clock::now();
  for (const Order& o : orders) {
    // The group is cleared first so that nothing of the previous order remains in fields not set
    // here. The chain stops at the first call that fails.
    if (dd_clear_group(2, slot) || dd_put_field(2, 5, o.number, slot) ||
        dd_put_field(2, 6, o.customer, slot) || dd_put_field(2, 7, o.name, slot) ||
        dd_put_field(2, 46, o.po, slot) || dd_put_field(2, 24, &o.salesperson, slot) ||
        dd_put_field(2, 18, &o.date, slot) || dd_put_field(2, 34, &o.total, slot))
      die("put field", 35);
    std::int32_t n = 0;
    rc = rec_op(2, &n, slot, 'A');
    if (rc != 0) die("add", rc);
  }
  t.add = seconds_since(t0);
  calls_per_op("add", n_ops);
  t0 = std::chrono::steady_clock::now();
  for (int i : order) {
    std::int32_t n = i + 1;
    rc = rec_op(2, &n, slot, 'G');
    if (rc != 0) die("get", rc);
  }
  t.get = seconds_since(t0);
  calls_per_op("get", n_ops);
  t0 = std::chrono::steady_clock::now();
  for (int i : order) {
    std::int32_t n = i + 1;
    // The lock comes before the read, so the record cannot change at another station's hands
    // between this read and the put. The read also fills the other fields, which the put then
    // writes back unchanged.
    if ((rc = lock_acquire_record(n, slot)) != 0) die("lock", rc);
    if ((rc = rec_op(2, &n, slot, 'G')) != 0) die("get for put", rc);
    char name[31];
    std::memcpy(name, orders[static_cast<std::size_t>(i)].name, sizeof name);
    // The first character always changes, so the name's key entry must move: 'A' becomes 'B', 'Z'
    // becomes 'A' and '9' becomes ':'. The list's name can stand for the stored one because each
    // record is visited once.
    name[0] = name[0] == 'Z' ? 'A' : static_cast<char>(name[0] + 1);
    if (dd_put_field(2, 7, name, slot) != 0) die("put name", 35);
    if ((rc = rec_op(2, &n, slot, 'P')) != 0) die("put", rc);
    lock_release_record(n, slot);
  }
  t.put = seconds_since(t0);
  calls_per_op("put", n_ops);
  t0 = std::chrono::steady_clock::now();
  // Steps over every second order from the first: of 5 orders, records 1, 3 and 5 go. That is (5 +
  // 1) / 2 = 3, the count used for the averages.
  for (std::size_t i = 0; i < orders.size(); i += 2) {
    std::int32_t n = static_cast<std::int32_t>(i) + 1;
    if ((rc = rec_op(2, &n, slot, 'D')) != 0) die("delete", rc);
  }
  t.del = seconds_since(t0);
  calls_per_op("delete", (n_ops + 1) / 2);
  (void)rec_close(slot);
  KitContext check;
  // The times are returned only if the data set still checks out without a fault after all four
  // phases; otherwise the program ends here.
  if (kit_prepare(check, dir + "ours/", src, false) != 0 || kit_run(check, true) != 0 ||
      check.faults != 0)
    die("kit check after the run", check.faults);
  return t;
}

// ---- SQLite ----

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, err ? err : "?");
    std::exit(1);
  }
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) die(sql, sqlite3_errcode(db));
  return st;
}

// Runs a statement whose rows are not wanted. The reset makes it ready for the next round but
// keeps the bound values, so each round must bind anew what differs.
void step_done(sqlite3_stmt* st, const char* what) {
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) die(what, rc);
  sqlite3_reset(st);
}

// The database must not already contain the orders table, because creating it again would end the
// run.
Times run_sqlite(const std::string& dir, const std::vector<Order>& orders,
                 const std::vector<int>& order) {
  sqlite3* db = nullptr;
  if (sqlite3_open((dir + "orders.db").c_str(), &db) != SQLITE_OK) die("sqlite open", 1);
  exec(db, "PRAGMA journal_mode=OFF");
  exec(db, "PRAGMA synchronous=OFF");
  // An INTEGER PRIMARY KEY is the rowid itself, so looking up by id goes straight to the table,
  // with no separate index in between.
  exec(db,
       "CREATE TABLE orders(id INTEGER PRIMARY KEY, number TEXT, customer TEXT, name TEXT, addr1 "
       "TEXT,"
       " addr2 TEXT, addr3 TEXT, date INTEGER, salesperson INTEGER, total REAL, po TEXT, rest "
       "TEXT)");
  // Only the order number is unique, matching the one primary key on our side; the other four
  // indexes accept duplicates.
  exec(db, "CREATE UNIQUE INDEX o_number ON orders(number)");
  exec(db, "CREATE INDEX o_po ON orders(po)");
  exec(db, "CREATE INDEX o_customer ON orders(customer, number)");
  exec(db, "CREATE INDEX o_name ON orders(name)");
  exec(db, "CREATE INDEX o_salesperson ON orders(salesperson, date)");
  sqlite3_stmt* ins =
      prepare(db,
              "INSERT INTO orders(id, number, customer, name, addr1, addr2, addr3, date,"
              " salesperson, total, po, rest) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
  sqlite3_stmt* get = prepare(db, "SELECT * FROM orders WHERE id = ?");
  sqlite3_stmt* upd = prepare(db, "UPDATE orders SET name = ? WHERE id = ?");
  sqlite3_stmt* del = prepare(db, "DELETE FROM orders WHERE id = ?");
  // These blanks are bound without copying and must live as long as the insert statement is used.
  // They fill the columns for which the orders have no value.
  const std::string blank30(30, ' '), blank100(100, ' ');
  Times t;
  auto t0 = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const Order& o = orders[i];
    sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(i) + 1);
    // The explicit lengths leave out the terminating NUL: 8 of the 9 bytes of number are stored.
    sqlite3_bind_text(ins, 2, o.number, 8, SQLITE_STATIC);
    sqlite3_bind_text(ins, 3, o.customer, 6, SQLITE_STATIC);
    sqlite3_bind_text(ins, 4, o.name, 30, SQLITE_STATIC);
    for (int c = 5; c <= 7; ++c) sqlite3_bind_text(ins, c, blank30.data(), 30, SQLITE_STATIC);
    sqlite3_bind_int(ins, 8, o.date);
    sqlite3_bind_int(ins, 9, o.salesperson);
    sqlite3_bind_double(ins, 10, o.total);
    sqlite3_bind_text(ins, 11, o.po, 20, SQLITE_STATIC);
    sqlite3_bind_text(ins, 12, blank100.data(), 100, SQLITE_STATIC);
    step_done(ins, "insert");
  }
  t.add = seconds_since(t0);
  t0 = std::chrono::steady_clock::now();
  for (int i : order) {
    sqlite3_bind_int64(get, 1, i + 1);
    if (sqlite3_step(get) != SQLITE_ROW) die("select", 0);
    sqlite3_reset(get);
  }
  t.get = seconds_since(t0);
  t0 = std::chrono::steady_clock::now();
  for (int i : order) {
    char name[31];
    std::memcpy(name, orders[static_cast<std::size_t>(i)].name, sizeof name);
    name[0] = name[0] == 'Z' ? 'A' : static_cast<char>(name[0] + 1);
    // SQLITE_TRANSIENT makes SQLite copy the name. The array dies at the end of each round while
    // the binding survives the reset.
    sqlite3_bind_text(upd, 1, name, 30, SQLITE_TRANSIENT);
    sqlite3_bind_int64(upd, 2, i + 1);
    step_done(upd, "update");
  }
  t.put = seconds_since(t0);
  t0 = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < orders.size(); i += 2) {
    sqlite3_bind_int64(del, 1, static_cast<sqlite3_int64>(i) + 1);
    step_done(del, "delete");
  }
  t.del = seconds_since(t0);
  // All statements go before the connection, which cannot be closed while one remains.
  for (sqlite3_stmt* st : {ins, get, upd, del}) sqlite3_finalize(st);
  sqlite3_close(db);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  int n = 100000;
  unsigned seed = 1;
  std::string side = "both";  // "ours" or "sqlite" alone, for profiling
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--dir")
      dir = argv[i + 1];
    else if (a == "--records")
      n = std::atoi(argv[i + 1]);
    else if (a == "--seed")
      seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    else if (a == "--side")
      side = argv[i + 1];
  }
  if (dir.empty() || n < 2) {
    std::fprintf(stderr, "usage: records_vs_sqlite --dir DIR [--records N] [--seed S]\n");
    return 2;
  }
  // Paths are built by plain concatenation, so the slash is added when it is lacking.
  if (dir.back() != '/') dir += '/';
  const std::vector<Order> orders = make_orders(n, seed);
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  // A generator of its own, seeded one higher, sets the visiting order. Both sides then visit the
  // records in the same sequence.
  std::shuffle(order.begin(), order.end(), std::mt19937(seed + 1));
  // A side that is left out gets 1 for each phase, which keeps the divisions below defined. The
  // ratios then compare nothing: ours alone at 0.5 s prints 2.00.
  const Times ours = side != "sqlite" ? run_ours(dir, orders, order) : Times{1, 1, 1, 1};
  const Times lite = side != "ours" ? run_sqlite(dir, orders, order) : Times{1, 1, 1, 1};
  std::printf("records %d of 300 bytes, 5 keys; n = %d operations per phase (delete %d)\n", n, n,
              (n + 1) / 2);
  std::printf("rec_op  add %.3fs get %.3fs put %.3fs delete %.3fs\n", ours.add, ours.get, ours.put,
              ours.del);
  std::printf("sqlite  add %.3fs get %.3fs put %.3fs delete %.3fs\n", lite.add, lite.get, lite.put,
              lite.del);
  // SQLite's time is on top, so a ratio above 1 means our side took less time.
  std::printf("ratios: add %.2f get %.2f put %.2f delete %.2f\n", lite.add / ours.add,
              lite.get / ours.get, lite.put / ours.put, lite.del / ours.del);
  return 0;
}
