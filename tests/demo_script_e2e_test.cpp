// The ./demo command as a newcomer runs it, on the executables already built
// (KX_DEMO_BIN: it installs and builds nothing here): from a checkout whose
// path is 80 characters long, and twice with --fresh at once, each run in a
// pseudo-terminal up to the product menu and quit there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/tmpdir.h"

namespace {

namespace fs = std::filesystem;
using harness::Terminal;

constexpr char kProductMenu[] = "Select- Quit,Order Entry,Billing,Customer Information:";

std::string bin_dir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  return std::string(dir ? dir : KX_BIN_DIR);
}

// A checkout at `dir` as far as ./demo needs one: the script itself.
void make_checkout(const std::string& dir) {
  fs::create_directories(dir);
  fs::copy_file(std::string(KX_SOURCE_DIR) + "/demo", dir + "/demo",
                fs::copy_options::overwrite_existing);
}

std::unique_ptr<Terminal> run_demo(const std::string& dir, const std::vector<std::string>& args,
                                   int termno) {
  std::vector<std::string> argv = {"/bin/bash", dir + "/demo"};
  argv.insert(argv.end(), args.begin(), args.end());
  const char* path = std::getenv("PATH");
  return std::make_unique<Terminal>(
      argv,
      Terminal::default_env({"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                             "KX_DEMO_BIN=" + bin_dir(), "TERMNO=" + std::to_string(termno)}));
}

// The folder that a "lies in FOLDER" line of the output names, or "".
std::string named_folder(const std::string& out) {
  const std::string mark = "lies in ";
  const std::size_t at = out.find(mark);
  if (at == std::string::npos) return "";
  const std::size_t end = out.find_first_of("\r\n", at);
  return out.substr(at + mark.size(), end - at - mark.size());
}

TEST(DemoScript, RunsFromACheckoutWhosePathIsEightyCharacters) {
  TempDir tmp;
  std::string dir = tmp.path() + "checkout";
  while (dir.size() < 80) dir += 'x';
  ASSERT_EQ(dir.size(), 80u);
  make_checkout(dir);
  auto t = run_demo(dir, {}, 1);
  const bool menu = t->wait_for(kProductMenu, 30000, 22);
  const std::string data = named_folder(t->output());
  ASSERT_TRUE(menu) << t->output();
  ASSERT_FALSE(data.empty()) << t->output();
  EXPECT_LE(data.size() + 6, 51u) << data;
  EXPECT_TRUE(fs::exists(data + "/user/UTCONFIG.DAT")) << data;
  t->type("Q\r");
  EXPECT_EQ(t->wait_exit(5000), 0) << t->screen();
  std::error_code ec;
  fs::remove_all(data, ec);
  fs::remove(data + ".lock", ec);
  fs::remove(data + ".run", ec);
  fs::remove(data + ".written", ec);
}

TEST(DemoScript, TwoFreshRunsAtOnceBothReachTheProductMenu) {
  TempDir tmp;
  const std::string dir = tmp.path() + "c";
  make_checkout(dir);
  auto a = run_demo(dir, {"--fresh"}, 1);
  auto b = run_demo(dir, {"--fresh"}, 2);
  ASSERT_TRUE(a->wait_for(kProductMenu, 30000, 22)) << a->output();
  ASSERT_TRUE(b->wait_for(kProductMenu, 30000, 22)) << b->output();
  // A third --fresh while both run is refused, and the set stays.
  auto c = run_demo(dir, {"--fresh"}, 3);
  EXPECT_EQ(c->wait_exit(30000), 1) << c->output();
  EXPECT_NE(c->output().find("--fresh refused"), std::string::npos) << c->output();
  EXPECT_TRUE(fs::exists(dir + "/demo-data/user/UTCONFIG.DAT"));
  a->type("Q\r");
  b->type("Q\r");
  EXPECT_EQ(a->wait_exit(5000), 0) << a->screen();
  EXPECT_EQ(b->wait_exit(5000), 0) << b->screen();
}

}  // namespace
