// Update A/R And IN's receivables pass on invoices added to a kit-made demo
// data set, one invoice at a time through bl08_post_receivables: the line
// details with their discounts and sale types, freight and charge, the
// payment kinds, the open item's place in its customer's chain, the sales
// history, the room check file by file, the range test before anything
// else, and reruns after a write that failed half-way.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bl/bl_demo_fixture.h"
#include "bl/update_ar_and_in.h"
#include "lib/msg.h"
#include "lib/ses.h"
#include "platform/os_calls.h"
#include "tests/support/fake_console.h"

namespace {

constexpr int H = BL_FILE_INVOICE_HEADERS;
constexpr int L = BL_FILE_INVOICE_LINES;

struct LineSpec {
  double qty, price, discount = 0, cost = 0;
  char flag = 'Y';
  std::int32_t item = 1;
  int code = 0;
  const char* status = "I";
};

struct InvoiceSpec {
  const char* number = "    7001";
  const char* customer = "100004";
  std::int32_t date = 38120;
  int areas[4] = {0, 0, 0, 0};
  char resale = 'N';
  bool exempt = false;
  double freight = 0, misc = 0;
  int pay_kind = 0;
  double pay = 0;
  double taxable = 0;
  std::vector<LineSpec> lines;
};

struct Detail {
  int type, account, code;
  double amount, cost;
};

struct Item {
  std::string number;
  int kind;
  std::int32_t date, due;
  double amount;
  std::vector<Detail> details;
};

class Bl08Receivables : public BillingDemo {
 protected:
  FakeConsole con;
  Bl08State state;

  void SetUp() override {
    BillingDemo::SetUp();
    bl08 = &state;
    for (int& s : state.in_slot) s = -1;
    std::strcpy(state.ar_company, "01");
    std::strcpy(ses_company, "01");
    std::strcpy(ses_module_code, "KXBL");
    open_posting_files();
    state.freight_taxed = 'Y';
    state.misc_account = 4;
    state.discount_account = 5;
    state.freight_account_taxed = 3;
    state.freight_account_untaxed = 9;
    state.history_places = 2;
    std::strcpy(state.history, "Y");
    std::strcpy(state.from_number, "        ");
    std::strcpy(state.to_number, "zzzzzzzz");
    state.to_date = 73049;
    std::strcpy(state.from_customer, "      ");
    std::strcpy(state.to_customer, "zzzzzz");
    ses_screen_active = 0;
    msg_shown = 0;
  }
  // The billing and receivables files pass 2 works on, in their slots.
  void open_posting_files() {
    for (int& s : state.ar_slot) s = -1;
    bl_slot[BL_IDX_INVOICE_NUMBER] = open(BL_MODULE, BL_IDX_INVOICE_NUMBER);
    for (int f = 1; f <= 5; ++f) state.ar_slot[f] = open(AR_MODULE, f);
    bl08_open_ar_posting();
  }
  // Every file opened again (after rec_close_all).
  void reopen() {
    bl_clear_slots();
    for (int f = BL_FILE_INVOICE_HEADERS; f <= BL_FILE_CARRIERS; ++f)
      bl_slot[f] = open(BL_MODULE, f);
    open_posting_files();
  }
  void TearDown() override {
    os_fault_clear();
    bl08 = nullptr;
    BillingDemo::TearDown();
  }

