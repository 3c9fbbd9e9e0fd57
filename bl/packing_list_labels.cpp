// Packing List's shipping labels (bl/packing_list.h): one label per box of
// each invoice of the selection (one for an invoice without boxes), several
// across, each showing the amount of its box and, for a C.O.D. invoice with a
// payment, its share of the balance to collect.
//
// The labels of a row wait in the label work file until the row is full (or
// the selection ends); the row then prints line by line, each label with the
// values of its own invoice.
//
// Writes: when an invoice's declared box values and freight fall short of its
// merchandise amount (total less taxes and the miscellaneous charge), the
// difference is added to the declared value of its last box. That box is
// locked (waiting, with sys_delay, while another station holds it), read
// under the lock, so another station's change is kept, written and unlocked;
// a second run finds nothing to add.
#include <bit>
#include <cstdint>
#include <cstring>

#include "bl/bl_records.h"
#include "bl/packing_list.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/ses.h"
#include "lib/wk.h"
#include "oe/oe_linked.h"

void bl11_encode_label(const Bl11Label& l, std::uint8_t* out) {
  std::memset(out, 0, BL11_LABEL_RECORD);
  const auto bits = std::bit_cast<std::uint64_t>(l.amount);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  const auto h = static_cast<std::uint32_t>(l.header);
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
  out[12] = l.box;
}

void bl11_decode_label(const std::uint8_t* in, Bl11Label* l) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | in[i];
  l->amount = std::bit_cast<double>(bits);
  std::uint32_t h = 0;
  for (int i = 0; i < 4; ++i) h = (h << 8) | in[8 + i];
  l->header = static_cast<std::int32_t>(h);
  l->box = in[12];
}

