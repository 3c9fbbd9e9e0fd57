// Pricing an invoice on the demo's files: the two extensions, a taxed line
// added and taken out again, the credit warning, charges of a tax-exempt
// invoice, master boxes merged and re-priced, the tax routine aimed at the
// invoice while an order is in the order slots, and the demo invoices, whose
// totals, taxes and freight recomputed change no byte.
#include "bl/bl_pricing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bl/bl_chain.h"
#include "bl/bl_demo_fixture.h"
#include "lib/msg.h"
#include "lib/ses.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/fake_console.h"

namespace {

constexpr int H = BL_FILE_INVOICE_HEADERS;
constexpr int L = BL_FILE_INVOICE_LINES;
constexpr int B = BL_FILE_BOXES;

class Pricing : public BillingDemo {
 protected:
  FakeConsole con;  // messages of the routines (132, 173) land here

  void SetUp() override {
    BillingDemo::SetUp();
    ses_screen_active = 0;
    msg_shown = 0;
  }

  // A line in the line slot's buffer with these values (not added).
  void line(double qty, double price, double pct, char flag, int tax_code = 0) {
    ASSERT_EQ(dd_clear_group(REC_GROUP_DATA, slot(L)), RC_OK);
    set(L, BL_LINE_QTY_SHIPPED, qty);
    set(L, BL_LINE_PRICE, price);
    set(L, BL_LINE_DISCOUNT_PCT, pct);
    const char f[2] = {flag, 0};
    set_text(L, BL_LINE_TAX_FLAG, f);
    set_byte(L, BL_LINE_TAX_CODE, tax_code);
  }
  bool reported(int number) {
    const std::string out = con.take();
    msg_shown = 0;
    return out.find(":0/" + std::to_string(number)) != std::string::npos;
  }
};

TEST_F(Pricing, TheTwoExtensionsRoundTheDiscountDifferently) {
  struct Case {
    double qty, price, pct;
    double bl03_net, bl04_net;
  } cases[] = {
      {1, 10.00, 0.05, 9.99, 10.00},  // the discount 0.005 rounded first, or the net 9.995
      {3, 9.99, 10, 26.97, 26.97},
      {-3, 9.99, 10, -26.97, -26.97},  // a return
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.qty) + " x " + std::to_string(c.price));
    line(c.qty, c.price, c.pct, 'Y');
    ASSERT_EQ(bl03_line_extension(c.qty), RC_OK);
    EXPECT_DOUBLE_EQ(bl_line_amounts.net, c.bl03_net);
    ASSERT_EQ(bl04_line_extension(c.qty), RC_OK);
    EXPECT_DOUBLE_EQ(bl_line_amounts.net, c.bl04_net);
    ASSERT_EQ(bl04_load_line_values(), RC_OK);  // the line's own quantity
    EXPECT_DOUBLE_EQ(bl_line_amounts.net, c.bl04_net);
    EXPECT_EQ(bl_line_values.tax_flag, 'Y');
  }
}

TEST_F(Pricing, ATaxedLineAddedAndTakenOutLeavesTheHeaderAsItWas) {
  // Area 1 the chained city codes 3 -> 4 (a bracket of 1000), area 2 the
  // rounded-up county code; the line's own code 3 as well.
  for (int program : {3, 4}) {
    SCOPED_TRACE(program);
    const std::int32_t h = new_invoice(program == 3 ? "    9003" : "    9004", 1, 3, 2);
    line(2, 24.99, 0, 'Y');
    ASSERT_EQ(bl04_add_line_totals(2, 24.99, 9, 0, 'Y', 0), RC_OK);  // something there already
    const auto before = disk(H, h);
    line(3, 450.00, 5, 'Y', 3);
    if (program == 3) {
      ASSERT_EQ(bl03_add_line_totals(3, 450.00, 4.5, 5, 'Y', 0), RC_OK);
      ASSERT_EQ(bl03_line_extension(3), RC_OK);
      bl_sales_tax(3, bl_line_amounts.net, 'Y', 1);
    } else {
      ASSERT_EQ(bl04_add_line_totals(3, 450.00, 4.5, 5, 'Y', 0), RC_OK);
    }
    ASSERT_NE(disk(H, h), before);
    EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_MERCH_TOTAL), 49.98 + 1350);
    EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_DISCOUNT_TOTAL), -67.5);
    EXPECT_GT(dbl(H, BL_HDR_LINE_TAX_TOTAL), 0);  // 2 % of the first 1000, 1 % beyond
    EXPECT_DOUBLE_EQ(dbl(L, BL_LINE_TAX), dbl(H, BL_HDR_LINE_TAX_TOTAL));
    if (program == 3) {
      ASSERT_EQ(bl03_add_line_totals(-3, 450.00, 4.5, 5, 'Y', 0), RC_OK);
      ASSERT_EQ(bl03_line_extension(3), RC_OK);
      bl_sales_tax(-3, -bl_line_amounts.net, 'Y', 1);
      ASSERT_EQ(bl03_invoice_total(0), RC_OK);
      put_record(H, h);
    } else {
      ASSERT_EQ(bl04_add_line_totals(-3, 450.00, 4.5, 5, 'Y', 0), RC_OK);
    }
    EXPECT_EQ(disk(H, h), before);
    EXPECT_DOUBLE_EQ(dbl(L, BL_LINE_TAX), 0);
  }
}