  static int ar(int f) { return bl08->ar_slot[f]; }
  static void ar_get(int f, std::int32_t n) {
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, ar(f), 'G'), RC_OK) << f << " " << n;
  }
  static double ar_dbl(int f, FieldRef r) {
    double v = 0;
    EXPECT_EQ(dd_get_field(r.group, r.number, &v, ar(f)), RC_OK) << r.number;
    return v;
  }
  static std::int32_t ar_lng(int f, FieldRef r) {
    std::int32_t v = 0;
    EXPECT_EQ(dd_get_field(r.group, r.number, &v, ar(f)), RC_OK) << r.number;
    return v;
  }
  static int ar_byte(int f, int field) {
    std::uint8_t v = 0;
    EXPECT_EQ(dd_get_field(2, field, &v, ar(f)), RC_OK) << field;
    return v;
  }
  static int ar_word(int f, int field) {
    std::int16_t v = 0;
    EXPECT_EQ(dd_get_field(2, field, &v, ar(f)), RC_OK) << field;
    return v;
  }
  static std::string ar_text(int f, int field) {
    char v[64] = {};
    EXPECT_EQ(dd_get_field(2, field, v, ar(f)), RC_OK) << field;
    std::string t = v;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }

  // Adds the invoice (status 'Y') with its lines chained; its record.
  std::int32_t add(const InvoiceSpec& s) {
    const int h = slot(H);
    EXPECT_EQ(dd_clear_group(REC_GROUP_DATA, h), RC_OK);
    set_text(H, BL_HDR_INVOICE_NUMBER, s.number);
    set_text(H, BL_HDR_CUSTOMER_NUMBER, s.customer);
    set_text(H, BL_HDR_CUSTOMER_NAME, "NEW CUSTOMER CO");
    set_text(H, BL_HDR_BILL_ADDR1, "9 ELM ROAD");
    set_text(H, BL_HDR_BILL_ZIP, "62701");
    set_text(H, BL_HDR_BILL_PHONE, "555-7777");
    set_long(H, BL_HDR_INVOICE_DATE, s.date);
    set_long(H, BL_HDR_DUE_DATE, s.date + 30);
    set_long(H, BL_HDR_DISCOUNT_DATE, s.date + 10);
    set_byte(H, BL_HDR_CARRIER, 1);
    const FieldRef areas[] = {BL_HDR_TAX_AREA1, BL_HDR_TAX_AREA2, BL_HDR_TAX_AREA3,
                              BL_HDR_TAX_AREA4};
    for (int a = 0; a < 4; ++a) set_byte(H, areas[a], s.areas[a]);
    const char resale[2] = {s.resale, 0};
    set_text(H, BL_HDR_RESALE, resale);
    set_text(H, BL_HDR_TAX_EXEMPT, s.exempt ? "E" : "");
    set(H, BL_HDR_FREIGHT_TOTAL, s.freight);
    set(H, BL_HDR_MISC_CHARGE, s.misc);
    set_byte(H, BL_HDR_PAYMENT_KIND, s.pay_kind);
    set(H, BL_HDR_PAYMENT_AMOUNT, s.pay);
    set_text(H, BL_HDR_PAYMENT_REF, "CHECK 1");
    set(H, BL_HDR_TAXABLE_TOTAL, s.taxable);
    set_text(H, BL_HDR_STATUS, "Y");
    std::int32_t n = 0;
    EXPECT_EQ(rec_op(REC_GROUP_DATA, &n, h, 'A'), RC_OK);
    std::vector<std::int32_t> recs;
    for (const LineSpec& ls : s.lines) {
      const int l = slot(L);
      EXPECT_EQ(dd_clear_group(REC_GROUP_DATA, l), RC_OK);
      set_long(L, BL_LINE_HEADER_REC, n);
      set_text(L, BL_LINE_ITEM_NUMBER, "WIDGET-100");
      set_long(L, BL_LINE_ITEM_REC, ls.item);
      set(L, BL_LINE_QTY_SHIPPED, ls.qty);
      set(L, BL_LINE_PRICE, ls.price);
      set(L, BL_LINE_DISCOUNT_PCT, ls.discount);
      set(L, BL_LINE_EXTENSION, ls.qty * ls.price * (1 - ls.discount / 100));
      const char flag[2] = {ls.flag, 0};
      set_text(L, BL_LINE_TAX_FLAG, flag);
      set(L, BL_LINE_COST, ls.cost);
      const std::int16_t account = 1, person = 2;
      EXPECT_EQ(dd_put_field(2, BL_LINE_SALES_ACCOUNT.number, &account, l), RC_OK);
      EXPECT_EQ(dd_put_field(2, BL_LINE_SALESPERSON.number, &person, l), RC_OK);
      set_byte(L, BL_LINE_TAX_CODE, ls.code);
      set_text(L, BL_LINE_POSTING_STATUS, ls.status);
      std::int32_t r = 0;
      EXPECT_EQ(rec_op(REC_GROUP_DATA, &r, l, 'A'), RC_OK);
      recs.push_back(r);
    }
    for (std::size_t i = 0; i < recs.size(); ++i) {
      get_record(L, recs[i]);
      set_long(L, BL_LINE_PREV, i == 0 ? 0 : recs[i - 1]);
      set_long(L, BL_LINE_NEXT, i + 1 == recs.size() ? 0 : recs[i + 1]);
      put_record(L, recs[i]);
    }
    get_record(H, n);
    set_long(H, BL_HDR_FIRST_LINE, recs.empty() ? 0 : recs.front());
    set_long(H, BL_HDR_LAST_LINE, recs.empty() ? 0 : recs.back());
    put_record(H, n);
    lines_of[n] = recs;
    return n;
  }
  std::map<std::int32_t, std::vector<std::int32_t>> lines_of;

  // Pass 2 on invoice n as the driver calls it.
  static int post(std::int32_t n) {
    msg_shown = 0;
    get_record(H, n);
    return bl08_post_receivables(n);
  }

  static std::string text(int file, FieldRef f) {
    char v[64] = {};
    EXPECT_EQ(dd_get_field(f.group, f.number, v, slot(file)), RC_OK);
    return v;
  }
  static std::string header_status(std::int32_t n) {
    get_record(H, n);
    return text(H, BL_HDR_STATUS);
  }
  static std::string line_status(std::int32_t n) {
    get_record(L, n);
    return text(L, BL_LINE_POSTING_STATUS);
  }

  // Customer n's open items in chain order, with their details; `strict`
  // checks every back link and the chain's last member.
  static std::vector<Item> items(std::int32_t n, bool strict = true) {
    std::vector<Item> v;
    ar_get(AR_FILE_CUSTOMERS, n);
    std::int32_t r = ar_lng(AR_FILE_CUSTOMERS, AR_CUST_FIRST_OPEN_ITEM);
    std::int32_t prev = 0;
    while (r > 0 && v.size() < 60) {
      ar_get(AR_FILE_OPEN_ITEMS, r);
      if (strict) {
        EXPECT_EQ(ar_lng(AR_FILE_OPEN_ITEMS, AR_OI_PREV), prev);
      }
      std::string number = ar_text(AR_FILE_OPEN_ITEMS, 72);
      number.erase(0, number.find_first_not_of(' '));
      Item it{number,
              ar_byte(AR_FILE_OPEN_ITEMS, 76),
              ar_lng(AR_FILE_OPEN_ITEMS, AR_OI_DATE),
              ar_lng(AR_FILE_OPEN_ITEMS, AR_OI_DUE_DATE),
              ar_dbl(AR_FILE_OPEN_ITEMS, AR_OI_AMOUNT),
              {}};
      const std::int32_t next = ar_lng(AR_FILE_OPEN_ITEMS, AR_OI_NEXT);
      for (std::int32_t d = ar_lng(AR_FILE_OPEN_ITEMS, AR_OI_FIRST_DETAIL);
           d > 0 && it.details.size() < 60;) {
        ar_get(AR_FILE_OPEN_ITEM_DETAIL, d);
        EXPECT_EQ(ar_lng(AR_FILE_OPEN_ITEM_DETAIL, AR_OID_OPEN_ITEM), r);
        it.details.push_back(
            {ar_byte(AR_FILE_OPEN_ITEM_DETAIL, 87), ar_word(AR_FILE_OPEN_ITEM_DETAIL, 81),
             ar_byte(AR_FILE_OPEN_ITEM_DETAIL, 88), ar_dbl(AR_FILE_OPEN_ITEM_DETAIL, AR_OID_AMOUNT),
             ar_dbl(AR_FILE_OPEN_ITEM_DETAIL, AR_OID_COST)});
        d = ar_lng(AR_FILE_OPEN_ITEM_DETAIL, AR_OID_NEXT);
      }
      v.push_back(it);
      prev = r;
      r = next;
    }
    ar_get(AR_FILE_CUSTOMERS, n);
    if (strict) {
      EXPECT_EQ(ar_lng(AR_FILE_CUSTOMERS, AR_CUST_LAST_OPEN_ITEM), prev);
    }
    return v;
  }
  static double customer_field(std::int32_t n, FieldRef f) {
    ar_get(AR_FILE_CUSTOMERS, n);
    return ar_dbl(AR_FILE_CUSTOMERS, f);
  }
  static double control_total() {
    std::int32_t zero = 0;
    EXPECT_EQ(rec_op(REC_GROUP_CONTROL, &zero, ar(AR_FILE_OPEN_ITEMS), 'G'), RC_OK);
    return ar_dbl(AR_FILE_OPEN_ITEMS, AR_OI_CONTROL_TOTAL);
  }
  // The customer record numbered `number`, 0 when none.
  static std::int32_t customer_record(const char* number) {
    for (std::int32_t r : records(AR_FILE_CUSTOMERS)) {
      ar_get(AR_FILE_CUSTOMERS, r);
      if (ar_text(AR_FILE_CUSTOMERS, 18) == number) return r;
    }
    return 0;
  }
  static std::int32_t in_use(int f) {
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, ar(f)), RC_OK);
    return h.in_use;
  }
  // Record numbers in use in AR file f.
  static std::vector<std::int32_t> records(int f) {
    std::vector<std::int32_t> v;
    RecordFileHeader h{};
    EXPECT_EQ(rec_read_header(&h, ar(f)), RC_OK);
    for (std::int32_t r = 1; r <= h.highest; ++r)
      if (rec_is_free(r, ar(f)) == RC_IN_USE) v.push_back(r);
    return v;
  }
  // The journal records of invoice `number`: {customer, type, kind, code, account, amount}.
  struct Journal {
    std::int32_t customer;
    int type, kind, code, account;
    std::int32_t due;
    double amount, cost;
  };
  static std::vector<Journal> journals(const char* number) {
    std::vector<Journal> v;
    for (std::int32_t r : records(AR_FILE_JOURNAL)) {
      ar_get(AR_FILE_JOURNAL, r);
      if (ar_text(AR_FILE_JOURNAL, 72) != number) continue;
      v.push_back({ar_lng(AR_FILE_JOURNAL, FieldRef{2, 69}), ar_byte(AR_FILE_JOURNAL, 87),
                   ar_byte(AR_FILE_JOURNAL, 76), ar_byte(AR_FILE_JOURNAL, 77),
                   ar_word(AR_FILE_JOURNAL, 81), ar_lng(AR_FILE_JOURNAL, FieldRef{2, 75}),
                   ar_dbl(AR_FILE_JOURNAL, FieldRef{2, 78}),
                   ar_dbl(AR_FILE_JOURNAL, FieldRef{2, 84})});
    }
    return v;
  }
};

