// The C.O.D. balance of an invoice split over its boxes: which invoices have
// a share, the balance by the sign of the total, and the remainder that the
// first box takes.
#include <gtest/gtest.h>

#include "bl/bl_reports.h"

namespace {

TEST(BlCodShare, TheBalanceIsSharedOverTheBoxesWithTheRemainderOnTheFirst) {
  struct Case {
    const char* what;
    double total, payment;
    int boxes;
    bool cod;
    bool has_share;
    double balance, share, remainder;
  };
  const Case cases[] = {
      {"three boxes, paid in part", 100.00, 20.00, 3, true, true, 80.00, 26.67, -0.01},
      {"even split", 90.00, 30.00, 2, true, true, 60.00, 30.00, 0.00},
      {"paid in full or more", 50.00, 60.00, 2, true, true, 0.00, 0.00, 0.00},
      {"a credit stays a credit", -100.00, 40.00, 3, true, true, -60.00, -20.00, 0.00},
      {"a credit turned positive", -10.00, 40.00, 1, true, true, 0.00, 0.00, 0.00},
      {"no payment", 100.00, 0.00, 3, true, false, 0.00, BL_NO_SHARE, 0.00},
      {"no boxes", 100.00, 20.00, 0, true, false, 0.00, BL_NO_SHARE, 0.00},
      {"not C.O.D.", 100.00, 20.00, 3, false, false, 0.00, BL_NO_SHARE, 0.00},
  };
  for (const Case& c : cases) {
    const BlCodShare s = bl_cod_share(c.total, c.payment, c.boxes, c.cod);
    EXPECT_EQ(s.has_share, c.has_share) << c.what;
    EXPECT_DOUBLE_EQ(s.balance, c.balance) << c.what;
    EXPECT_DOUBLE_EQ(s.share, c.share) << c.what;
    EXPECT_NEAR(s.remainder, c.remainder, 1e-9) << c.what;
    if (c.has_share) {
      EXPECT_NEAR(s.share * c.boxes + s.remainder, s.balance, 1e-9) << c.what;
    }
  }
}

}  // namespace