namespace {

constexpr int kSection = 1;
constexpr char kCashOnly[] = "Cash/Cashier Check Only";

double money(double v) {
  (void)num_round(&v, 2, 'N');
  return v;
}

bool flag_is(FieldRef f, int slot, char c) {
  char v[2] = {};
  (void)dd_get_field(f.group, f.number, v, slot);
  return v[0] == c;
}

// --- one invoice -------------------------------------------------------------------

// The payment remark: a customer whose receivables field 57 is 1 pays cash.
void payment_remark(Bl11Invoice* inv) {
  pf_sprintf(inv->mark, " ");
  inv->remark[0] = '\0';
  if (bl11->ar_by_number < 0 || bl11->ar_customers < 0) return;
  char number[8] = {};
  (void)dd_get_field(BL_HDR_CUSTOMER_NUMBER.group, BL_HDR_CUSTOMER_NUMBER.number, number,
                     bl11->headers);
  std::uint8_t key[32] = {};
  const std::size_t n = strnlen(number, 6);
  std::memcpy(key, number, n);
  std::uint8_t want[6] = {};
  std::memcpy(want, key, 6);
  const std::int32_t rec = idx_search(key, 6, 0, bl11->ar_by_number);
  if (rec <= 0 || std::memcmp(key, want, 6) != 0 || !bl11_read(bl11->ar_customers, rec)) return;
  if (bl11_field<std::uint8_t>(AR_CUST_CASH_ONLY, bl11->ar_customers) != 1) return;
  pf_sprintf(inv->mark, "X");
  pf_sprintf(inv->remark, "%s", kCashOnly);
}

// The last box of the invoice gets what its boxes fall short of the
// merchandise amount, under the box's lock. The box count into inv.
void correct_last_box(Bl11Invoice* inv) {
  const int h = bl11->headers;
  double rest =
      bl11_field<double>(BL_HDR_INVOICE_TOTAL, h) - bl11_field<double>(BL_HDR_TAX_TOTAL, h) -
      bl11_field<double>(BL_HDR_TAX_ON_TOTAL, h) - bl11_field<double>(BL_HDR_MISC_CHARGE, h);
  std::int16_t count = 0;
  std::int32_t last = 0;
  std::int32_t steps = bl11->box_steps;
  for (std::int32_t x = bl11_field<std::int32_t>(BL_HDR_FIRST_BOX, h);
       steps-- > 0 && bl11_read(bl11->boxes, x);
       x = bl11_field<std::int32_t>(BL_BOX_NEXT, bl11->boxes)) {
    rest -= bl11_field<double>(BL_BOX_VALUE, bl11->boxes) +
            bl11_field<double>(BL_BOX_FREIGHT, bl11->boxes);
    ++count;
    last = x;
  }
  inv->boxes = count > 0 ? count : 1;
  if (count == 0 || money(rest) == 0) return;
  if (lock_acquire_record_wait(last, bl11->boxes) != RC_OK) return;
  std::int32_t n = last;
  if (rec_op(REC_GROUP_DATA, &n, bl11->boxes, 'G') == RC_OK) {
    double value = money(bl11_field<double>(BL_BOX_VALUE, bl11->boxes) + money(rest));
    (void)dd_put_field(BL_BOX_VALUE.group, BL_BOX_VALUE.number, &value, bl11->boxes);
    n = last;
    (void)rec_op(REC_GROUP_DATA, &n, bl11->boxes, 'P');
  }
  (void)lock_release_record(last, bl11->boxes);
}

// The payment taken by the sign rule of the C.O.D. balance: a positive total
// less the payment while it stays positive, a negative one plus the payment
// while it stays negative, else 0.
double after_payment(double total, double payment) {
  if (total > 0 && total - payment > 0) return total - payment;
  if (total < 0 && total + payment < 0) return total + payment;
  return 0;
}

// --- the row of labels -------------------------------------------------------------

void set_label_values(const Bl11Label& label, const Bl11Invoice& inv) {
  bl11->label_amount = label.amount;
  bl11->label_box = label.box;
  bl11->label_boxes = inv.boxes;
  pf_sprintf(bl11->label_remark, "%s", inv.remark);
  pf_sprintf(bl11->label_mark, "%s", inv.mark);
  (void)dd_get_field(BL_HDR_CUSTOMER_NUMBER.group, BL_HDR_CUSTOMER_NUMBER.number,
                     bl11->label_customer, bl11->headers);
  bl11->cod_text[0] = '\0';
  if (inv.cod && inv.share.has_share) {
    double amount = inv.share.share;
    if (label.box == 1) amount = money(amount + inv.share.remainder);
    bl11->label_amount = amount;
    pf_sprintf(bl11->cod_text, "COD Amt:%13.*lf:", bl11->price_places, amount);
  } else if (!inv.cod) {
    bl11->label_amount = 0;
  }
}

void print_row() {
  std::int32_t shown = -1;
  for (int line = 1; line <= bl11->label_lines; ++line) {
    for (int k = 0; k < bl11->across; ++k) {
      if (k >= bl11->row_count) {
        (void)rpt_print_section(kSection, line, 'Y');
        continue;
      }
      std::uint8_t bytes[BL11_LABEL_RECORD];
      Bl11Label label;
      if (rec_read(bytes, k + 1, BL11_LABEL_RECORD, bl11->work) != RC_OK) {
        (void)rpt_print_section(kSection, line, 'Y');
        continue;
      }
      bl11_decode_label(bytes, &label);
      if (label.header != shown && bl11_read(bl11->headers, label.header)) {
        shown = label.header;
        bl11_read_carrier();
      }
      set_label_values(label, bl11->row_invoices[k]);
      (void)rpt_print_section(kSection, line, 'N');
    }
  }
  bl11->row_count = 0;
}

// The label of one box into the row; a full row prints.
int add_label(double amount, std::uint8_t box) {
  const Bl11Label label{amount, bl11->current.header, box};
  std::uint8_t bytes[BL11_LABEL_RECORD];
  bl11_encode_label(label, bytes);
  const int rc = rec_write(bytes, bl11->row_count + 1, BL11_LABEL_RECORD, bl11->work);
  if (rc != RC_OK) return wk_error(3, rc);
  bl11->row_invoices[bl11->row_count++] = bl11->current;
  if (bl11->row_count >= bl11->across) print_row();
  return RC_OK;
}

int invoice_labels(std::int32_t record) {
  if (!bl11_read(bl11->headers, record) || !bl11_invoice_passes()) return 0;
  Bl11Invoice& inv = bl11->current;
  inv = Bl11Invoice{};
  inv.header = record;
  payment_remark(&inv);
  bl11_read_carrier();
  correct_last_box(&inv);
  if (!bl11_read(bl11->headers, record)) return 0;
  const int h = bl11->headers;
  const double total = bl11_field<double>(BL_HDR_INVOICE_TOTAL, h);
  const double payment = bl11_field<double>(BL_HDR_PAYMENT_AMOUNT, h);
  inv.cod = flag_is(BL_HDR_COD, h, 'Y');
  const std::int32_t first = bl11_field<std::int32_t>(BL_HDR_FIRST_BOX, h);
  inv.share = bl_cod_share(total, payment, first > 0 ? inv.boxes : 0, inv.cod);
  if (first <= 0) return add_label(inv.cod ? after_payment(total, payment) : total, 1);
  const double extra = bl11_field<double>(BL_HDR_MISC_CHARGE, h) +
                       bl11_field<double>(BL_HDR_TAX_TOTAL, h) +
                       bl11_field<double>(BL_HDR_TAX_ON_TOTAL, h);
  std::int32_t steps = bl11->box_steps;
  bool first_box = true;
  for (std::int32_t x = first; steps-- > 0 && bl11_read(bl11->boxes, x);
       x = bl11_field<std::int32_t>(BL_BOX_NEXT, bl11->boxes)) {
    double amount = bl11_field<double>(BL_BOX_VALUE, bl11->boxes) +
                    bl11_field<double>(BL_BOX_FREIGHT, bl11->boxes);
    if (first_box) amount += extra;
    first_box = false;
    // A full row prints here; it reads headers and carriers, not boxes.
    const int rc = add_label(money(amount), bl11_field<std::uint8_t>(BL_BOX_NUMBER, bl11->boxes));
    if (rc != RC_OK) return rc;
  }
  return 0;
}

void bind_labels() {
  (void)form_bind_var('R', kSection, 1, bl11->cod_text);
  (void)form_bind_var('R', kSection, 2, &bl11->label_box);
  (void)form_bind_var('R', kSection, 3, &bl11->label_boxes);
  for (int i = 0; i < 5; ++i) {
    const char* line = reinterpret_cast<const char*>(ses_company_record + SES_CO_NAME);
    if (i > 0)
      line = reinterpret_cast<const char*>(ses_company_record + SES_CO_ADDRESS + (i - 1) * 31);
    pf_sprintf(bl11->company_lines[i], "%.30s", line);
    (void)form_bind_var('R', kSection, 4 + i, bl11->company_lines[i]);
  }
  (void)form_bind_var('R', kSection, 9, &bl11->label_amount);
  (void)form_bind_var('R', kSection, 10, bl11->label_remark);
  (void)form_bind_var('R', kSection, 11, bl11->label_mark);
  (void)form_bind_var('R', kSection, 21, bl11->label_customer);
}

}  // namespace

void bl11_labels() {
  const std::uint8_t header = 0;
  bool run = wk_create(&header, 1, &bl11->work) == RC_OK;
  if (run) {
    const char d = static_cast<char>(report_context.dest);
    if (d == 'S' || d == 'F') (void)rpt_start_output();  // a printer was started by its test
    bind_labels();
    bl11->line_steps = bl_chain_steps(bl11->lines);
    bl11->serial_steps = bl_chain_steps(bl11->serials);
    bl11->box_steps = bl_chain_steps(bl11->boxes);
    bl11->row_count = 0;
    bl11_walk(false, invoice_labels);
    if (bl11->row_count > 0) print_row();
    (void)rec_close(bl11->work);
    bl11->work = -1;
  }
  (void)rpt_end_page();
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
  bl11_paint();
  if (run) (void)wk_delete();
}