void expect_details(const std::vector<Detail>& got, const std::vector<Detail>& want,
                    const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].type, want[i].type) << what << " detail " << i;
    EXPECT_EQ(got[i].account, want[i].account) << what << " detail " << i;
    EXPECT_EQ(got[i].code, want[i].code) << what << " detail " << i;
    EXPECT_NEAR(got[i].amount, want[i].amount, 1e-9) << what << " detail " << i;
    EXPECT_NEAR(got[i].cost, want[i].cost, 1e-9) << what << " detail " << i;
  }
}

// 3 @ 10.00 less 10 %: the line's detail 30.00 with the discount's -3.00
// right after it; a line shipping nothing is only marked, one without an
// item record is neither posted nor marked.
TEST_F(Bl08Receivables, ALineAndItsDiscountMoveEveryTotal) {
  InvoiceSpec s;
  s.lines = {{3, 10.0, 10, 4.0}, {0, 5.0}, {2, 7.0, 0, 0, 'Y', 0}};
  const std::int32_t n = add(s);
  const double control = control_total();
  ASSERT_EQ(post(n), 0);
  const std::vector<Item> v = items(4);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].number, "7001");
  EXPECT_EQ(v[0].kind, 0);
  EXPECT_NEAR(v[0].amount, 27.0, 1e-9);
  expect_details(v[0].details, {{1, 1, 1, 30.0, 12.0}, {8, 5, 1, -3.0, 0}}, "7001");
  EXPECT_NEAR(customer_field(4, AR_CUST_BALANCE), 27.0, 1e-9);
  EXPECT_NEAR(customer_field(4, AR_CUST_SALES_CURRENT), 30.0, 1e-9);
  EXPECT_NEAR(customer_field(4, AR_CUST_SALES_ACCUM), 30.0, 1e-9);
  EXPECT_NEAR(customer_field(4, AR_CUST_DISCOUNTS_CURRENT), 3.0, 1e-9);
  EXPECT_NEAR(customer_field(4, AR_CUST_DISCOUNTS_ACCUM), 3.0, 1e-9);
  EXPECT_NEAR(customer_field(4, AR_CUST_COST_CURRENT), 12.0, 1e-9);
  EXPECT_NEAR(control_total(), control + 27.0, 1e-9);
  ASSERT_EQ(journals("    7001").size(), 2u);
  const auto& lines = lines_of[n];
  EXPECT_EQ(line_status(lines[0]), "B");
  EXPECT_EQ(line_status(lines[1]), "B") << "quantity 0 is marked";
  EXPECT_EQ(line_status(lines[2]), "I") << "item record 0 is left as it is";
  EXPECT_EQ(header_status(n), "U");
  EXPECT_EQ(records(AR_FILE_SALES_HISTORY).size(), 1u) << "one history record: the posted line";
}

// Sale types by the resale header and the line's tax flag.
TEST_F(Bl08Receivables, SaleTypesFollowResaleAndTheTaxFlag) {
  const struct {
    char resale;
    int types[4];  // flags Y, N, n, I
  } cases[] = {{'N', {1, 2, 1, 1}}, {'Y', {3, 4, 4, 3}}};
  int k = 0;
  for (const auto& c : cases) {
    InvoiceSpec s;
    const std::string number = "    710" + std::to_string(k++);
    s.number = number.c_str();
    s.resale = c.resale;
    for (char flag : {'Y', 'N', 'n', 'I'}) s.lines.push_back({1, 10.0, 0, 0, flag});
    ASSERT_EQ(post(add(s)), 0);
  }
  const std::vector<Item> v = items(4);
  ASSERT_EQ(v.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(v[i].details.size(), 4u);
    for (std::size_t d = 0; d < 4; ++d)
      EXPECT_EQ(v[i].details[d].type, cases[i].types[d]) << cases[i].resale << " line " << d;
  }
  EXPECT_NEAR(customer_field(4, AR_CUST_SALES_CURRENT), 80.0, 1e-9) << "types 1-4 are sales";
}

// Freight and charge: taxed (type 5) only with control 58 'Y' and no
// exemption; freight on the taxed account with 58 'Y', else the untaxed
// one; the charge on control 142; an amount of 0 posts nothing.
TEST_F(Bl08Receivables, FreightAndChargeTakeTheirTypesAndAccounts) {
  const struct {
    char freight_taxed;
    bool exempt;
    double freight, misc;
    std::vector<Detail> want;
  } cases[] = {
      {'Y', false, 12.5, 3.0, {{5, 3, 0, 12.5, 0}, {5, 4, 0, 3.0, 0}}},
      {'Y', true, 12.5, 3.0, {{6, 3, 0, 12.5, 0}, {6, 4, 0, 3.0, 0}}},
      {'N', false, 12.5, 0, {{6, 9, 0, 12.5, 0}}},
      {'N', true, 0, 3.0, {{6, 4, 0, 3.0, 0}}},
  };
  int k = 0;
  double charges = 0;
  for (const auto& c : cases) {
    state.freight_taxed = c.freight_taxed;
    InvoiceSpec s;
    const std::string number = "    720" + std::to_string(k++);
    s.number = number.c_str();
    s.exempt = c.exempt;
    s.freight = c.freight;
    s.misc = c.misc;
    ASSERT_EQ(post(add(s)), 0);
    const std::vector<Item> v = items(4);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(k));
    expect_details(v.back().details, c.want, number);
    charges += c.freight + c.misc;
  }
  EXPECT_NEAR(customer_field(4, AR_CUST_CHARGES_CURRENT), charges, 1e-9);
  EXPECT_NEAR(customer_field(4, AR_CUST_CHARGES_ACCUM), charges, 1e-9);
  EXPECT_NEAR(customer_field(4, AR_CUST_SALES_CURRENT), 0, 1e-9);
}