TEST_F(Pricing, TheCreditWarningComesOnlyOverALimit) {
  struct Case {
    double limit, exposure;
    bool warned;
  } cases[] = {{100, 50, true}, {1000, 50, false}, {0, 1.0e9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    new_invoice("    9005", 0, 1);
    bl_pricing.credit_limit = c.limit;
    bl_pricing.exposure = c.exposure;
    line(1, 60, 0, 'Y');
    con.take();
    ASSERT_EQ(bl04_add_line_totals(1, 60, 0, 0, 'Y', 0), RC_OK);  // 60 and 3.60 tax
    EXPECT_EQ(reported(132), c.warned);
    EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_INVOICE_TOTAL), 63.60);
  }
  // Transfer has no credit test.
  bl_pricing.credit_limit = 1;
  ASSERT_EQ(bl03_add_line_totals(1, 60, 0, 0, 'Y', 0), RC_OK);
  EXPECT_FALSE(reported(132));
}

TEST_F(Pricing, ChargesOfATaxExemptInvoiceAreNeverTaxed) {
  for (char freight_taxed : {'Y', 'N'}) {
    SCOPED_TRACE(freight_taxed);
    bl_pricing.charge_tax_flag = freight_taxed;
    const std::int32_t h = new_invoice("    9006", 1, 1, 2);
    set_text(H, BL_HDR_TAX_EXEMPT, "E");
    set(H, BL_HDR_MISC_CHARGE, 25);
    put_record(H, h);
    bl_pricing_note_exempt();
    ASSERT_TRUE(bl_pricing.tax_exempt);
    bl_tax_charge_change(0, 25);
    ASSERT_EQ(bl04_merge_master_box(1, 45, 10, 1), RC_OK);
    EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_FREIGHT_TOTAL), 10.95);
    ASSERT_EQ(bl04_recompute_taxes(), RC_OK);
    for (FieldRef f : {BL_HDR_TAX_TOTAL, BL_HDR_TAXABLE_TOTAL, BL_HDR_AREA_TAX1, BL_HDR_AREA_TAX2})
      EXPECT_DOUBLE_EQ(dbl(H, f), 0) << f.number;
    EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_INVOICE_TOTAL), 35.95);
  }
  // Not exempt and control 58 'Y': the same charges are taxed (6 % and 1.25 % up).
  bl_pricing.charge_tax_flag = 'Y';
  const std::int32_t h = new_invoice("    9007", 1, 1, 2);
  set(H, BL_HDR_MISC_CHARGE, 25);
  put_record(H, h);
  ASSERT_EQ(bl04_merge_master_box(1, 45, 10, 1), RC_OK);
  ASSERT_EQ(bl04_recompute_taxes(), RC_OK);
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_AREA_TAX1), 0.66 + 1.50);
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_AREA_TAX2), 0.14 + 0.32);
}

