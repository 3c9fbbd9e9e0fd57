// Prepare Orders (KXOE01): the totals page of an order and the freight of
// its boxes.
//
// The page either records the order's boxes (number, weight, declared value,
// minimum-weight flag, freight; a freight of 0 is priced from the carrier
// table when the box is entered) or takes the miscellaneous charge, a
// payment and a discount percent for all lines. Freight and the charge are
// taxed as one unit each with control field 58's flag, never on an exempt
// order. Each box reaches the file with the header at once; the header is
// put again when the page is left.
#include <cstdint>
#include <cstring>

#include "bl/bl_freight.h"
#include "lib/acc.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_boxes.h"
#include "oe/oe_form.h"
#include "oe/oe_prepare.h"
#include "oe/oe_round.h"
#include "oe/oe_tax.h"
#include "oe/prepare_orders.h"

namespace {

// Screen groups of the totals page.
constexpr int kPage = 42;
constexpr int kBoxNumber = 43;
constexpr int kBox = 44;
constexpr int kMiscCharge = 45;
constexpr int kMerchandise = 46;
constexpr int kDiscountAll = 47;
constexpr int kTaxShown = 48;
constexpr int kTotal = 49;
constexpr int kFreight = 50;
constexpr int kPaymentQuestion = 60;
constexpr int kPayment = 61;

constexpr int kChainLimit = 100000;

struct TotalsState {
  char boxes_answer[2] = "N";    // group 42
  char box_text[4] = "";         // group 43
  double percent = 0;            // group 47
  char payment_answer[2] = "N";  // group 60
  std::int32_t box = 0;          // the current box (0 none)
  double old_misc = 0;
};

TotalsState ts;

int header_slot() { return oe_slot[OE_FILE_ORDER_HEADERS]; }
int box_slot() { return oe_slot[OE_FILE_BOXES]; }

template <typename T>
T header_value(FieldRef f) {
  T v{};
  (void)oe_get_header_field(f.number, &v);
  return v;
}

char header_char(FieldRef f) {
  char v[32] = "";
  (void)oe_get_header_field(f.number, v);
  return v[0];
}

template <typename T>
T box_value(FieldRef f) {
  T v{};
  (void)dd_get_field(OE_GROUP_DATA, f.number, &v, box_slot());
  return v;
}

bool sure_on() { return oe01.sure == 'Y'; }

void put_header() {
  std::int32_t recno = oe_prep.order_rec;
  (void)oe_put_record(&recno, header_slot());
}

// The order total and the pages that show it.
void show_total() {
  (void)oe_order_total();
  oe_show_pages(kMiscCharge, kMerchandise);
  (void)form_blank_group(kDiscountAll, 1);
  oe_show_pages(kTaxShown, kFreight);
}

// Asks a Y/N question of its own group: 45 on escape.
int ask(int group) {
  int status = 0;
  (void)form_show_group(group, 1);
  return form_enter(group, 1, &status);
}

// ---- boxes ----

// The box asked in group 43 made current: 0 with the box in the box buffer
// (ts.box 0 for a new one, *found its insertion point), 45 on escape.
int choose_box(OeBoxFound* found) {
  for (;;) {
    int status = 0;
    pf_sprintf(ts.box_text, "");
    if (form_enter(kBoxNumber, 1, &status) == RC_BACK) return RC_BACK;
    const char* t = ts.box_text;
    while (*t == ' ') ++t;
    found->recno = 0;
    found->position = 0;
    if (*t == 0) {
      const std::int32_t first = header_value<std::int32_t>(OE_HDR_FIRST_BOX);
      if (first == 0) {
        (void)msg_report(0, RC_INVALID, nullptr);
        continue;
      }
      const std::int32_t next = ts.box > 0 ? box_value<std::int32_t>(OE_BOX_NEXT) : first;
      if (next <= 0) {
        char name[16];
        pf_sprintf(name, "KXOE%s08.DAT", ses_company);
        (void)msg_report(0, OE_MSG_RECORD_END, name);
        continue;
      }
      std::int32_t at = next;
      if (oe_get_record(&at, box_slot()) != RC_OK) continue;
      found->recno = next;
    } else {
      std::int32_t number = 0;
      if (num_parse_long(t, &number) != RC_OK || number < 1 || number > 255) {
        (void)msg_report(0, RC_INVALID, nullptr);
        continue;
      }
      if (oe_find_box(number, found) != RC_OK) continue;
    }
    ts.box = found->recno;
    pf_sprintf(ts.box_text, "%3d", box_value<std::uint8_t>(OE_BOX_NUMBER));
    oe_show_pages(kBoxNumber, kBox);
    return RC_OK;
  }
}

// Writes the box in the box buffer: put, or added into the chain in number
// order under record 0 of the box file. False when it could not be added.
bool write_box(const OeBoxFound& found) {
  if (found.recno > 0) {
    std::int32_t at = found.recno;
    return oe_put_record(&at, box_slot()) == RC_OK;
  }
  if (lock_acquire_record_wait(0, box_slot()) != RC_OK) return false;
  const int rc = oe_add_box(found);
  (void)lock_release_record(0, box_slot());
  if (rc != RC_OK) return false;
  // The box just added is the one whose number it holds.
  OeBoxFound again{};
  if (oe_find_box(box_value<std::uint8_t>(OE_BOX_NUMBER), &again) == RC_OK) ts.box = again.recno;
  return true;
}

// One box: page 44, its freight priced when it is 0, then written with the
// order's freight total and taxes. 45 on escape.
int enter_box(const OeBoxFound& found) {
  const double old_freight = box_value<double>(OE_BOX_FREIGHT);
  for (;;) {
    oe_page_status = 0;
    if (oe_enter_page(kBox) == RC_BACK) return RC_BACK;
    if (box_value<double>(OE_BOX_FREIGHT) == 0) {
      const double freight = oe_box_freight(oe01.carriers, oe_prep.bl_linked);
      (void)dd_put_field(OE_GROUP_DATA, OE_BOX_FREIGHT.number, &freight, box_slot());
      (void)form_show_group(kBox, 1);
    }
    if (!sure_on() || msg_are_you_sure() == 1) break;
  }
  const double freight = box_value<double>(OE_BOX_FREIGHT);
  if (!write_box(found)) return RC_OK;
  (void)oe_add_to_field(OE_HDR_FREIGHT_TOTAL.number, OE_DEC_MONEY, freight - old_freight,
                        header_slot());
  oe_retax_charge(old_freight, freight);
  show_total();
  put_header();
  return RC_OK;
}

void work_on_boxes() {
  ts.box = 0;
  pf_sprintf(ts.box_text, "");
  for (;;) {
    OeBoxFound found{};
    if (choose_box(&found) == RC_BACK) return;
    (void)enter_box(found);
  }
}

// ---- the charges, the payment and the discount ----

enum class Charge { Misc, PaymentQuestion, Payment, Discount, Total, Done, Back };

Charge payment_question() {
  pf_sprintf(ts.payment_answer, "%s",
             header_value<std::uint8_t>(OE_HDR_PAYMENT_KIND) != 0 ? "Y" : "N");
  oe_show_pages(kPaymentQuestion, kPayment);
  if (ask(kPaymentQuestion) == RC_BACK) return Charge::Misc;
  if (ts.payment_answer[0] == 'Y') return Charge::Payment;
  const std::uint8_t none = 0;
  const double zero = 0;
  (void)oe_put_header_field(OE_HDR_PAYMENT_KIND.number, &none);
  (void)oe_put_header_field(OE_HDR_PAYMENT_AMOUNT.number, &zero);
  (void)oe_put_header_field(OE_HDR_PAYMENT_REF.number, "");
  (void)form_show_group(kPayment, 1);
  return Charge::Discount;
}

// Group 47: a percent for all lines; one other than 0 needs the Price
// Change code, as each line's own percent does.
Charge discount_all() {
  ts.percent = 0;
  oe_page_status = 0;
  if (oe_enter_page(-kDiscountAll) == RC_BACK) return Charge::PaymentQuestion;
  if (ts.percent != 0) {
    if (acc_check(OE_MODULE, ses_company, ACC_PRICE_CHANGE) != RC_OK) {
      (void)msg_report(0, RC_ACCESS, nullptr);
      return Charge::Discount;
    }
    (void)oe_discount_all_lines(ts.percent);
    show_total();
    put_header();
  }
  return Charge::Total;
}

Charge total_page() {
  show_total();
  oe_page_status = 0;
  if (oe_enter_page(kTotal) == RC_BACK) return Charge::Discount;
  if (sure_on() && msg_are_you_sure() != 1) return Charge::Discount;
  return Charge::Done;
}

// Step 3: 45 when the user backed out of the first page.
int work_on_charges() {
  Charge step = Charge::Misc;
  while (step != Charge::Done) {
    switch (step) {
      case Charge::Misc:
        oe_page_status = 0;
        if (oe_enter_page(kMiscCharge) == RC_BACK) return RC_BACK;
        show_total();
        step = Charge::PaymentQuestion;
        break;
      case Charge::PaymentQuestion:
        step = payment_question();
        break;
      case Charge::Payment:
        oe_page_status = 0;
        step = oe_enter_page(kPayment) == RC_BACK ? Charge::PaymentQuestion : Charge::Discount;
        break;
      case Charge::Discount:
        step = discount_all();
        break;
      case Charge::Total:
        step = total_page();
        break;
      default:
        step = Charge::Done;
        break;
    }
  }
  return RC_OK;
}

// Step 5: the charge taxed again when it changed; the header put and read.
void finish() {
  oe_retax_charge(ts.old_misc, header_value<double>(OE_HDR_MISC_CHARGE));
  (void)oe_order_total();
  std::int32_t recno = oe_prep.order_rec;
  (void)oe_put_record(&recno, header_slot());
  (void)oe_get_record(&recno, header_slot());
}

}  // namespace