// Kind 4 names 100020 (A/R control 14): both customers get an item, the
// invoice's balance falls and 100020's rises, the control total keeps the
// invoice alone. Kind 1 has no other customer: one journal, the control
// total down. Kind 9 posts nothing.
TEST_F(Bl08Receivables, PaymentsPostByKind) {
  InvoiceSpec s;
  s.lines = {{1, 100.0}};
  s.pay_kind = 4;
  s.pay = 40.0;
  double control = control_total();
  ASSERT_EQ(post(add(s)), 0);
  EXPECT_NEAR(control_total(), control + 100.0, 1e-9);
  const std::vector<Journal> j = journals("    7001");
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[1].customer, 4);
  EXPECT_EQ(j[1].type, 0);
  EXPECT_EQ(j[1].kind, 6);
  EXPECT_EQ(j[1].code, 3);
  EXPECT_EQ(j[1].account, 7);
  EXPECT_EQ(j[1].due, 38120);
  EXPECT_EQ(j[2].customer, 20);
  EXPECT_EQ(j[2].type, 6);
  EXPECT_EQ(j[2].kind, 7);
  EXPECT_EQ(j[2].due, 73049);
  EXPECT_NEAR(j[2].amount, 40.0, 1e-9);
  const std::vector<Item> mine = items(4);
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[1].kind, 6);
  EXPECT_NEAR(mine[1].amount, 40.0, 1e-9);
  expect_details(mine[1].details, {{0, 7, 3, 40.0, 0}}, "payment");
  const std::vector<Item> other = items(20);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].kind, 7);
  EXPECT_EQ(other[0].due, 73049);
  expect_details(other[0].details, {{6, 7, 3, 40.0, 0}}, "charge");
  EXPECT_NEAR(customer_field(4, AR_CUST_BALANCE), 60.0, 1e-9);
  EXPECT_NEAR(customer_field(20, AR_CUST_BALANCE), 40.0, 1e-9);
  EXPECT_NEAR(customer_field(4, AR_CUST_SALES_CURRENT), 100.0, 1e-9) << "payments are no sales";

  s.number = "    7002";
  s.pay_kind = 1;
  control = control_total();
  ASSERT_EQ(post(add(s)), 0);
  EXPECT_EQ(journals("    7002").size(), 2u);
  EXPECT_NEAR(control_total(), control + 100.0 - 40.0, 1e-9);
  EXPECT_EQ(items(20).size(), 1u);
  EXPECT_EQ(items(4).size(), 4u);

  s.number = "    7003";
  s.pay_kind = 9;
  control = control_total();
  ASSERT_EQ(post(add(s)), 0);
  EXPECT_EQ(journals("    7003").size(), 1u);
  EXPECT_NEAR(control_total(), control + 100.0, 1e-9);
  EXPECT_EQ(items(4).size(), 5u);
}

// 100003 holds 9001 (38079) and 9002 (38097). Invoices with a kind-1
// payment go after the last item dated on or before them (the backward
// walk), their payments right after them (the forward walk); equal dates
// keep the order of posting.
TEST_F(Bl08Receivables, OpenItemsGoInDateOrderAfterEqualDates) {
  const struct {
    const char* number;
    std::int32_t date;
  } posts[] = {{"    7301", 38090}, {"    7302", 38079}, {"    7303", 38070},
               {"    7304", 38097}, {"    7305", 38100}, {"    7306", 38079}};
  for (const auto& p : posts) {
    InvoiceSpec s;
    s.number = p.number;
    s.customer = "100003";
    s.date = p.date;
    s.lines = {{1, 10.0}};
    s.pay_kind = 1;
    s.pay = 1.0;
    ASSERT_EQ(post(add(s)), 0) << p.number;
  }
  const char* want[] = {"7303", "7303", "9001", "7302", "7302", "7306", "7306",
                        "7301", "7301", "9002", "7304", "7304", "7305", "7305"};
  const int kinds[] = {0, 6, 0, 0, 6, 0, 6, 0, 6, 0, 0, 6, 0, 6};
  const std::vector<Item> v = items(3);
  ASSERT_EQ(v.size(), std::size(want));
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i].number, want[i]) << i;
    EXPECT_EQ(v[i].kind, kinds[i]) << i;
  }
}

// An invoice whose lines post nothing (a text line, no charges) leaves no
// open item and is still marked posted.
TEST_F(Bl08Receivables, AnInvoiceWithNothingToPostLeavesNoOpenItem) {
  InvoiceSpec s;
  s.lines = {{1, 0, 0, 0, 'Y', 0}};
  const std::int32_t items_before = in_use(AR_FILE_OPEN_ITEMS);
  const std::int32_t n = add(s);
  ASSERT_EQ(post(n), 0);
  EXPECT_TRUE(items(4).empty());
  EXPECT_EQ(in_use(AR_FILE_OPEN_ITEMS), items_before);
  EXPECT_EQ(header_status(n), "U");
}

// History: the net unit price from unrounded values, the quantity at A/R
// control 175's places, the unit cost at the cost decimals; none with N.
TEST_F(Bl08Receivables, HistoryRecordsTheNetUnitPrice) {
  state.history_places = 1;
  state.ar_decimals[0] = 3;
  InvoiceSpec s;
  s.lines = {{3, 3.333, 10, 1.23456}, {2.46, 1.0}};
  ASSERT_EQ(post(add(s)), 0);
  const std::vector<std::int32_t> h = records(AR_FILE_SALES_HISTORY);
  ASSERT_EQ(h.size(), 2u);
  ar_get(AR_FILE_SALES_HISTORY, h[0]);
  EXPECT_NEAR(ar_dbl(AR_FILE_SALES_HISTORY, FieldRef{2, 163}), 3.00, 1e-9);
  EXPECT_NEAR(ar_dbl(AR_FILE_SALES_HISTORY, FieldRef{2, 162}), 3.0, 1e-9);
  EXPECT_NEAR(ar_dbl(AR_FILE_SALES_HISTORY, FieldRef{2, 165}), 1.235, 1e-9);
  EXPECT_EQ(ar_text(AR_FILE_SALES_HISTORY, 18), "100004");
  EXPECT_EQ(ar_text(AR_FILE_SALES_HISTORY, 164), "B");
  ar_get(AR_FILE_SALES_HISTORY, h[1]);
  EXPECT_NEAR(ar_dbl(AR_FILE_SALES_HISTORY, FieldRef{2, 162}), 2.5, 1e-9);

  std::strcpy(state.history, "N");
  s.number = "    7002";
  ASSERT_EQ(post(add(s)), 0);
  EXPECT_EQ(records(AR_FILE_SALES_HISTORY).size(), 2u);
}

// A customer missing from receivables is added from the invoice.
TEST_F(Bl08Receivables, AMissingCustomerIsAddedFromTheInvoice) {
  InvoiceSpec s;
  s.customer = "100021";
  s.lines = {{1, 10.0}};
  const std::int32_t before = in_use(AR_FILE_CUSTOMERS);
  ASSERT_EQ(post(add(s)), 0);
  ASSERT_EQ(in_use(AR_FILE_CUSTOMERS), before + 1);
  const std::int32_t c = bl08->customer_rec;
  ar_get(AR_FILE_CUSTOMERS, c);
  EXPECT_EQ(ar_text(AR_FILE_CUSTOMERS, 18), "100021");
  EXPECT_EQ(ar_text(AR_FILE_CUSTOMERS, 19), "NEW CUSTOMER CO");
  EXPECT_EQ(ar_text(AR_FILE_CUSTOMERS, 20), "9 ELM ROAD");
  EXPECT_EQ(ar_text(AR_FILE_CUSTOMERS, 23), "62701");
  EXPECT_EQ(ar_text(AR_FILE_CUSTOMERS, 25), "555-7777");
  EXPECT_NEAR(customer_field(c, AR_CUST_BALANCE), 10.0, 1e-9);
  EXPECT_EQ(items(c).size(), 1u);
}

