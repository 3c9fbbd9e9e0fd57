// View Orders (KXOE06) run in the test process on the kit's demo company.
#include "oe/view_orders.h"

#include <gtest/gtest.h>

#include <string>

#include "oe/oe_programs.h"
#include "oe/order_reports_fixture.h"

namespace {

class ViewOrders : public oe_reports_test::OrderReportTest {};

TEST_F(ViewOrders, Smoke) {
  const std::string up = "\x1b[A";
  con_.type("O\r1001\rY\r1\rT\rQ\r" + up + "Q\r");
  (void)run_program(KXOE06);
  for (std::size_t k = 0; k < 12; ++k) std::cout << "KEY " << k << "\n" << con_.screen_at_key(k) << "\n";
}

}  // namespace