double oe_box_freight(const BlCarrierFile& carriers, bool billing_linked) {
  if (!billing_linked || carriers.slot < 0) return 0;
  BoxFreightInput in{};
  in.weight = box_value<double>(OE_BOX_WEIGHT);
  in.value = box_value<double>(OE_BOX_VALUE);
  char flag[2] = "";
  (void)dd_get_field(OE_GROUP_DATA, OE_BOX_MIN_WEIGHT.number, flag, box_slot());
  in.min_weight = flag[0];
  in.cod = header_char(OE_HDR_COD);
  in.extra = header_char(OE_HDR_EXTRA_CHARGE);
  in.insured = header_char(OE_HDR_INSURED);
  in.carrier = header_value<std::uint8_t>(OE_HDR_CARRIER);
  (void)bl_box_freight(&in, BL_FREIGHT_ORDER, carriers, nullptr);
  return in.freight;
}

void oe_bind_totals_variables() {
  (void)form_bind_var('S', kPage, 1, ts.boxes_answer);
  (void)form_bind_var('S', kBoxNumber, 1, ts.box_text);
  (void)form_bind_var('S', kDiscountAll, 1, &ts.percent);
  (void)form_bind_var('S', kTaxShown, 1, &oe_tax_shown);
  (void)form_bind_var('S', kPaymentQuestion, 1, ts.payment_answer);
}

void oe_totals_page() {
  ts.old_misc = header_value<double>(OE_HDR_MISC_CHARGE);
  ts.box = 0;
  form_frame(0);
  (void)form_paint(kPage);
  show_total();
  for (;;) {
    pf_sprintf(ts.boxes_answer, "N");
    if (ask(kPage) == RC_BACK) break;
    if (ts.boxes_answer[0] == 'Y') {
      work_on_boxes();
      continue;
    }
    if (work_on_charges() == RC_OK) break;
  }
  finish();
}