// Outside the ranges nothing is looked at: no customer is made for it, and
// a detail file without room does not stop the run.
TEST_F(Bl08Receivables, AnInvoiceOutsideTheRangesMakesNoCustomer) {
  InvoiceSpec s;
  s.customer = "100021";
  s.lines = {{1, 10.0}};
  const std::int32_t n = add(s);
  std::strcpy(state.to_number, "    7000");
  RecordFileHeader h{};
  ASSERT_EQ(rec_read_header(&h, ar(AR_FILE_OPEN_ITEM_DETAIL)), RC_OK);
  const RecordFileHeader saved = h;
  h.in_use = h.capacity;
  RecordFileHeader disk_h = h;
  rec_swap_header(&disk_h);
  ASSERT_EQ(rec_write(&disk_h, 0, sizeof disk_h, ar(AR_FILE_OPEN_ITEM_DETAIL)), RC_OK);
  const std::int32_t before = in_use(AR_FILE_CUSTOMERS);
  EXPECT_EQ(post(n), 0);
  EXPECT_EQ(in_use(AR_FILE_CUSTOMERS), before);
  EXPECT_EQ(header_status(n), "Y");
  disk_h = saved;
  rec_swap_header(&disk_h);
  ASSERT_EQ(rec_write(&disk_h, 0, sizeof disk_h, ar(AR_FILE_OPEN_ITEM_DETAIL)), RC_OK);
}

// The tax codes of the tax tests, written over the demo's codes 1-7 and
// added as 8-12 (a fixture tax file).
struct CodeSpec {
  int code;
  double rate;
  int basis;
  double bracket = 0, limit = 0;
  char limit_kind = ' ', rounding = 'N';
  int next = 0;
};
const CodeSpec kCodes[] = {
    {1, 6.0, 1},                      // plain 6 %
    {2, 10.0, 1, 0, 1000, 'L'},       // at most 1000 of a portion
    {3, 10.0, 1, 0, 1000, 'B'},       // nothing below 1000
    {4, 10.0, 2, 0, 30, 'L'},         // per unit, at most 30 a unit
    {5, 4.0, 1, 50, 0, ' ', 'N', 6},  // 50 at 4 %, the rest to code 6
    {6, 2.0, 1},                      // end of 5's chain
    {7, 1.2, 1, 0, 0, ' ', 'U'},      // rounded up
    {8, 0.1, 1},                      // rounds to nothing on small amounts
    {9, 2.0, 0},                      // on the taxable total
    {10, 1.0, 1, -5},                 // a negative bracket
    {11, 1.0, 1, 10, 0, ' ', 'N', 12},
    {12, 1.0, 1, 10, 0, ' ', 'N', 11},  // 11 and 12 chain into each other
};

class Bl08Tax : public Bl08Receivables {
 protected:
  void SetUp() override {
    Bl08Receivables::SetUp();
    FileListEntry list[] = {{-AR_FILE_TAX_CODES, DD_SHARED, &state.ar_slot[AR_FILE_TAX_CODES]},
                            {0, 0, nullptr}};
    ASSERT_EQ(dd_open_files(AR_MODULE, "01", list), RC_OK);
    const int t = ar(AR_FILE_TAX_CODES);
    for (const CodeSpec& c : kCodes) {
      std::int32_t n = c.code;
      const bool used = rec_is_free(n, t) == RC_IN_USE;
      if (used) {
        ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, t, 'G'), RC_OK);
      }
      ASSERT_EQ(dd_clear_group(REC_GROUP_DATA, t), RC_OK);
      const auto put = [t](FieldRef f, const void* v) {
        ASSERT_EQ(dd_put_field(2, f.number, v, t), RC_OK);
      };
      const std::int16_t account = 6;
      const auto basis = static_cast<std::uint8_t>(c.basis);
      const auto next = static_cast<std::uint8_t>(c.next);
      const char kind[2] = {c.limit_kind, 0}, rounding[2] = {c.rounding, 0};
      put(AR_TAX_RATE, &c.rate);
      put(AR_TAX_LIMIT, &c.limit);
      put(AR_TAX_LIMIT_KIND, kind);
      put(AR_TAX_ACCOUNT, &account);
      put(AR_TAX_BRACKET, &c.bracket);
      put(AR_TAX_ROUNDING, rounding);
      put(AR_TAX_NEXT_CODE, &next);
      put(AR_TAX_BASIS, &basis);
      if (used) {
        ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, t, 'P'), RC_OK);
      } else {
        n = 0;
        ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, t, 'A'), RC_OK);
        ASSERT_EQ(n, c.code);
      }
    }
  }
};