TEST_F(Pricing, AMergeCreatesTheMasterBoxInNumberOrderAndMovesFreightAndItsTax) {
  const std::int32_t h = new_invoice("    9008", 1, 1);   // carrier 1, 6 % on amounts
  ASSERT_EQ(bl04_merge_master_box(2, 100, 5, 1), RC_OK);  // weight 5: 7.40
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_FREIGHT_TOTAL), 7.40);
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_TAX_TOTAL), 0.44);
  ASSERT_EQ(bl03_merge_master_box(1, 50, 12), RC_OK);  // weight 12: 16.80, at the front
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_FREIGHT_TOTAL), 24.20);
  ASSERT_EQ(bl04_merge_master_box(2, 10, 1, 1), RC_OK);  // weight 6: 10.95
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_FREIGHT_TOTAL), 27.75);
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_TAX_TOTAL), 0.66 + 1.01);
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_INVOICE_TOTAL), 27.75 + 1.67);

  // On disk: header 47/48 and boxes 1, 2 in order with their sums.
  get_record(H, h);
  OrderChain c = bl_chain_of(B);
  ASSERT_EQ(bl04_chain_ends(0, BOX_OWNER_HEADER, &c, BL_HDR_FIRST_BOX.number), RC_OK);
  std::int32_t first = 0, second = 0;
  ASSERT_EQ(oe_chain_find_box(&c, {1, BOX_OWNER_HEADER, h, 'N'}, &first), RC_OK);
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(dbl(B, BL_BOX_WEIGHT), 12);
  EXPECT_EQ(dbl(B, BL_BOX_FREIGHT), 16.80);
  char min_weight[4] = {};
  ASSERT_EQ(dd_get_field(2, BL_BOX_MIN_WEIGHT.number, min_weight, slot(B)), RC_OK);
  EXPECT_STREQ(min_weight, "N");  // Transfer's new master box
  ASSERT_EQ(oe_chain_find_box(&c, {2, BOX_OWNER_HEADER, h, 'N'}, &second), RC_OK);
  EXPECT_EQ(second, c.last);
  EXPECT_EQ(dbl(B, BL_BOX_WEIGHT), 6);
  EXPECT_EQ(dbl(B, BL_BOX_VALUE), 110);
  EXPECT_EQ(dbl(B, BL_BOX_FREIGHT), 10.95);
  ASSERT_EQ(dd_get_field(2, BL_BOX_MIN_WEIGHT.number, min_weight, slot(B)), RC_OK);
  EXPECT_STREQ(min_weight, " ");  // Prepare Invoices' leaves it blank

  // Without re-pricing (only a discount changed the value) 95 and 37 stay.
  ASSERT_EQ(bl04_merge_master_box(2, -10, 60, 0), RC_OK);
  get_record(B, second);
  EXPECT_EQ(dbl(B, BL_BOX_FREIGHT), 10.95);
  EXPECT_EQ(dbl(B, BL_BOX_WEIGHT), 66);
  get_record(H, h);
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_FREIGHT_TOTAL), 27.75);
  // The carrier changed: the whole freight again (weight 66 is beyond
  // carrier 1's last break and continues to carrier 3, by value: 18.00).
  ASSERT_EQ(bl04_recompute_freight(), RC_OK);
  get_record(H, h);
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_FREIGHT_TOTAL), 16.80 + 18.00);
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_TAX_TOTAL), 1.01 + 1.08);
}

TEST_F(Pricing, TransferPricesNoBoxWhenBoxesAreNotKept) {
  BoxFreightInput box{15, 0, -1, 'Y', 'N', 'N', 'N', 1};
  bl_pricing.boxes_kept = true;
  ASSERT_EQ(bl03_box_freight(&box), RC_OK);
  EXPECT_DOUBLE_EQ(box.freight, 16.80 + 5.50);
  box = BoxFreightInput{15, 0, -1, 'Y', 'N', 'N', 'N', 1};
  bl_pricing.boxes_kept = false;
  ASSERT_EQ(bl03_box_freight(&box), RC_OK);
  EXPECT_DOUBLE_EQ(box.freight, 0);
  // Prepare Invoices warns of a box over the carrier's maximum (70).
  box = BoxFreightInput{80, 0, 0, 'N', 'N', 'N', 'N', 1};
  con.take();
  ASSERT_EQ(bl04_box_freight(&box), RC_OK);
  EXPECT_TRUE(reported(173));
}

