// Print Picking List (KXOE03) tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/rec.h"
#include "oe/oe_programs.h"
#include "oe/print_picking_list.h"
#include "platform/os_clock.h"
#include "sort/sort.h"
#include "tests/support/dialog_console.h"
#include "tests/support/program_run.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class PickingList : public ::testing::Test {
 protected:
  void SetUp() override { os_clock_fix(OsClockTime{2004, 5, 10, 8, 30, 0}); }
  void TearDown() override {
    os_clock_unfix();
    rec_close_all();
  }
  std::string run(const std::string& keys) {
    const std::string out = demo_.user() + "PICK.TXT";
    std::remove(out.c_str());
    con_.type(keys + "F\r" + out + "\r!!Q\r");
    (void)run_program(KXOE03);
    return slurp(out);
  }
  DemoData demo_;
  DialogConsole con_;
};

TEST_F(PickingList, LookSorted) {
  const std::string out = demo_.user() + "PICK.TXT";
  con_.type("O\r1\r" + std::string(14 + 2 + 2, '\r') + "Y\rY\r\r\r\r");
  std::printf("first: %s\n", run_program(KXOE03).c_str());
  std::printf("sort: %s\n", run_program(SORT00).c_str());
  con_.type("F\r" + out + "\r!!Q\r");
  std::printf("again: %s\n", run_program(KXOE03).c_str());
  std::printf("%s", slurp(out).c_str());
}

TEST_F(PickingList, Look) {
  std::printf("%s", run("O\r1\r" + std::string(14 + 2 + 2, '\r') + "\r\rC\r\r").c_str());
  std::printf("%s", run("I\r1\r" + std::string(14 + 2 + 2, '\r') + "\r\rC\rY\r\r").c_str());
}

}  // namespace