// One amount at a time into the tables, the header's areas and the line's
// code set in their buffers.
TEST_F(Bl08Tax, EachAmountIsTaxedByItsAreasCodes) {
  struct Want {
    int code;
    double tax, basis;
  };
  const struct {
    const char* what;
    int area1, line_code;
    char flag;
    int line;
    double q, a;
    std::vector<Want> want;
  } cases[] = {
      {"rate 6 on 100", 1, 0, 'Y', 1, 1, 100, {{1, 6.0, 100}}},
      {"chain 5 -> 6 on 80", 5, 0, 'Y', 1, 1, 80, {{5, 2.0, 50}, {6, 0.6, 30}}},
      {"limit L 1000 on 1500", 2, 0, 'Y', 1, 1, 1500, {{2, 100.0, 1000}}},
      {"minimum B 1000 on 800", 3, 0, 'Y', 1, 1, 800, {}},
      {"minimum B 1000 on 1200", 3, 0, 'Y', 1, 1, 1200, {{3, 120.0, 1200}}},
      {"per unit, 30 of 50 a unit", 4, 0, 'Y', 1, 4, 200, {{4, 12.0, 120}}},
      {"flag P: the line's code alone", 1, 6, 'P', 1, 1, 100, {{6, 2.0, 100}}},
      {"flag N", 1, 6, 'N', 1, 1, 100, {}},
      {"flag I", 1, 6, 'I', 1, 1, 100, {}},
      {"freight: no line code", 1, 6, 'Y', 0, 1, 100, {{1, 6.0, 100}}},
      {"a credit", 1, 0, 'Y', 1, -2, -100, {{1, -6.0, -100}}},
      {"rounded up: 0.1201 to 0.13", 7, 0, 'Y', 1, 1, 10.01, {{7, 0.13, 10.01}}},
      {"tax rounds to 0, basis kept", 8, 0, 'Y', 1, 1, 1.0, {{8, 0.0, 1.0}}},
      {"basis 0 in an area: on the total only", 9, 0, 'Y', 1, 1, 100, {}},
      {"basis 0 as the line's code: as 1", 0, 9, 'Y', 1, 1, 100, {{9, 2.0, 100}}},
      {"negative bracket: all at once", 10, 0, 'Y', 1, 1, 100, {{10, 1.0, 100}}},
      {"a cycle ends", 11, 0, 'Y', 1, 1, 1e6, {{11, 12.8, 1280}, {12, 12.7, 1270}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(state.tax, 0, sizeof state.tax);
    std::memset(state.basis, 0, sizeof state.basis);
    set_byte(H, BL_HDR_TAX_AREA1, c.area1);
    for (FieldRef f : {BL_HDR_TAX_AREA2, BL_HDR_TAX_AREA3, BL_HDR_TAX_AREA4}) set_byte(H, f, 0);
    set_byte(L, BL_LINE_TAX_CODE, c.line_code);
    bl08_tax_amount(c.q, c.a, c.flag, c.line);
    for (int code = 1; code < BL08_TAX_CODES; ++code) {
      double tax = 0, basis = 0;
      for (const Want& w : c.want)
        if (w.code == code) tax = w.tax, basis = w.basis;
      EXPECT_NEAR(state.tax[code], tax, 1e-9) << "code " << code;
      EXPECT_NEAR(state.basis[code], basis, 1e-9) << "code " << code;
      if (tax != 0 || basis != 0) {
        EXPECT_EQ(state.account[code], 6) << "code " << code;
      }
    }
  }
}

// The step posts one type-7 detail per code with tax or basis, in code
// order after the other details; the taxable total taxes its basis-0 codes
// also when no amount reached them; an exempt invoice's freight and charge
// are not taxed.
TEST_F(Bl08Tax, TheStepPostsADetailPerCodeInCodeOrder) {
  InvoiceSpec s;
  s.areas[0] = 6;
  s.areas[1] = 1;
  s.lines = {{1, 100.0}, {1, 1.0, 0, 0, 'P', 1, 8}};
  s.freight = 10.0;
  const double control = control_total();
  ASSERT_EQ(post(add(s)), 0);
  std::vector<Item> v = items(4);
  ASSERT_EQ(v.size(), 1u);
  expect_details(v[0].details,
                 {{1, 1, 1, 100.0, 0},
                  {1, 1, 1, 1.0, 0},
                  {5, 3, 0, 10.0, 0},
                  {7, 6, 1, 6.6, 110.0},
                  {7, 6, 6, 2.2, 110.0},
                  {7, 6, 8, 0.0, 1.0}},
                 "areas 6 and 1, a line's code 8");
  EXPECT_NEAR(v[0].amount, 119.8, 1e-9);
  EXPECT_NEAR(control_total(), control + 119.8, 1e-9);
  EXPECT_NEAR(customer_field(4, AR_CUST_CHARGES_CURRENT), 18.8, 1e-9);
  const std::vector<Journal> j = journals("    7001");
  ASSERT_EQ(j.size(), 6u);
  EXPECT_EQ(j[3].type, 7);
  EXPECT_NEAR(j[3].cost, 110.0, 1e-9) << "a tax's journal carries its basis";

  InvoiceSpec t;
  t.number = "    7002";
  t.areas[0] = 9;
  t.taxable = -500;
  t.lines = {{-2, 50.0, 0, 0, 'N'}};
  ASSERT_EQ(post(add(t)), 0);
  v = items(4);
  ASSERT_EQ(v.size(), 2u);
  expect_details(v[1].details, {{2, 1, 1, -100.0, 0}, {7, 6, 9, -10.0, -500.0}}, "credit");

  InvoiceSpec u;
  u.number = "    7003";
  u.areas[0] = 1;
  u.exempt = true;
  u.freight = 10;
  u.misc = 5;
  ASSERT_EQ(post(add(u)), 0);
  v = items(4);
  ASSERT_EQ(v.size(), 3u);
  expect_details(v[2].details, {{6, 3, 0, 10.0, 0}, {6, 4, 0, 5.0, 0}}, "exempt");
}

// The bytes of the files an invoice's posting may change.
std::vector<std::string> snapshot(const std::string& user) {
  std::vector<std::string> v;
  for (const char* f : {"KXAR0101.DAT", "KXAR0106.DAT", "KXAR0107.DAT", "KXAR0116.DAT",
                        "KXAR0117.DAT", "KXBL0101.DAT", "KXBL0102.DAT"}) {
    std::ifstream in(user + f, std::ios::binary);
    v.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_FALSE(v.back().empty()) << f;
  }
  return v;
}

// Sets the free records of AR file f to `free` (the header's count of
// records in use); the header as it was.
RecordFileHeader set_free(int f, std::int32_t free) {
  const int s = bl08->ar_slot[f];
  RecordFileHeader h{};
  EXPECT_EQ(rec_read_header(&h, s), RC_OK);
  const RecordFileHeader saved = h;
  h.in_use = h.capacity - free;
  rec_swap_header(&h);
  EXPECT_EQ(rec_write(&h, 0, sizeof h, s), RC_OK);
  return saved;
}
void put_header(int f, RecordFileHeader h) {
  rec_swap_header(&h);
  EXPECT_EQ(rec_write(&h, 0, sizeof h, bl08->ar_slot[f]), RC_OK);
}

// The room check counts, file by file, what the invoice writes: one record
// short gives 31 naming the file and leaves every file as it was; exactly
// the count posts.
TEST_F(Bl08Receivables, EachReceivablesFileOneShortStopsBeforeAnyWrite) {
  const LineSpec plain{1, 10.0};
  const struct {
    const char* what;
    int kind;
    char history;
    std::vector<LineSpec> lines;
    int areas0;
    std::int32_t open_items, details, history_records;
  } cases[] = {
      {"no payment", 0, 'Y', {plain}, 0, 1, 1, 1},
      {"kind 1", 1, 'Y', {plain}, 0, 2, 2, 1},
      {"kind 2", 2, 'Y', {plain}, 0, 2, 2, 1},
      {"kind 4, 100020 charged", 4, 'Y', {plain}, 0, 3, 3, 1},
      {"kind 5, no customer named", 5, 'Y', {plain}, 0, 3, 2, 1},
      {"kind 8", 8, 'Y', {plain}, 0, 2, 2, 1},
      {"kind 9", 9, 'Y', {plain}, 0, 1, 1, 1},
      // A discounted line of 1800 with its own code 1, area code 3 with its
      // chain to 4, and a text line: line, discount and three tax codes.
      {"discount, chained and line codes",
       0,
       'Y',
       {{2, 1000.0, 10, 0, 'Y', 1, 1}, {0, 0, 0, 0, 'Y', 0}},
       3,
       1,
       5,
       2},
      {"history N", 0, 'N', {{2, 1000.0, 10, 0, 'Y', 1, 1}}, 3, 1, 5, 0},
  };
  int k = 0;
  const std::string user = dir.path() + "user/";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InvoiceSpec s;
    const std::string number = "    74" + std::to_string(10 + k++);
    s.number = number.c_str();
    s.pay_kind = c.kind;
    s.pay = 5.0;
    s.lines = c.lines;
    s.areas[0] = c.areas0;
    state.history[0] = c.history;
    const std::int32_t n = add(s);
    const struct {
      int file;
      std::int32_t need;
    } needs[] = {{AR_FILE_OPEN_ITEMS, c.open_items},
                 {AR_FILE_OPEN_ITEM_DETAIL, c.details},
                 {AR_FILE_JOURNAL, c.details},
                 {AR_FILE_SALES_HISTORY, c.history_records}};
    for (const auto& need : needs) {
      if (need.need == 0) continue;
      const RecordFileHeader saved = set_free(need.file, need.need - 1);
      const std::vector<std::string> before = snapshot(user);
      con.take();
      EXPECT_EQ(post(n), 1) << need.file;
      // Before the screen is up a message is its number on a console line.
      const std::string out = con.take();
      EXPECT_NE(out.find("0/31R"), std::string::npos) << out;
      EXPECT_EQ(snapshot(user), before) << "file " << need.file << " one short";
      put_header(need.file, saved);
    }
    RecordFileHeader saved[4];
    for (int i = 0; i < 4; ++i) saved[i] = set_free(needs[i].file, needs[i].need);
    EXPECT_EQ(post(n), 0) << "exactly the room it needs";
    EXPECT_EQ(header_status(n), "U");
    for (int i = 0; i < 4; ++i) {
      RecordFileHeader now{};
      ASSERT_EQ(rec_read_header(&now, ar(needs[i].file)), RC_OK);
      EXPECT_LE(now.in_use, now.capacity) << needs[i].file;
      put_header(needs[i].file, saved[i]);
    }
  }
}

// Files a write may leave with a key area marked unusable: rebuilt as an
// operator would after a failed run (kxkit reindex).
void reindex_after_fault(const std::string& dir) {
  rec_close_all();
  KitContext ctx;
  ASSERT_EQ(kit_prepare(ctx, dir, "", false), 0);
  ASSERT_NE(kit_reindex_step, nullptr);
  for (const char* f : {"KXAR0101.DAT", "KXAR0106.DAT", "KXAR0107.DAT", "KXAR0116.DAT",
                        "KXAR0117.DAT", "KXBL0101.DAT", "KXBL0102.DAT"})
    ASSERT_EQ(kit_reindex_step(ctx, f), 0) << f;
}

// A write that fails half-way through one invoice's posting ends the run
// with that code (or is absorbed by the record layer); after the files are
// rebuilt a clean run posts every other invoice once, and the stopped one
// once when nothing of it reached the posting files, else it is reported
// (611) and left 'Y' with nothing written twice.
TEST_F(Bl08Receivables, ARunStoppedByAFailedWriteIsNeverPostedTwice) {
  const auto invoices = [this] {
    InvoiceSpec a;
    a.number = "    7501";
    a.lines = {{3, 10.0, 10, 4.0}, {1, 5.0}};
    a.areas[0] = 1;
    a.freight = 2.0;
    a.pay_kind = 4;
    a.pay = 10.0;
    InvoiceSpec b;
    b.number = "    7502";
    b.customer = "100021";
    b.lines = {{1, 20.0}};
    InvoiceSpec c;
    c.number = "    7503";
    c.customer = "100002";
    c.lines = {{2, 30.0}};
    return std::vector<std::int32_t>{add(a), add(b), add(c)};
  };
  const char* numbers[] = {"    7501", "    7502", "    7503"};
  // Journal records of a clean posting: 7501 two lines, a discount,
  // freight, tax code 1 and the payment twice.
  const std::size_t clean[] = {7, 1, 1};
  const char* customers[] = {"100004", "100021", "100002"};
  for (int stopped = 0; stopped < 3; ++stopped) {
    bool fired = true;
    for (long nth = 1; fired && nth < 400; ++nth) {
      SCOPED_TRACE("invoice " + std::to_string(stopped) + ", write " + std::to_string(nth));
      TearDown();
      SetUp();
      const std::vector<std::int32_t> n = invoices();
      os_fault_arm(OsCall::Pwrite, nth, OS_EIO);
      const int rc = post(n[stopped]);
      fired = os_fault_fired() > 0;
      os_fault_clear();
      if (!fired) {
        EXPECT_EQ(rc, 0);
        break;
      }
      const bool absorbed = rc == 0;
      reindex_after_fault(dir.path());
      reopen();
      // Nothing of the invoice reached the posting files: no journal record,
      // no line marked, no open item in its customer's chain (an item added
      // but never linked counts as none: it holds nothing).
      bool untouched = !absorbed && journals(numbers[stopped]).empty();
      for (std::int32_t l : lines_of[n[stopped]]) untouched = untouched && line_status(l) != "B";
      const std::int32_t customer = customer_record(customers[stopped]);
      if (customer != 0)
        for (const Item& it : items(customer, false))
          untouched = untouched && !(it.kind == 0 && it.number == numbers[stopped] + 4);
      con.take();
      for (std::int32_t r : n) {
        if (header_status(r) == "Y") {
          EXPECT_EQ(post(r), 0);
        }
      }
      const std::string out = con.take();
      for (int i = 0; i < 3; ++i) {
        const std::size_t posted = journals(numbers[i]).size();
        if (i != stopped || untouched || absorbed) {
          EXPECT_EQ(header_status(n[i]), "U") << i;
          EXPECT_EQ(posted, clean[i]) << i;
        } else {
          EXPECT_EQ(header_status(n[i]), "Y");
          EXPECT_LE(posted, clean[i]) << "written twice";
          EXPECT_NE(out.find("0/611"), std::string::npos) << out;
        }
      }
    }
  }
}

// The chain routines on the open-item detail file (next 70, previous 71):
// members added (flag 1) or already added and linked (flag 0) at the
// front, in the middle and at the end of an empty or filled chain, then
// removed first, in the middle, last and as the only one; the links on
// disk name each other both ways and the ends follow.
TEST_F(Bl08Receivables, ChainInsertAndRemoveKeepBothLinksOnDisk) {
  const int d = ar(AR_FILE_OPEN_ITEM_DETAIL);
  OrderChain c{0, 0, 0, 0, d, AR_OID_NEXT.number, AR_OID_PREV.number};
  const auto add_member = [d](double amount) {
    EXPECT_EQ(dd_clear_group(REC_GROUP_DATA, d), RC_OK);
    EXPECT_EQ(dd_put_field(2, AR_OID_AMOUNT.number, &amount, d), RC_OK);
  };
  // The chain read from disk, checking every back link and both ends.
  const auto members = [&c, d] {
    std::vector<double> v;
    std::int32_t prev = 0;
    for (std::int32_t r = c.first; r > 0 && v.size() < 20;) {
      EXPECT_EQ(rec_op(REC_GROUP_DATA, &r, d, 'G'), RC_OK);
      EXPECT_EQ(ar_lng(AR_FILE_OPEN_ITEM_DETAIL, AR_OID_PREV), prev) << r;
      v.push_back(ar_dbl(AR_FILE_OPEN_ITEM_DETAIL, AR_OID_AMOUNT));
      prev = r;
      r = ar_lng(AR_FILE_OPEN_ITEM_DETAIL, AR_OID_NEXT);
    }
    EXPECT_EQ(c.last, prev);
    return v;
  };
  std::map<double, std::int32_t> rec;
  const auto insert = [&](double amount, double after, int flag) {
    c.position = after == 0 ? 0 : rec[after];
    add_member(amount);
    if (flag == 0) {
      std::int32_t n = 0;
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, d, 'A'), RC_OK);
      c.new_record = n;
    }
    ASSERT_EQ(bl08_chain_insert(c, flag), RC_OK);
    rec[amount] = c.new_record;
  };
  insert(2, 0, 1);  // empty chain
  EXPECT_EQ(members(), (std::vector<double>{2}));
  insert(1, 0, 0);    // front, already added
  insert(4, 2, 1);    // end
  insert(3, 2, 0);    // middle, already added
  insert(0.5, 0, 1);  // front again
  EXPECT_EQ(members(), (std::vector<double>{0.5, 1, 2, 3, 4}));
  const std::int32_t used = in_use(AR_FILE_OPEN_ITEM_DETAIL);
  const struct {
    double amount;
    std::vector<double> left;
  } removals[] = {{0.5, {1, 2, 3, 4}}, {3, {1, 2, 4}}, {4, {1, 2}}, {1, {2}}, {2, {}}};
  for (const auto& r : removals) {
    c.new_record = rec[r.amount];
    ASSERT_EQ(bl08_chain_remove(c), RC_OK) << r.amount;
    EXPECT_EQ(members(), r.left) << "after removing " << r.amount;
    EXPECT_NE(rec_is_free(rec[r.amount], d), RC_IN_USE) << "a removed member is deleted";
  }
  EXPECT_EQ(c.first, 0);
  EXPECT_EQ(c.last, 0);
  EXPECT_EQ(in_use(AR_FILE_OPEN_ITEM_DETAIL), used - 5);
}

