// Program dispatch and chaining: request to action (in this overlay, through
// the launcher to another overlay or module, the product menu, a directory
// kept), the chain names, program end with its clean-up, refused requests and
// the lack-of-memory stop. Starting another executable is recorded by a stand-
// in for the exec call of the system-call table; the real start is covered by
// the end-to-end ladder in tests/.
#include "lib/pgm.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/mem.h"
#include "lib/rec.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "platform/os_calls.h"
#include "platform/os_env.h"
#include "platform/os_proc.h"
#include "tests/support/station.h"
#include "tests/support/tmpdir.h"

namespace {

// One recorded start, with the strings copied so that they outlive the call. The first entry of
// argv is not kept as text, though argc counts it.
struct ExecCall {
  std::string path, exe, request;
  int argc;
};
std::vector<ExecCall> g_execs;
// The errno fake_execv leaves behind; a test sets it to choose how a start fails.
int g_exec_errno = OS_ENOENT;
std::vector<std::string> g_ran;
// Read by prog_chains when it runs, so a test sets it before the dispatch.
const char* g_chain_name = nullptr;

// Answers -1 on each call, because a real execv returns only when it has failed. Dispatch
// therefore carries on in the test process, where its status and the saved errno can be checked.
int fake_execv(const char* path, char* const argv[]) {
  int n = 0;
  while (argv[n] != nullptr) ++n;
  // The bounds checks keep a short argument list from being read past its null end; a missing
  // argument is recorded as empty text.
  g_execs.push_back({path, n > 1 ? argv[1] : "", n > 2 ? argv[2] : "", n});
  errno = g_exec_errno;
  return -1;
}
int fake_access(const char*) { return 0; }
// Lets the executable check succeed for paths under /q/ and fail elsewhere, so a test can make one
// search place hold the launcher and the other not.
int fake_access_q_only(const char* path) { return std::strncmp(path, "/q/", 3) == 0 ? 0 : -1; }

// Records the same text whichever table entry points here, so a test reading g_ran learns that it
// ran, not under which id.
void prog_ran() {
  g_ran.push_back("KXOE00");
  pgm_end();
}
// Leaves without calling pgm_end, for the test of entries that simply return.
void prog_returns() { g_ran.push_back("returned"); }
void prog_chains() {
  // Five bytes take the terminating NUL along. A chain name without a module, such as "P04", is
  // completed with this code.
  std::memcpy(ses_module_code, "KXOE", 5);
  pgm_chain(g_chain_name);
}

// The third column is the overlay that holds the program: "00" is the installed overlay, another
// number means a start elsewhere. KXOE05 is listed as here but has no function, which gives the
// case of a known program that cannot run. The null row ends the table.
const DispatchEntry kOeTable[] = {{"KXOE00", prog_ran, "00"},     {"KXOE01", prog_chains, "00"},
                                  {"KXOE02", prog_returns, "00"}, {"KXOE03", nullptr, "03"},
                                  {"KXOE04", nullptr, "01"},      {"KXOE05", nullptr, "00"},
                                  {nullptr, nullptr, nullptr}};
// A table for an overlay other than 00: seen from KXBL0102.OVR, the "00" of KXBL01 names a
// different executable, KXBL0002.EXE.
const DispatchEntry kBlTable[] = {{"KXBL00", nullptr, "00"},
                                  {"KXBL01", nullptr, "00"},
                                  {"KXBL04", nullptr, "01"},
                                  {nullptr, nullptr, nullptr}};

// The result is joined directly to a file name by the tests, so it has to end in a slash.
std::string self_dir() {
  char d[4096];
  EXPECT_EQ(os_self_dir(d, sizeof d), 0);
  return d;
}

class Pgm : public ::testing::Test {
 protected:
  void SetUp() override {
    os_env_set("QPROGS", nullptr);
    (void)sys_station_init();  // start-up once, before a test sets QPROGS
    // Both hooks are replaced after the start-up. With fake_access each candidate path counts as
    // executable, so the recorded starts show the whole search order.
    os_calls.execv = fake_execv;
    os_calls.access_exec = fake_access;
    g_execs.clear();
    g_ran.clear();
    g_exec_errno = OS_ENOENT;
    // These globals outlive a test, so a refusal or module code left by one would change the next
    // one's result.
    pgm_request_refused = false;
    ses_module_code[0] = 0;
    pgm_install("KXOE0002.OVR", kOeTable);
  }
  void TearDown() override {
    os_calls_reset();
    os_env_set("QPROGS", nullptr);
    ses_module_code[0] = 0;
  }
  // The status starts at -1, a value no test expects, so a dispatch that never sets it cannot pass
  // as 0 or 1.
  int dispatch(const char* request) {
    int status = -1;
    pgm_dispatch(request, &status);
    return status;
  }
};

// A hit answers its position counted from 1, negative when the program lives in another overlay:
// KXOE00 at index 0 gives 1, KXOE03 at index 3 gives -4, KXOE05 at index 5 gives 6 even without a
// function. That leaves 0 free for an unknown id.
TEST_F(Pgm, LookupAnswersHereElsewhereOrUnknown) {
  EXPECT_EQ(pgm_lookup("KXOE00"), 1);
  EXPECT_EQ(pgm_lookup("KXOE03"), -4);
  EXPECT_EQ(pgm_lookup("KXOE05"), 6);
  EXPECT_EQ(pgm_lookup("KXOE99"), 0);
  EXPECT_EQ(pgm_lookup("KXOE0"), 0);  // ids compare as whole texts
}

TEST_F(Pgm, RequestToAction) {
  const std::string launcher = self_dir() + "KORAXC.EXE";
  struct Case {
    const char* own;
    const DispatchEntry* table;
    const char* request;
    const char* ran;  // the program run here, or null
    const char* exe;  // the launcher's first argument, or null for no start
    int status;
  };
  // A request is program id, release and extension: KXOE0402.OVR is KXOE04 in release 02. The
  // table puts KXOE04 in overlay 01, so the launcher is given KXOE0102.EXE, with the directory of
  // the request in front. Status 0 means a program ran here; 1 covers both a failed start and a
  // request that names nothing to run.
  const Case cases[] = {
      {"KXOE0002.OVR", kOeTable, "KXOE0002.OVR", "KXOE00", nullptr, 0},        // built-in name
      {"KXBL0102.OVR", kBlTable, "KXBL0102.OVR", nullptr, "KXBL0002.EXE", 1},  // KXBL01 is in 00
      {"KXOE0002.OVR", kOeTable, "KXOE0302.OVR", nullptr, "KXOE0302.EXE", 1},
      {"KXOE0002.OVR", kOeTable, "KXBL0602.OVR", nullptr, "KXBL0002.EXE", 1},  // other module
      {"KXOE0002.OVR", kOeTable, "KORAX.OVR", nullptr, "KORAX.EXE", 1},
      {"KXOE0002.OVR", kOeTable, "/opt/kx/KXOE0402.OVR", nullptr, "/opt/kx/KXOE0102.EXE", 1},
      {"KXOE0002.OVR", kOeTable, "KXOE9902.OVR", nullptr, nullptr, 1},  // not in the table
      {"KXOE0002.OVR", kOeTable, "KXOE0502.OVR", nullptr, nullptr, 1},  // here, not built
      {"KXOE0002.OVR", kOeTable, "X.OVR", nullptr, nullptr, 1},         // no program id
  };
  for (const Case& c : cases) {
    pgm_install(c.own, c.table);
    g_execs.clear();
    g_ran.clear();
    EXPECT_EQ(dispatch(c.request), c.status) << c.request;
    EXPECT_EQ(g_ran.size(), c.ran ? 1u : 0u) << c.request;
    // The size check above does not stop the test, so this guards the index when nothing ran.
    if (c.ran && !g_ran.empty()) {
      EXPECT_EQ(g_ran[0], c.ran);
    }
    if (c.exe == nullptr) {
      EXPECT_TRUE(g_execs.empty()) << c.request;
      continue;
    }
    // Stops the test on a mismatch, since the lines below index the first record. One start is
    // expected because QPROGS is unset, leaving only the overlay's own directory.
    ASSERT_EQ(g_execs.size(), 1u) << c.request;
    EXPECT_EQ(g_execs[0].path, launcher);
    // Three arguments: the launcher's own name, the executable to load and the request text
    // unchanged.
    EXPECT_EQ(g_execs[0].argc, 3);
    EXPECT_EQ(g_execs[0].exe, c.exe) << c.request;
    EXPECT_EQ(g_execs[0].request, c.request);
    EXPECT_EQ(pgm_exec_errno, OS_ENOENT);
  }
}

// Both places pass the executable check and the start fails with OS_ENOENT, so the search moves on
// and both attempts are recorded in order.
TEST_F(Pgm, LauncherIsLookedForInQprogsThenBesideTheOverlayNeverTheCurrentDirectory) {
  os_env_set("QPROGS", "/q/progs/");
  EXPECT_EQ(dispatch("KORAX.OVR"), 1);
  ASSERT_EQ(g_execs.size(), 2u);
  EXPECT_EQ(g_execs[0].path, "/q/progs/KORAXC.EXE");
  EXPECT_EQ(g_execs[1].path, self_dir() + "KORAXC.EXE");
}

// The launcher is found under /q/ but its start is denied; the second place has none. The one
// recorded start and OS_EACCES show that the failed check there did not replace the first error.
TEST_F(Pgm, AFailedStartsErrorIsShownNotALaterNotFound) {
  os_env_set("QPROGS", "/q/");
  os_calls.access_exec = fake_access_q_only;
  g_exec_errno = OS_EACCES;
  EXPECT_EQ(dispatch("KORAX.OVR"), 1);
  EXPECT_EQ(g_execs.size(), 1u);
  EXPECT_EQ(pgm_exec_errno, OS_EACCES);
}

TEST_F(Pgm, MissingTargetIsARequestThatCannotBeRun) {
  os_calls_reset();  // real file checks: no KXZZ overlay is installed anywhere
  // Must follow the reset, which also puts back the real exec call.
  os_calls.execv = fake_execv;
  TempDir d;
  os_env_set("QPROGS", d.path().c_str());
  EXPECT_EQ(dispatch("KXZZ0302.OVR"), 1);
  // With no start recorded, the OS_ENOENT below comes from the check of the target, not from
  // fake_execv.
  EXPECT_TRUE(g_execs.empty());
  EXPECT_EQ(pgm_exec_errno, OS_ENOENT);
}

TEST_F(Pgm, LauncherLackingMemoryEndsTheRunWithStatusOne) {
  g_exec_errno = OS_ENOMEM;
  // Runs in a child because the stop ends the process. The added 10 tells the two outcomes apart:
  // a dispatch that returned 1 would exit with 11, so an exit status of 1 means it never returned.
  ChildStation child([this](ChildStation&) { return dispatch("KXOE0302.OVR") + 10; });
  EXPECT_EQ(child.join(), 1);
}

// Digits alone take the current module: "P04" becomes KXOE, 04 and release 02. A name with a
// module brings its own, as in "PKXBL06". "P-1" and "PXX" lead to program 00 of the module, while
// "P7" and "PKXOE100", with one and three digits, lead to the product menu. Case does not matter.
TEST_F(Pgm, ChainNames) {
  struct Case {
    const char* name;
    const char* request;
  };
  const Case cases[] = {
      {"P04", "KXOE0402.OVR"},     {"p04", "KXOE0402.OVR"},     {"P-1", "KXOE0002.OVR"},
      {"PKXBL06", "KXBL0602.OVR"}, {"pkxbl06", "KXBL0602.OVR"}, {"PKXOE99", "KXOE9902.OVR"},
      {"PUTIL02", "UTIL0202.OVR"}, {"PKXFX03", "KXFX0302.OVR"}, {"MAINMENU", "KORAX.OVR"},
      {"mainmenu", "KORAX.OVR"},   {"P7", "KORAX.OVR"},         {"PKXOE100", "KORAX.OVR"},
      {"PXX", "KXOE0002.OVR"},
  };
  for (const Case& c : cases) {
    g_chain_name = c.name;
    // Runs KXOE01, whose entry is prog_chains. Chaining starts nothing itself: the program ends
    // with status 0 and the next request waits in pgm_request_text.
    EXPECT_EQ(dispatch("KXOE0102.OVR"), 0) << c.name;
    EXPECT_STREQ(pgm_request_text, c.request) << c.name;
  }
}

TEST_F(Pgm, ChainOutsideTheProductModulesReadsNoCompanyFile) {
  for (const char* name : {"PUTIL02", "PKXIM01", "PKXRG01", "PKXMM01", "PKXCV01", "PKXFX01"}) {
    g_chain_name = name;
    // Cleared before each dispatch, so the count of opens below belongs to this one chain.
    os_fault_clear();
    EXPECT_EQ(dispatch("KXOE0102.OVR"), 0);
    EXPECT_EQ(os_fault_calls(OsCall::Open), 0) << name;
  }
}

TEST_F(Pgm, RequestLongerThanItsTextIsRefusedNotCut) {
  // Static because the table entry below is a plain function pointer, so its lambda cannot capture
  // a local.
  static std::string dir;
  // 57 characters of directory and 12 of request: 69, the most that fits.
  for (const auto& [len, refused] : {std::pair{57, false}, std::pair{58, true}}) {
    // Two slashes and len - 2 letters make exactly len characters.
    dir = "/" + std::string(static_cast<std::size_t>(len - 2), 'd') + "/";
    // Built once for both rounds, yet each round sees its own directory, since the lambda reads
    // dir when it runs.
    static const DispatchEntry table[] = {
        {"KXOE00", [] { pgm_request(dir.c_str(), "KXOE", 2); }, "00"},
        {"KXOE02", prog_ran, "00"},
        {nullptr, nullptr, nullptr}};
    pgm_install("KXOE0002.OVR", table);
    g_ran.clear();
    EXPECT_EQ(dispatch("KXOE0002.OVR"), 0);
    EXPECT_EQ(pgm_request_refused, refused) << len;
    // Dispatches the text the first program left. When it fitted, KXOE02 is in this overlay and
    // prog_ran runs; when it was refused, the status is 1 and nothing runs. Either way the refusal
    // flag is down afterwards.
    EXPECT_EQ(dispatch(pgm_request_text), refused ? 1 : 0) << len;
    EXPECT_EQ(g_ran.size(), refused ? 0u : 1u) << len;
    EXPECT_FALSE(pgm_request_refused);
  }
}

TEST_F(Pgm, ProgramEndClosesEverySlotWhateverItsUseCountAndEmptiesThePool) {
  TempDir d;
  static int slot = -1;
  static void* block = nullptr;
  ASSERT_EQ(rec_create((d.path() + "A.DAT").c_str(), 1, &slot), 0);
  // A master opened three times: its count must not keep it past the pool.
  file_slots[slot].type = 'M';
  // A plain rec_close would only take the count from 3 to 2 and leave the slot open, so a free
  // handle after the dispatch shows that the count was overridden.
  file_slots[slot].use_count = 3;
  block = mem_alloc(100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(dispatch("KXOE0002.OVR"), 0);
  EXPECT_EQ(file_slots[slot].handle, REC_HANDLE_FREE);
  // A size of 0 means the pool no longer knows the block.
  EXPECT_EQ(mem_block_size(block), 0u);
}

// The freed block is the evidence: prog_returns does no clean-up of its own, so it must happen
// after the entry returns.
TEST_F(Pgm, EntryThatReturnsStillEndsThroughProgramEnd) {
  void* block = mem_alloc(100);
  EXPECT_EQ(dispatch("KXOE0202.OVR"), 0);
  ASSERT_EQ(g_ran.size(), 1u);
  EXPECT_EQ(g_ran[0], "returned");
  EXPECT_EQ(mem_block_size(block), 0u);
}

// Installed under release 01, while the overlay's recorded name must carry release 02.
TEST_F(Pgm, OwnNameGetsTheCurrentReleaseOnce) {
  pgm_install("KXOE0001.OVR", kOeTable);
  EXPECT_EQ(dispatch("KXOE0002.OVR"), 0);
  EXPECT_STREQ(sys_own_overlay_name, "KXOE0002.OVR");
}

// The company files of a station, written by hand from their layouts:
// UTAPPLTB.DAT (128-byte records, header in record 0, record 1 the module's
// companies of the 32 stations at 5 + 3n), KXOE01DS.DAT (216-byte records,
// record 1 the program set-up bytes) and UTPATHTB.DAT (52-byte entries).
class PgmProgramDir : public Pgm {
 protected:
  void SetUp() override {
    Pgm::SetUp();
    // Set after the base set-up, so the station start-up there does not see this directory.
    os_env_set("QUSER", user_.path().c_str());
    g_chain_name = "P04";
  }
  void TearDown() override {
    os_env_set("QUSER", nullptr);
    Pgm::TearDown();
  }
  // High byte first, the order in which rec_read_header reads the four header numbers: 1 is stored
  // as 00 00 00 01.
  static void put_be32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
  }
  void write(const char* name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next dispatch reads it.
    std::ofstream(user_.path() + name, std::ios::binary) << bytes;
  }
  // A record file of `len`-byte records: header {1, n, n, n}, then records.
  static std::string record_file(int len, const std::vector<std::string>& records) {
    // One record more than given, because record 0 is the header; record i of the list lands at
    // len * (i + 1).
    std::string b(static_cast<std::size_t>(len) * (records.size() + 1), '\0');
    const auto n = static_cast<std::uint32_t>(records.size());
    put_be32(b, 0, 1);
    put_be32(b, 4, n);
    put_be32(b, 8, n);
    put_be32(b, 12, n);
    for (std::size_t i = 0; i < records.size(); ++i) {
      b.replace(static_cast<std::size_t>(len) * (i + 1), records[i].size(), records[i]);
    }
    return b;
  }
  void company_table() {
    std::string rec(128, '\0');
    // The explicit length keeps the NUL, which a plain literal would lose.
    rec.replace(0, 5, std::string("KXOE\0", 5));
    // Each station gets company "01", so the result does not depend on the number the test runs
    // under. The last entry starts at 5 + 3 * 31 = 98 and ends inside the 128 bytes.
    for (int st = 0; st < 32; ++st)
      rec.replace(5 + 3 * static_cast<std::size_t>(st), 3, std::string("01\0", 3));
    write("UTAPPLTB.DAT", record_file(128, {rec}));
  }
  // Byte n of the set-up record belongs to program n and holds the number of its path table entry,
  // 0 when not set up. Byte 0 is thus the module menu and byte 4 the program that "P04" names.
  void company_file(int byte0, int byte4) {
    std::string setup(216, '\0');
    setup[0] = static_cast<char>(byte0);
    setup[4] = static_cast<char>(byte4);
    write("KXOE01DS.DAT", std::string(216, ' ') + setup);
  }
  void path_table() {
    std::string entry(52, '\0');
    // The path fills 14 of the 52 bytes; the NULs behind it end the text.
    entry.replace(0, 14, "/opt/kx/progs/");
    write("UTPATHTB.DAT", record_file(52, {entry}));
  }
  std::string chain() {
    EXPECT_EQ(dispatch("KXOE0102.OVR"), 0);
    return pgm_request_text;
  }
  TempDir user_;
};

TEST_F(PgmProgramDir, TheProgramsDirectoryComesFromItsPathTableEntry) {
  company_table();
  path_table();
  company_file(1, 1);
  EXPECT_EQ(chain(), "/opt/kx/progs/KXOE0402.OVR");
}

// Byte 4 is 0, so the chain falls back to program 00, whose byte 0 still names entry 1 and its
// directory. With both at 0 the product menu is left, without a directory.
TEST_F(PgmProgramDir, AProgramNotSetUpRunsTheModuleMenuAndWithoutThatTheProductMenu) {
  company_table();
  path_table();
  company_file(1, 0);
  EXPECT_EQ(chain(), "/opt/kx/progs/KXOE0002.OVR");
  company_file(0, 0);
  EXPECT_EQ(chain(), "KORAX.OVR");
}

TEST_F(PgmProgramDir, AnEntryThePathTableLacksMeansTheQprogsDirectory) {
  company_table();
  path_table();
  // Entry 7 is past the single entry of the table. The program still counts as set up, so 04 is
  // kept and only its directory changes.
  company_file(1, 7);
  os_env_set("QPROGS", "/q/");
  EXPECT_EQ(chain(), "/q/KXOE0402.OVR");
  os_env_set("QPROGS", nullptr);
  EXPECT_EQ(chain(), "KXOE0402.OVR");
}

// Without the set-up bytes the program cannot be confirmed, so 04 gives way to the menu, 00.
TEST_F(PgmProgramDir, MissingCompanyFileLeadsToTheModuleMenuWithoutADirectory) {
  company_table();
  path_table();
  EXPECT_EQ(chain(), "KXOE0002.OVR");
}

// Unlike a missing company file, a missing company keeps the requested program 04; the set-up
// bytes, though present, are not applied.
TEST_F(PgmProgramDir, NoCompanyForTheStationMeansNoDirectory) {
  path_table();
  company_file(1, 1);
  EXPECT_EQ(chain(), "KXOE0402.OVR");
}

}  // namespace
