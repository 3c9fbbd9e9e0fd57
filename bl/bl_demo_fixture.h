// A test fixture of the billing tests: a kit-made demo data set in a
// temporary folder, its billing files 1-5 open in bl_slot, the receivables
// tax codes in oe_ar_slot and the pricing state loaded from the billing
// control record, as a billing program has them after its start.
//
// Helpers write records through the record layer and read them back as the
// bytes on disk, so that a test checks what another station would see.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bl/bl_carrier.h"
#include "bl/bl_pricing.h"
#include "bl/bl_records.h"
#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_linked.h"
#include "oe/oe_tax.h"
#include "tests/support/demo_invoices.h"
#include "tests/support/tmpdir.h"
#include "tools/kit/kit.h"

class BillingDemo : public ::testing::Test {
 protected:
  TempDir dir;
  // Not 0: the data set keeps only the demo invoices up to this number
  // (demo_keep_invoices_to), set by a test worked out on them.
  int keep_invoices_to = 0;

  void SetUp() override {
    KitContext ctx;
    ASSERT_EQ(kit_prepare(ctx, dir.path(), "", true), 0);
    ASSERT_EQ(kit_run(ctx, false), 0);
    rec_close_all();
    if (keep_invoices_to != 0) {
      ASSERT_EQ(demo_keep_invoices_to(keep_invoices_to), RC_OK);
    }
    bl_clear_slots();
    oe_clear_slots();
    oe_tax_forget();
    bl_pricing = BlPricing{};
    for (int f = BL_FILE_INVOICE_HEADERS; f <= BL_FILE_CARRIERS; ++f)
      bl_slot[f] = open(BL_MODULE, f);
    oe_ar_slot[AR_FILE_TAX_CODES] = open(AR_MODULE, AR_FILE_TAX_CODES);
    std::int32_t zero = 0;
    ASSERT_EQ(rec_op(REC_GROUP_CONTROL, &zero, bl_slot[BL_FILE_INVOICE_LINES], 'G'), RC_OK);
    ASSERT_EQ(bl_pricing_load_control(bl_slot[BL_FILE_INVOICE_LINES]), RC_OK);
    ASSERT_EQ(bl_pricing_load_carriers(), RC_OK);
  }
  void TearDown() override {
    rec_close_all();
    oe_tax_forget();
  }

  static int open(const char* module, int file) {
    int slot = -1;
    FileListEntry list[] = {{static_cast<std::int16_t>(-file), DD_SHARED, &slot}, {0, 0, nullptr}};
    EXPECT_EQ(dd_open_files(module, "01", list), RC_OK) << module << " " << file;
    return slot;
  }
  static int slot(int file) { return bl_slot[file]; }

  // The bytes of record n of a billing file as they are on disk.
  static std::vector<std::uint8_t> disk(int file, std::int32_t n) {
    const int s = slot(file);
    std::vector<std::uint8_t> r(static_cast<std::size_t>(file_slots[s].rec_len));
    EXPECT_EQ(rec_read(r.data(), n, file_slots[s].rec_len, s), RC_OK);
    return r;
  }

  // Field access on a file's buffer.
  static double dbl(int file, FieldRef f) {
    double v = 0;
    EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot(file)), RC_OK) << f.number;
    return v;
  }
  static std::int32_t lng(int file, FieldRef f) {
    std::int32_t v = 0;
    EXPECT_EQ(dd_get_field(f.group, f.number, &v, slot(file)), RC_OK) << f.number;
    return v;
  }
  static void set(int file, FieldRef f, double v) {
    EXPECT_EQ(dd_put_field(f.group, f.number, &v, slot(file)), RC_OK) << f.number;
  }
  static void set_long(int file, FieldRef f, std::int32_t v) {
    EXPECT_EQ(dd_put_field(f.group, f.number, &v, slot(file)), RC_OK) << f.number;
  }
  static void set_byte(int file, FieldRef f, int v) {
    const auto b = static_cast<std::uint8_t>(v);
    EXPECT_EQ(dd_put_field(f.group, f.number, &b, slot(file)), RC_OK) << f.number;
  }
  static void set_text(int file, FieldRef f, const char* v) {
    EXPECT_EQ(dd_put_field(f.group, f.number, v, slot(file)), RC_OK) << f.number;
  }
  static void get_record(int file, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot(file), 'G'), RC_OK) << file << " " << n;
  }
  static void put_record(int file, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, slot(file), 'P'), RC_OK) << file << " " << n;
  }

  // Adds a fresh invoice header (cleared, invoice number, carrier, tax
  // areas) and makes it the current one. Its record number.
  std::int32_t new_invoice(const char* number, int carrier, int area1 = 0, int area2 = 0) {
    const int h = slot(BL_FILE_INVOICE_HEADERS);
    EXPECT_EQ(dd_clear_group(REC_GROUP_DATA, h), RC_OK);
    set_text(BL_FILE_INVOICE_HEADERS, BL_HDR_INVOICE_NUMBER, number);
    set_byte(BL_FILE_INVOICE_HEADERS, BL_HDR_CARRIER, carrier);
    set_byte(BL_FILE_INVOICE_HEADERS, BL_HDR_TAX_AREA1, area1);
    set_byte(BL_FILE_INVOICE_HEADERS, BL_HDR_TAX_AREA2, area2);
    for (FieldRef f : {BL_HDR_COD, BL_HDR_EXTRA_CHARGE, BL_HDR_INSURED})
      set_text(BL_FILE_INVOICE_HEADERS, f, "N");
    std::int32_t n = 0;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, h, 'A'), RC_OK);
    bl_pricing.header_record = n;
    bl_pricing_note_exempt();
    return n;
  }

  // Writes carrier n (1-10): over a demo carrier (1-3) or as the next added
  // record, which must be n.
  static void put_carrier(int n, const CarrierRecord& c) {
    const int s = slot(BL_FILE_CARRIERS);
    std::int32_t r = n;
    if (rec_is_free(n, s) == RC_IN_USE) {
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, s, 'G'), RC_OK);
    }
    ASSERT_EQ(dd_clear_group(REC_GROUP_DATA, s), RC_OK);
    ASSERT_EQ(bl_carrier_to_buffer(s, c), RC_OK);
    if (rec_is_free(n, s) == RC_IN_USE) {
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, s, 'P'), RC_OK);
      return;
    }
    r = 0;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &r, s, 'A'), RC_OK);
    ASSERT_EQ(r, n);
  }
};