// The cost of a sale from the item's cost layers (oldest first), the rest
// at the item's cost, a return into the first layer or a new one, and the
// average cost without layers; BOLT-M8 (item 3) with layers 5 @ 2.00 and
// 3 @ 2.50 and its cost 3.00.
class Bl08Costs : public Bl08Receivables {
 protected:
  void SetUp() override {
    Bl08Receivables::SetUp();
    for (int f : {IN_FILE_ITEMS, IN_FILE_ITEM_STOCK}) {
      FileListEntry list[] = {{static_cast<std::int16_t>(-f), DD_SHARED, &state.in_slot[f]},
                              {0, 0, nullptr}};
      ASSERT_EQ(dd_open_files(IN_MODULE, "01", list), RC_OK);
    }
    state.fifo = 1;
    state.in_decimals[0] = 2;
  }
  static int in(int f) { return bl08->in_slot[f]; }
  static void item_get() {
    std::int32_t n = 3;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, in(IN_FILE_ITEMS), 'G'), RC_OK);
  }
  static std::int32_t item_long(FieldRef f) {
    std::int32_t v = 0;
    EXPECT_EQ(dd_get_field(2, f.number, &v, in(IN_FILE_ITEMS)), RC_OK);
    return v;
  }
  // Adds the layers {quantity, cost} to item 3 in order; its cost 3.00.
  static void layers(const std::vector<std::pair<double, double>>& v) {
    const int it = in(IN_FILE_ITEMS);
    const int s = in(IN_FILE_ITEM_STOCK);
    item_get();
    const double three = 3.0;
    ASSERT_EQ(dd_put_field(2, IN_ITEM_COST.number, &three, it), RC_OK);
    std::int32_t three_rec = 3;
    ASSERT_EQ(rec_op(REC_GROUP_DATA, &three_rec, it, 'P'), RC_OK);
    for (const auto& [qty, cost] : v) {
      item_get();
      OrderChain d{item_long(IN_ITEM_LAST_LAYER),
                   item_long(IN_ITEM_FIRST_LAYER),
                   item_long(IN_ITEM_LAST_LAYER),
                   0,
                   s,
                   IN_STOCK_NEXT.number,
                   IN_STOCK_PREV.number};
      ASSERT_EQ(dd_clear_group(REC_GROUP_DATA, s), RC_OK);
      const std::int32_t owner = 3;
      ASSERT_EQ(dd_put_field(2, IN_STOCK_OWNER.number, &owner, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, IN_STOCK_QTY.number, &qty, s), RC_OK);
      ASSERT_EQ(dd_put_field(2, IN_STOCK_AMOUNT.number, &cost, s), RC_OK);
      ASSERT_EQ(bl08_chain_insert(d, 1), RC_OK);
      item_get();
      ASSERT_EQ(dd_put_field(2, IN_ITEM_FIRST_LAYER.number, &d.first, it), RC_OK);
      ASSERT_EQ(dd_put_field(2, IN_ITEM_LAST_LAYER.number, &d.last, it), RC_OK);
      std::int32_t n = 3;
      ASSERT_EQ(rec_op(REC_GROUP_DATA, &n, it, 'P'), RC_OK);
    }
  }
  // The item's layers {quantity, cost} from its chain.
  static std::vector<std::pair<double, double>> on_file() {
    std::vector<std::pair<double, double>> v;
    item_get();
    const int s = in(IN_FILE_ITEM_STOCK);
    for (std::int32_t r = item_long(IN_ITEM_FIRST_LAYER); r > 0 && v.size() < 10;) {
      EXPECT_EQ(rec_op(REC_GROUP_DATA, &r, s, 'G'), RC_OK);
      double q = 0, c = 0;
      EXPECT_EQ(dd_get_field(2, IN_STOCK_QTY.number, &q, s), RC_OK);
      EXPECT_EQ(dd_get_field(2, IN_STOCK_AMOUNT.number, &c, s), RC_OK);
      v.emplace_back(q, c);
      std::int32_t next = 0;
      EXPECT_EQ(dd_get_field(2, IN_STOCK_NEXT.number, &next, s), RC_OK);
      r = next;
    }
    return v;
  }
  static double cost_of(double q) {
    item_get();
    double unit = 0;
    EXPECT_EQ(bl08_cost_of_sale(&unit, q, 3), RC_OK);
    return unit;
  }
};

TEST_F(Bl08Costs, SalesTakeTheOldestLayersFirst) {
  using Layers = std::vector<std::pair<double, double>>;
  const struct {
    const char* what;
    Layers before;
    double q, unit;
    Layers after;
  } cases[] = {
      {"6 of 5 @ 2.00 and 3 @ 2.50: 12.50", {{5, 2.0}, {3, 2.5}}, 6, 2.08, {{2, 2.5}}},
      {"10: past the last layer at the cost", {{5, 2.0}, {3, 2.5}}, 10, 2.35, {}},
      {"a return into the first layer", {{5, 2.0}, {3, 2.5}}, -2, 2.0, {{7, 2.0}, {3, 2.5}}},
      {"a return without layers: a new one", {}, -2, 3.0, {{2, 3.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    layers(c.before);
    EXPECT_NEAR(cost_of(c.q), c.unit, 1e-9);
    EXPECT_EQ(on_file(), c.after);
  }
  // Without cost layers the average cost (103, 1.20 for BOLT-M8).
  state.fifo = 0;
  EXPECT_NEAR(cost_of(4), 1.2, 1e-9);
}

}  // namespace