TEST_F(Pricing, TheTaxAimedAtTheInvoiceLeavesTheOrderInTheOrderSlots) {
  oe_slot[OE_FILE_ORDER_HEADERS] = open(OE_MODULE, OE_FILE_ORDER_HEADERS);
  oe_slot[OE_FILE_ORDER_LINES] = open(OE_MODULE, OE_FILE_ORDER_LINES);
  std::int32_t one = 1;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &one, oe_slot[OE_FILE_ORDER_HEADERS], 'G'), RC_OK);
  one = 1;
  ASSERT_EQ(rec_op(REC_GROUP_DATA, &one, oe_slot[OE_FILE_ORDER_LINES], 'G'), RC_OK);
  auto buffer = [](int s) {
    const std::uint8_t* b = file_slots[s].fields[0].value;
    return std::vector<std::uint8_t>(b, b + file_slots[s].rec_len);
  };
  const auto order = buffer(oe_slot[OE_FILE_ORDER_HEADERS]);
  const auto order_line = buffer(oe_slot[OE_FILE_ORDER_LINES]);
  new_invoice("    9009", 1, 1, 3);
  line(3, 450, 0, 'Y', 3);
  bl_sales_tax(3, 1350, 'Y', 0);
  bl_sales_tax(3, 1350, 'Y', 1);
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_AREA_TAX1), 81.00);
  EXPECT_DOUBLE_EQ(dbl(H, BL_HDR_AREA_TAX2), 20 + 3.50);
  EXPECT_DOUBLE_EQ(dbl(L, BL_LINE_TAX), 23.50);
  EXPECT_EQ(buffer(oe_slot[OE_FILE_ORDER_HEADERS]), order);
  EXPECT_EQ(buffer(oe_slot[OE_FILE_ORDER_LINES]), order_line);
}

TEST_F(Pricing, RecomputingTheDemoInvoicesChangesNoByte) {
  auto file_bytes = [](int file) {
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, slot(file)), RC_OK);
    std::vector<std::vector<std::uint8_t>> all;
    for (std::int32_t r = 0; r <= h.highest; ++r) all.push_back(disk(file, r));
    return all;
  };
  std::vector<std::vector<std::vector<std::uint8_t>>> before;
  for (int f = H; f <= B; ++f) before.push_back(file_bytes(f));
  RecordFileHeader hh{};
  ASSERT_EQ(rec_read_header(&hh, slot(H)), RC_OK);
  ASSERT_EQ(hh.in_use, kDemoInvoiceHeaders);
  std::vector<std::string> over_max_weight;
  for (std::int32_t r = 1; r <= hh.highest; ++r) {
    SCOPED_TRACE(r);
    get_record(H, r);
    bl_pricing.header_record = r;
    bl_pricing_note_exempt();
    // Weight, merchandise and discount summed again from the lines, each
    // line's net as its extension.
    for (FieldRef f : {BL_HDR_WEIGHT, BL_HDR_MERCH_TOTAL, BL_HDR_DISCOUNT_TOTAL}) set(H, f, 0);
    put_record(H, r);
    for (std::int32_t l = lng(H, BL_HDR_FIRST_LINE); l != 0;) {
      SCOPED_TRACE(l);
      get_record(L, l);
      ASSERT_EQ(bl04_load_line_values(), RC_OK);
      EXPECT_EQ(bl_line_amounts.net, dbl(L, BL_LINE_EXTENSION));
      const BlLineValues v = bl_line_values;
      l = lng(L, BL_LINE_NEXT);
      ASSERT_EQ(
          bl04_add_line_totals(v.quantity, v.price, v.unit_weight, v.discount_pct, v.tax_flag, 0),
          RC_OK);
    }
    get_record(H, r);
    ASSERT_EQ(bl04_recompute_taxes(), RC_OK);
    put_record(H, r);
    ASSERT_EQ(bl04_recompute_freight(), RC_OK);
    char number[9] = {};
    ASSERT_EQ(dd_get_field(2, BL_HDR_INVOICE_NUMBER.number, number, slot(H)), RC_OK);
    if (reported(173)) over_max_weight.push_back(number);
  }
  // Only 4009's box of 80 is above its carrier's maximum (carrier 1, 70).
  EXPECT_EQ(over_max_weight, std::vector<std::string>{"    4009"});
  for (int f = H; f <= B; ++f) EXPECT_EQ(file_bytes(f), before[f - H]) << "file " << f;
}

}  // namespace
