// Carrier Recap (KXBL07): the packages (boxes) shipped on one day with a
// group of carriers, one line each with its zone, weight, freight, C.O.D.
// charge and amount, zone subtotals, and a summary of the zones with the
// day's totals and charges. "Invoice Order" walks the carrier index; "Zone
// Order" writes the invoices into the station work file (carrier_recap.h),
// SORT00 orders them by ship-to ZIP code and the program, started again,
// resumes from the work file's header. Weights, values and marks are put
// into the record buffers for printing; no record is written.
//
// Screens (kit/screens/KXBL.toml, program 7): group 1 the texts, 2 the list
// of layouts and 3 the layout chosen (lib/rpt.h), 4 the first and last
// carrier number and name, the heading and the ship date, 5 the box shown
// while the work file is built, 6 'Y' for the summary only.
//
// Report (layouts of program 7): sections 1 and 4 the page headings (1
// company name, 2-4 and 9 its address lines, 5 ship date, 6 the carrier's
// heading, 7 the heading text, 8 page), 2 a package (1 zone, 2 weight, 3
// freight with the extra charge, 4 C.O.D. charge, 5 C.O.D. amount), 3 a zone
// subtotal (1 zone, 2 weight, 3 freight, 4 C.O.D. charges, 5 C.O.D. amounts,
// 6 packages at minimum weight, 7 declared values, 8 packages with the extra
// charge), 5 a summary row (1 left zone, 2-4 its packages, weight, freight,
// 5-8 the right column's), 6 the summary's totals (1-3 left, 4-6 right, 7-9
// both, 10 extra charges, 11 C.O.D. charges, 12 total charges, 13 packages
// with the extra charge, 14 C.O.D. packages, 15 packages with a declared
// value, 16 insurance).
//
// A continuation of carriers is walked at most BL_CAR_CHAIN_LIMIT carriers,
// a box chain at most as many steps as the box file has records.
#include "bl/carrier_recap.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "bl/bl_carrier.h"
#include "bl/bl_freight.h"
#include "bl/bl_programs.h"
#include "bl/bl_records.h"
#include "bl/bl_reports.h"
#include "bl/bl_round.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "lib/wk.h"
#include "sort/sort_request.h"

// --- the work file's codec, the zone and the name bounds ---------------------------

void bl07_encode_header(const Bl07WorkHeader& h, std::uint8_t* out) {
  // The record is cleared first, so unused bytes, and the rest of a short heading, are zeros. Both
  // numbers are stored low byte first whatever the machine's own order: a count of 258 gives the
  // bytes 2, 1, 0, 0.
  std::memset(out, 0, BL07_WORK_RECORD);
  const auto n = static_cast<std::uint32_t>(h.count);
  const auto d = static_cast<std::uint32_t>(h.ship_date);
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<std::uint8_t>(n >> (8 * i));
    out[4 + i] = static_cast<std::uint8_t>(d >> (8 * i));
  }
  out[8] = h.layout;
  out[9] = h.program;
  const std::size_t len = strnlen(h.heading, BL07_HEADING_MAX);
  std::memcpy(out + 10, h.heading, len);
  out[26] = static_cast<std::uint8_t>(h.summary_only);
}

void bl07_decode_header(const std::uint8_t* in, Bl07WorkHeader* h) {
  std::uint32_t n = 0, d = 0;
  // The loop runs from the highest byte down, the reverse of the order written, so each shift
  // makes room for the next lower byte.
  for (int i = 3; i >= 0; --i) {
    n = (n << 8) | in[i];
    d = (d << 8) | in[4 + i];
  }
  h->count = static_cast<std::int32_t>(n);
  h->ship_date = static_cast<std::int32_t>(d);
  h->layout = in[8];
  h->program = in[9];
  std::memcpy(h->heading, in + 10, BL07_HEADING_MAX);
  // A heading that fills its field has no NUL in the record, so one is added here.
  h->heading[BL07_HEADING_MAX] = '\0';
  h->summary_only = static_cast<char>(in[26]);
}

void bl07_encode_record(const Bl07WorkRecord& r, std::uint8_t* out) {
  std::memset(out, 0, BL07_WORK_RECORD);
  // A ZIP code shorter than 10 characters or an invoice number shorter than 8 is followed by zero
  // bytes, and a longer one is cut. The fixed offsets 0, 10 and 18 let the sort compare whole
  // records.
  std::memcpy(out, r.zip, std::strlen(r.zip) < 10 ? std::strlen(r.zip) : 10);
  std::memcpy(out + 10, r.invoice, std::strlen(r.invoice) < 8 ? std::strlen(r.invoice) : 8);
  const auto n = static_cast<std::uint32_t>(r.header);
  // The header's record number is stored high byte first, unlike the numbers of the work file's
  // header. The sort key covers the whole record, and in this order comparing bytes orders the
  // numbers too: 255 is 00 00 00 FF and sorts before 256, 00 00 01 00.
  for (int i = 0; i < 4; ++i) out[18 + i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
}

void bl07_decode_record(const std::uint8_t* in, Bl07WorkRecord* r) {
  std::memcpy(r->zip, in, 10);
  r->zip[10] = '\0';
  std::memcpy(r->invoice, in + 10, 8);
  r->invoice[8] = '\0';
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n = (n << 8) | in[18 + i];
  r->header = static_cast<std::int32_t>(n);
}

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// The zone is the fourth character of the carrier's name, with the fifth added when it is a digit.
// "UPS12" gives the text "12" and zone 12, "UPS2 " gives "2" and zone 2. A letter as in "UPSW" is
// kept in the text but counts as zone 0, and so does a name of three characters or fewer, whose
// text is empty.
void bl07_zone_of(const char* carrier_name, char* zone_text, int* zone) {
  const std::size_t len = std::strlen(carrier_name);
  zone_text[0] = len > 3 ? carrier_name[3] : '\0';
  zone_text[1] = len > 4 && digit(carrier_name[4]) ? carrier_name[4] : '\0';
  zone_text[2] = '\0';
  *zone = 0;
  for (const char* p = zone_text; digit(*p); ++p) *zone = *zone * 10 + (*p - '0');
}

bool bl07_name_in_bounds(const char* name, const char* first, const char* last) {
  // Only as many characters are compared as the bound has. An upper bound of "UPS" therefore
  // admits "UPS12", and an empty bound sets no limit. The comparison goes by character code, so
  // upper and lower case differ.
  const std::size_t lf = std::strlen(first), ll = std::strlen(last);
  char padded[BL_CAR_NAME_SIZE + 1] = {};
  std::strncpy(padded, name, BL_CAR_NAME_SIZE);
  return std::strncmp(padded, first, lf) >= 0 && std::strncmp(padded, last, ll) <= 0;
}

namespace {

constexpr int kGSelection = 4, kGWait = 5, kGSummaryOnly = 6, kGCallTag = 7;
constexpr int kSecHeading = 1, kSecPackage = 2, kSecZone = 3, kSecSummaryHeading = 4;
constexpr int kSecSummaryRow = 5, kSecSummaryTotals = 6;
// Two digits can give zones up to 99, but count_zone leaves 94 to 99 out of the table, and so out
// of the summary.
constexpr int kZones = 94;  // zone numbers 0-93 are counted
constexpr int kLinesPerBlock = 100;

struct ZoneCount {
  double packages = 0, weight = 0, freight = 0;
  bool used = false;
};

struct Subtotal {
  double weight = 0, freight = 0, cod_charges = 0, cod_amounts = 0;
  double minimum = 0, values = 0, extra_packages = 0;
};

// The state of one program run. The layouts and screens are bound to the addresses of these
// members, so printing shows whatever they hold at that moment. They must stay in place while the
// bindings are used, and a value has to be stored here before its section is printed.
struct Recap {
  int headers = -1, lines = -1, serials = -1, boxes = -1, carriers = -1;
  int by_number = -1, by_carrier = -1;
  BlCarrierFile carrier_file;
  // The selection (group 4 and 6).
  std::int16_t carrier_from = 1, carrier_to = 255;
  char name_from[6] = {}, name_to[6] = {};
  char heading[BL07_HEADING_MAX + 1] = {};
  double ship_date = 0;
  char summary_only[2] = {};
  double tag_charge = 1.25;  // the charge of a call tag (group 7)
  bool zone_order = false;
  // The report.
  BlPage page;
  char company_name[32] = {}, address[4][32] = {};
  char ship_date_text[10] = {};
  char carrier_heading[BL_CAR_HEADING_SIZE + 1] = {};
  // Section 2.
  char zone_text[3] = {};
  double weight = 0, freight = 0, cod_charge = 0, cod_amount = 0;
  // Section 3.
  char subtotal_zone[3] = {};
  Subtotal sub;
  int block_lines = 0;
  char current_zone[3] = {};
  bool zone_set = false;
  // The zone tables and the day's totals.
  ZoneCount zones[kZones];
  double extra_charges = 0, cod_charges = 0, extra_packages = 0, cod_packages = 0;
  double value_packages = 0, insurance = 0;
  // Sections 5 and 6.
  char left_zone[8] = {}, right_zone[8] = {};  // "%d", blank past a column's end
  ZoneCount left, right;
  double col[9] = {};  // left packages, weight, freight; right; both
  double total_charges = 0;
  std::int32_t box_steps = 0;
};

// Set by KXBL07 to its local Recap before any other routine of the program uses it.
Recap* st = nullptr;

template <typename T>
void put(FieldRef f, const T& v, int slot) {
  (void)dd_put_field(f.group, f.number, &v, slot);
}

// Sums of money are rounded after each addition and not just at the end, so that fractions of a
// cent don't pile up and the printed totals agree with the printed lines.
double round2(double v) {
  (void)num_round(&v, 2, 'N');
  return v;
}

void paint() {
  form_frame(0);
  (void)form_paint(1);
}

void print(int section) {
  (void)bl_page_fit(&st->page, section);
  (void)rpt_print_section(section, 0, 'N');
}

// --- one invoice ------------------------------------------------------------------

// The invoice's carrier into the carrier buffer (cleared when it is no
// carrier) and its name; the filter of both orders.
bool bl07_invoice_passes(char* name) {
  const auto carrier = dd_field<std::uint8_t>(BL_HDR_CARRIER, st->headers);
  name[0] = '\0';
  // The carrier file is read only when it is open, the number is not 0 and its record is in use.
  // Otherwise the buffer is cleared, so that the charges and heading of the invoice before are not
  // taken for this one's, and the name stays empty.
  if (st->carriers >= 0 && carrier > 0 && rec_is_free(carrier, st->carriers) == RC_IN_USE &&
      rec_op_read(st->carriers, carrier))
    (void)dd_get_field(BL_CAR_NAME.group, BL_CAR_NAME.number, name, st->carriers);
  else if (st->carriers >= 0)
    (void)dd_clear_group(2, st->carriers);
  // The buffers are filled before the tests, so a caller may ignore the result and still have the
  // carrier loaded, as bl07_resume does. An invoice passes when its carrier number, carrier name
  // and ship date all fit the selection.
  if (carrier < st->carrier_from || carrier > st->carrier_to) return false;
  if (!bl07_name_in_bounds(name, st->name_from, st->name_to)) return false;
  return dd_field<std::int32_t>(BL_HDR_SHIP_DATE, st->headers) ==
         static_cast<std::int32_t>(st->ship_date);
}

void clear_subtotal() { st->sub = Subtotal{}; }

void print_subtotal(const char* zone) {
  pf_sprintf(st->subtotal_zone, "%s", zone);
  // A summary-only run skips the print but still clears the sums, so they cover the same packages
  // in both kinds of run.
  if (st->summary_only[0] != 'Y') print(kSecZone);
  clear_subtotal();
}

// "Zone Order": a new zone's subtotal of the one before.
void zone_break(const char* zone) {
  // Zone breaks are made only in "Zone Order". There the invoices come sorted by ZIP code, and a
  // subtotal is printed whenever the zone text changes, so a zone that comes up again later gets
  // another subtotal.
  if (!st->zone_order) return;
  // The first invoice has no zone before it, so its zone is just remembered. A flag is needed
  // because an empty zone text is a possible value.
  if (!st->zone_set) {
    pf_sprintf(st->current_zone, "%s", zone);
    st->zone_set = true;
    return;
  }
  if (std::strcmp(zone, st->current_zone) == 0) return;
  char previous[3];
  pf_sprintf(previous, "%s", st->current_zone);
  pf_sprintf(st->current_zone, "%s", zone);
  // The count of lines starts again with the zone, so the subtotal after 100 packages is counted
  // from the zone's first package.
  st->block_lines = 0;
  print_subtotal(previous);
}

int box_count() {
  int n = 0;
  // The number of steps is limited so that a chain that loops back on itself still ends. The walk
  // leaves another record in the boxes buffer, so the callers start the chain again from the
  // header's first box.
  std::int32_t steps = st->box_steps;
  for (std::int32_t b = dd_field<std::int32_t>(BL_HDR_FIRST_BOX, st->headers);
       steps-- > 0 && rec_op_read(st->boxes, b); b = dd_field<std::int32_t>(BL_BOX_NEXT, st->boxes))
    ++n;
  return n;
}

// The freight of the box in the boxes buffer, from the invoice's carrier
// through its continuations; the carrier read last stays in the buffer.
double box_freight(std::uint8_t carrier) {
  double weight = dd_field<double>(BL_BOX_WEIGHT, st->boxes);
  // A box without a weight is priced and printed as weight 1.
  if (weight == 0) weight = 1;
  put(BL_BOX_WEIGHT, weight, st->boxes);
  char min_weight[2] = {};
  (void)dd_get_field(BL_BOX_MIN_WEIGHT.group, BL_BOX_MIN_WEIGHT.number, min_weight, st->boxes);
  // A box marked for the minimum is priced at BL_MIN_CHARGE_WEIGHT, while the buffer keeps its
  // real weight for the report. The mark has to be read before bl07_package overwrites it with its
  // print form.
  if (min_weight[0] == 'Y' && weight < BL_MIN_CHARGE_WEIGHT) weight = BL_MIN_CHARGE_WEIGHT;
  const double value = dd_field<double>(BL_BOX_VALUE, st->boxes);
  double rate = 0;
  (void)bl_freight_rate(carrier, weight, value, BL_FREIGHT_INVOICE, st->carrier_file, &rate,
                        nullptr);
  return rate;
}

struct InvoiceFlags {
  bool insured = false, cod = false, extra = false;
  double payment = 0;
  double insurance_rate = 0;  // of the invoice's own carrier
};

// Call this once for each reading of the header. The extra-charge field is replaced in the buffer
// by the mark to print, "*" or a blank, so a second call would no longer find the 'Y'.
InvoiceFlags invoice_flags() {
  InvoiceFlags f;
  char c[3] = {};
  (void)dd_get_field(BL_HDR_INSURED.group, BL_HDR_INSURED.number, c, st->headers);
  f.insured = c[0] == 'Y';
  (void)dd_get_field(BL_HDR_COD.group, BL_HDR_COD.number, c, st->headers);
  f.cod = c[0] == 'Y';
  (void)dd_get_field(BL_HDR_EXTRA_CHARGE.group, BL_HDR_EXTRA_CHARGE.number, c, st->headers);
  f.extra = c[0] == 'Y';
  (void)dd_put_field(BL_HDR_EXTRA_CHARGE.group, BL_HDR_EXTRA_CHARGE.number, f.extra ? "*" : " ",
                     st->headers);
  f.payment = dd_field<double>(BL_HDR_PAYMENT_AMOUNT, st->headers);
  // The insurance rate is saved now because box_freight may leave a continuation carrier in the
  // buffer, and the insurance is charged at the rate of the invoice's own carrier.
  f.insurance_rate = dd_field<double>(BL_CAR_INSURANCE, st->carriers);
  return f;
}

void count_zone(int zone, double weight, double freight) {
  // A zone outside the table is left out without a message.
  if (zone < 0 || zone >= kZones) return;
  ZoneCount& z = st->zones[zone];
  z.packages += 1;
  z.weight += weight;
  z.freight = round2(z.freight + freight);
}

// One box of the invoice in the boxes buffer.
void bl07_package(const InvoiceFlags& f, const BlCodShare& share, bool first, int zone) {
  const auto carrier = dd_field<std::uint8_t>(BL_HDR_CARRIER, st->headers);
  // The freight comes first, from the weight as recorded. Only then is the weight rounded up for
  // printing and for the sums: 3.2 becomes 4.
  st->freight = box_freight(carrier);
  st->weight = std::ceil(dd_field<double>(BL_BOX_WEIGHT, st->boxes));
  if (st->weight <= 0) st->weight = 1;
  put(BL_BOX_WEIGHT, st->weight, st->boxes);
  double extra = 0;
  if (f.cod) st->cod_packages += 1;
  if (f.extra) {
    // The extra charge is read after box_freight, so it comes from the carrier that the freight
    // calculation left in the buffer, and the C.O.D. charge further down does too.
    extra = dd_field<double>(BL_CAR_EXTRA_CHARGE, st->carriers);
    st->extra_charges = round2(st->extra_charges + extra);
    st->extra_packages += 1;
    st->sub.extra_packages += 1;
  }
  char min_weight[2] = {};
  (void)dd_get_field(BL_BOX_MIN_WEIGHT.group, BL_BOX_MIN_WEIGHT.number, min_weight, st->boxes);
  (void)dd_put_field(BL_BOX_MIN_WEIGHT.group, BL_BOX_MIN_WEIGHT.number,
                     min_weight[0] == 'Y' ? "*" : " ", st->boxes);
  if (min_weight[0] == 'Y') st->sub.minimum += 1;
  // The zone table and the subtotal take the freight before the extra charge is added to it. The
  // summary adds the extra charges as an amount of their own, so they would otherwise count twice.
  count_zone(zone, st->weight, st->freight);
  st->sub.weight += st->weight;
  st->sub.freight = round2(st->sub.freight + st->freight);
  double value = dd_field<double>(BL_BOX_VALUE, st->boxes);
  double insurance = 0;
  if (value > BL_INSURANCE_STEP && f.insured) {
    // The first step of value is free, and each further step, begun or complete, costs one rate. A
    // value of two and a half steps leaves one and a half, which is rounded up to 2 rates; a value
    // of exactly one step costs nothing.
    insurance = std::ceil((value - BL_INSURANCE_STEP) / BL_INSURANCE_STEP) * f.insurance_rate;
    st->insurance = round2(st->insurance + insurance);
  }
  // From here on the freight includes the extra charge, both for the printed line and for a C.O.D.
  // amount worked out below.
  st->freight = round2(st->freight + extra);
  st->cod_charge = 0;
  st->cod_amount = 0;
  if (f.cod) {
    st->cod_charge = dd_field<double>(BL_CAR_COD_CHARGE, st->carriers);
    st->cod_charges = round2(st->cod_charges + st->cod_charge);
    st->sub.cod_charges = round2(st->sub.cod_charges + st->cod_charge);
    if (share.has_share) {
      // The remainder goes to the first box so that the boxes add up to the balance. A balance of
      // 80.00 over three boxes has a share of 26.67 and a remainder of -0.01: 26.66, 26.67 and
      // 26.67.
      st->cod_amount = share.share + (first ? share.remainder : 0);
    } else {
      // Without a share, the box collects its own value and charges. The amounts that belong to
      // the invoice as a whole, miscellaneous charge and taxes, are added to the first box alone,
      // so they are collected once.
      st->cod_amount = value + insurance + st->freight + st->cod_charge;
      if (first)
        st->cod_amount += dd_field<double>(BL_HDR_MISC_CHARGE, st->headers) +
                          dd_field<double>(BL_HDR_TAX_TOTAL, st->headers) +
                          dd_field<double>(BL_HDR_TAX_ON_TOTAL, st->headers);
    }
    st->cod_amount = round2(st->cod_amount);
    // A credit is not paid out at delivery: a share of -20.00 prints as 0 and adds nothing to the
    // subtotal.
    if (st->cod_amount < 0) st->cod_amount = 0;
    st->sub.cod_amounts = round2(st->sub.cod_amounts + st->cod_amount);
  }
  // The value is cleared for printing only after the C.O.D. amount has used it. What remains, for
  // an insured invoice with at least one full step, goes into the subtotal and counts as a
  // declared value.
  if (value < BL_INSURANCE_STEP || !f.insured) value = 0;
  put(BL_BOX_VALUE, value, st->boxes);
  st->sub.values = round2(st->sub.values + value);
  if (value != 0) st->value_packages += 1;
  // A summary-only run prints no package but counts as started, so that the
  // summary follows.
  if (st->summary_only[0] == 'Y')
    st->page.started = true;
  else
    print(kSecPackage);
  // After 100 packages a subtotal is printed with a blank zone and the sums start again. In "Zone
  // Order" the subtotal at the next change of zone then covers only the packages since.
  if (++st->block_lines >= kLinesPerBlock) {
    st->block_lines = 0;
    print_subtotal("");
  }
}

// The packages of the invoice in the headers buffer (its carrier in the
// carriers buffer).
void bl07_invoice(const char* carrier_name) {
  // The flags are read before any box is priced, while the buffer still holds the invoice's own
  // carrier.
  const InvoiceFlags f = invoice_flags();
  (void)dd_get_field(BL_CAR_HEADING.group, BL_CAR_HEADING.number, st->carrier_heading,
                     st->carriers);
  int zone = 0;
  bl07_zone_of(carrier_name, st->zone_text, &zone);
  // The zone is marked as used even if the invoice turns out to have no box, and the summary then
  // shows it with zeros.
  if (zone >= 0 && zone < kZones) st->zones[zone].used = true;
  // The break comes before the first package, so the old zone's subtotal is printed before
  // anything of the new zone is added.
  zone_break(st->zone_text);
  const BlCodShare share = bl_cod_share(dd_field<double>(BL_HDR_INVOICE_TOTAL, st->headers),
                                        f.payment, box_count(), f.cod);
  std::int32_t steps = st->box_steps;
  bool first = true;
  for (std::int32_t b = dd_field<std::int32_t>(BL_HDR_FIRST_BOX, st->headers);
       steps-- > 0 && rec_op_read(st->boxes, b);
       b = dd_field<std::int32_t>(BL_BOX_NEXT, st->boxes)) {
    // The next box is found through the boxes buffer, so bl07_package must leave this box's record
    // there.
    bl07_package(f, share, first, zone);
    first = false;
  }
}

// --- the zone summary ----------------------------------------------------------------

// The next used zone of the column from *n on: left, those whose character
// n + 32 is not a letter; right, those whose character is one.
int next_zone(int* n, bool right) {
  // The position moves past the zone returned, so the next call goes on from there. Zones 33 to 58
  // and 65 to 90 go to the right column, since adding 32 gives the codes of A to Z and a to z; 0
  // to 32, 59 to 64 and 91 to 93 go to the left.
  for (; *n < kZones; ++*n) {
    if (st->zones[*n].used && letter(*n + 32) == right) return (*n)++;
  }
  return -1;
}

void bl07_zone_summary() {
  // A report that listed nothing gets no summary. Summary-only runs set the flag themselves in
  // bl07_package.
  if (!st->page.started) return;
  if (st->page.page > 0) (void)rpt_end_page();
  // The page state starts afresh so that the summary opens a new page with its own heading
  // section.
  st->page = BlPage{};
  st->page.heading = kSecSummaryHeading;
  for (double& c : st->col) c = 0;
  // The right column can start at 33, the first number whose code is a letter. The columns advance
  // independently, and the rows go on until both are used up.
  int l = 0, r = 33;
  for (;;) {
    const int left = next_zone(&l, false);
    const int right = next_zone(&r, true);
    if (left < 0 && right < 0) break;
    // The zone is copied because the layout is bound to st->left and st->right and not to the
    // table. An exhausted column gets zero counts, which also keeps the sums below correct.
    st->left = left >= 0 ? st->zones[left] : ZoneCount{};
    st->right = right >= 0 ? st->zones[right] : ZoneCount{};
    // A column past its last zone prints blank (its numbers are 0, which
    // the layout leaves blank).
    if (left >= 0)
      pf_sprintf(st->left_zone, "%d", left);
    else
      st->left_zone[0] = '\0';
    if (right >= 0)
      pf_sprintf(st->right_zone, "%d", right);
    else
      st->right_zone[0] = '\0';
    print(kSecSummaryRow);
    st->col[0] += st->left.packages;
    st->col[1] += st->left.weight;
    st->col[2] = round2(st->col[2] + st->left.freight);
    st->col[3] += st->right.packages;
    st->col[4] += st->right.weight;
    st->col[5] = round2(st->col[5] + st->right.freight);
  }
  st->col[6] = st->col[0] + st->col[3];
  st->col[7] = st->col[1] + st->col[4];
  st->col[8] = round2(st->col[2] + st->col[5]);
  // The four kinds of charge were kept apart all along: zone freight, extra charges, C.O.D.
  // charges and insurance. They come together here for the first time.
  st->total_charges = round2(st->cod_charges + st->extra_charges + st->col[8] + st->insurance);
  print(kSecSummaryTotals);
}

// --- the report ------------------------------------------------------------------

void bind_heading(int section, bool with_page) {
  (void)form_bind_var('R', section, 1, st->company_name);
  (void)form_bind_var('R', section, 2, st->address[0]);
  (void)form_bind_var('R', section, 3, st->address[1]);
  (void)form_bind_var('R', section, 4, st->address[2]);
  (void)form_bind_var('R', section, 9, st->address[3]);
  (void)form_bind_var('R', section, 5, st->ship_date_text);
  (void)form_bind_var('R', section, 6, st->carrier_heading);
  (void)form_bind_var('R', section, 7, st->heading);
  if (with_page) (void)form_bind_var('R', section, 8, &st->page.page);
}

// The company's name and address and the ship date, for the headings.
void heading_texts() {
  pf_sprintf(st->company_name, "%.30s",
             reinterpret_cast<const char*>(ses_company_record + SES_CO_NAME));
  // The address lines lie 31 bytes apart in the company record, and at most 30 characters of each
  // are taken.
  for (int i = 0; i < 4; ++i)
    pf_sprintf(st->address[i], "%.30s",
               reinterpret_cast<const char*>(ses_company_record + SES_CO_ADDRESS + 31 * i));
  pf_sprintf(st->ship_date_text, "%s", date_from_day(static_cast<std::int32_t>(st->ship_date)));
}

// The variables of the package layouts.
void bind_report() {
  bind_heading(kSecHeading, true);
  bind_heading(kSecSummaryHeading, false);
  (void)form_bind_var('R', kSecPackage, 1, st->zone_text);
  (void)form_bind_var('R', kSecPackage, 2, &st->weight);
  (void)form_bind_var('R', kSecPackage, 3, &st->freight);
  (void)form_bind_var('R', kSecPackage, 4, &st->cod_charge);
  (void)form_bind_var('R', kSecPackage, 5, &st->cod_amount);
  (void)form_bind_var('R', kSecZone, 1, st->subtotal_zone);
  (void)form_bind_var('R', kSecZone, 2, &st->sub.weight);
  (void)form_bind_var('R', kSecZone, 3, &st->sub.freight);
  (void)form_bind_var('R', kSecZone, 4, &st->sub.cod_charges);
  (void)form_bind_var('R', kSecZone, 5, &st->sub.cod_amounts);
  (void)form_bind_var('R', kSecZone, 6, &st->sub.minimum);
  (void)form_bind_var('R', kSecZone, 7, &st->sub.values);
  (void)form_bind_var('R', kSecZone, 8, &st->sub.extra_packages);
  (void)form_bind_var('R', kSecSummaryRow, 1, st->left_zone);
  (void)form_bind_var('R', kSecSummaryRow, 2, &st->left.packages);
  (void)form_bind_var('R', kSecSummaryRow, 3, &st->left.weight);
  (void)form_bind_var('R', kSecSummaryRow, 4, &st->left.freight);
  (void)form_bind_var('R', kSecSummaryRow, 5, st->right_zone);
  (void)form_bind_var('R', kSecSummaryRow, 6, &st->right.packages);
  (void)form_bind_var('R', kSecSummaryRow, 7, &st->right.weight);
  (void)form_bind_var('R', kSecSummaryRow, 8, &st->right.freight);
  // Variables 1 to 9 follow the order of col: the left column's packages, weight and freight, the
  // right column's, then both together.
  for (int i = 0; i < 9; ++i) (void)form_bind_var('R', kSecSummaryTotals, i + 1, &st->col[i]);
  (void)form_bind_var('R', kSecSummaryTotals, 10, &st->extra_charges);
  (void)form_bind_var('R', kSecSummaryTotals, 11, &st->cod_charges);
  (void)form_bind_var('R', kSecSummaryTotals, 12, &st->total_charges);
  (void)form_bind_var('R', kSecSummaryTotals, 13, &st->extra_packages);
  (void)form_bind_var('R', kSecSummaryTotals, 14, &st->cod_packages);
  (void)form_bind_var('R', kSecSummaryTotals, 15, &st->value_packages);
  (void)form_bind_var('R', kSecSummaryTotals, 16, &st->insurance);
}

// Resets the counters of a run, since the program returns to its menu and may print again with the
// same Recap. The selection and the choice of order are left alone. The call-tag report starts
// through here too.
void start_report() {
  Recap& s = *st;
  s.page = BlPage{};
  s.sub = Subtotal{};
  s.block_lines = 0;
  s.zone_set = false;
  for (ZoneCount& z : s.zones) z = ZoneCount{};
  s.extra_charges = s.cod_charges = s.extra_packages = s.cod_packages = 0;
  s.value_packages = s.insurance = 0;
  // The limit for walking a chain is taken from the box file as it stands at the start of the
  // report.
  s.box_steps = bl_chain_steps(s.boxes);
  (void)rpt_start_output();
  heading_texts();
}

void end_report() {
  // The summary has to be printed while the report is open and the layout loaded; both are ended
  // below.
  bl07_zone_summary();
  (void)rpt_end_page();
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
  paint();
}

// The carrier index's key: the carrier number and the record number.
constexpr int kCarrierKey = 5;

// "Invoice Order": the carrier index from an all-zero key.
void bl07_invoice_order() {
  start_report();
  bind_report();
  std::uint8_t key[BL_KEY_ROOM] = {};
  char name[16];
  pf_sprintf(name, "KXBL%s01.DAT", ses_company);
  for (;;) {
    // idx_search moves the key on, so the same key is handed back each time. The whole index is
    // walked, and bl07_invoice_passes does all the choosing.
    const std::int32_t r = idx_search(key, kCarrierKey, 1, st->by_carrier);
    if (r <= 0) {
      // Results -33 and -5 end the walk without a message. 0 is reported as message 5 and another
      // negative result as the message of its positive number. What was listed up to then is still
      // finished with its summary.
      if (r != -33 && r != -5) (void)msg_report(0, r == 0 ? 5 : static_cast<int>(-r), name);
      break;
    }
    if (!rec_op_read(st->headers, r)) continue;
    char carrier_name[BL_CAR_NAME_SIZE + 1];
    if (!bl07_invoice_passes(carrier_name)) continue;
    bl07_invoice(carrier_name);
  }
  end_report();
}

// --- "Zone Order" -------------------------------------------------------------------

void work_error(int code) {
  char name[16];
  pf_sprintf(name, "%s%02dWK.DAT", ses_module_code, sys_station_number());
  (void)msg_report(0, code, name);
}

// Writes the day's invoices into the work file and hands it to SORT00;
// returns when nothing was written or the hand-over failed.
void bl07_build_work_file() {
  (void)form_paint(kGWait);
  Bl07WorkHeader h;
  std::uint8_t bytes[BL07_WORK_RECORD];
  // Record 0 is created as a placeholder with a count of 0. The real header is written once the
  // invoices are counted, so an interrupted run leaves a header that lists none.
  bl07_encode_header(h, bytes);
  int work = -1;
  if (wk_create(bytes, BL07_WORK_RECORD, &work) != RC_OK) {
    form_frame(kGWait);
    return;
  }
  std::uint8_t key[BL_KEY_ROOM] = {};
  // The first byte of the key is the carrier number, so the walk starts at the first carrier
  // wanted and can stop once the number passes the last. The filter still checks name and ship
  // date.
  key[0] = static_cast<std::uint8_t>(st->carrier_from);
  int rc = RC_OK;
  for (;;) {
    const std::int32_t r = idx_search(key, kCarrierKey, 1, st->by_carrier);
    if (r <= 0 || key[0] > st->carrier_to) break;
    if (!rec_op_read(st->headers, r)) continue;
    char carrier_name[BL_CAR_NAME_SIZE + 1];
    if (!bl07_invoice_passes(carrier_name)) continue;
    Bl07WorkRecord w;
    (void)dd_get_field(BL_HDR_SHIP_ZIP.group, BL_HDR_SHIP_ZIP.number, w.zip, st->headers);
    (void)dd_get_field(BL_HDR_INVOICE_NUMBER.group, BL_HDR_INVOICE_NUMBER.number, w.invoice,
                       st->headers);
    w.header = r;
    bl07_encode_record(w, bytes);
    // The count goes up before the write, so the invoices take records 1, 2, 3 and so on, after
    // the header in record 0.
    rc = rec_write(bytes, ++h.count, BL07_WORK_RECORD, work);
    if (rc != RC_OK) break;
  }
  if (rc == RC_OK && h.count > 0) {
    // The sorted run is a new start of the program and knows nothing of this one, so everything it
    // needs from the selection travels in the header: ship date, layout, heading and the summary
    // answer.
    h.ship_date = static_cast<std::int32_t>(st->ship_date);
    h.layout = static_cast<std::uint8_t>(rpt_layout_number);
    pf_snprintf(h.heading, sizeof h.heading, "%s", st->heading);
    h.summary_only = st->summary_only[0];
    bl07_encode_header(h, bytes);
    rc = rec_write(bytes, 0, BL07_WORK_RECORD, work);
  }
  char path[256] = {};
  const int named = wk_name(path);
  (void)rec_close(work);
  form_frame(kGWait);
  if (rc != RC_OK) work_error(rc);
  // With a failed write, no invoice or no file name there is nothing to sort, and the file is
  // deleted so that the next start doesn't take it for a run to resume.
  if (rc != RC_OK || h.count == 0 || named != RC_OK) {
    (void)wk_delete();
    return;
  }
  SortRequest req;
  pf_snprintf(req.data_path, sizeof req.data_path, "%s", path);
  pf_sprintf(req.next_program, "PKXBL07");
  req.first = 1;
  // The end is one past the last record: three invoices give first 1 and end 4, and the header in
  // record 0 keeps its place.
  req.end = h.count + 1;
  req.rec_len = BL07_WORK_RECORD;
  // The whole record is the key: ZIP code first, then invoice number, then header record, which
  // gives invoices with the same ZIP code a definite order.
  req.key_len = BL07_WORK_RECORD;
  req.key_offset = 0;
  const SortRequest* requests[] = {&req, nullptr};
  (void)scr_set_cursor(20, 0);
  (void)sort_request(requests);
  // sort_request comes back here when the hand-over did not succeed, so the screen is restored and
  // the work file removed.
  paint();
  (void)wk_delete();
}

// The work file of this station, opened shared, and its header: true when
// it is this program's (resume), else the file is closed and deleted.
bool bl07_open_work_file(int* work, Bl07WorkHeader* h) {
  *work = -1;
  char path[256];
  if (wk_name(path) != RC_OK) return false;
  if (rec_open(path, 0, work) != RC_OK) {
    *work = -1;
    return false;
  }
  std::uint8_t bytes[BL07_WORK_RECORD];
  if (rec_read(bytes, 0, BL07_WORK_RECORD, *work) == RC_OK) {
    bl07_decode_header(bytes, h);
    // The program number in the header tells this program's work file from one that another
    // program left under the station's name.
    if (h->program == BL07_PROGRAM) return true;
  }
  (void)rec_close(*work);
  *work = -1;
  (void)wk_delete();
  return false;
}

// The run SORT00 starts: the invoices in ZIP-code order, the zone breaks,
// the summary; the work file deleted at the end.
void bl07_resume(int work, const Bl07WorkHeader& h) {
  pf_sprintf(st->heading, "%s", h.heading);
  st->summary_only[0] = h.summary_only;
  st->summary_only[1] = '\0';
  // The ship date must be set before start_report, which makes the heading's date text from it.
  st->ship_date = h.ship_date;
  st->zone_order = true;
  rpt_layout_number = h.layout;
  // When the layout can't be loaded or no destination is chosen, nothing is printed, but the file
  // is still closed and deleted below, so the next start goes to the menu.
  bool go = rpt_load_layout() == RC_OK;
  if (go && rpt_select_destination() != RC_OK) {
    rpt_release_layout();
    go = false;
  }
  if (go) {
    start_report();
    bind_report();
    for (std::int32_t n = 1; n <= h.count; ++n) {
      std::uint8_t bytes[BL07_WORK_RECORD];
      const int rc = rec_read(bytes, n, BL07_WORK_RECORD, work);
      if (rc != RC_OK) {
        work_error(rc);
        break;
      }
      Bl07WorkRecord w;
      bl07_decode_record(bytes, &w);
      // A header that can't be read is skipped and the rest of the list still printed, while a
      // failed read of the work file above ends the list.
      if (!rec_op_read(st->headers, w.header)) continue;
      char carrier_name[BL_CAR_NAME_SIZE + 1];
      (void)bl07_invoice_passes(carrier_name);
      // The filter was called for its side effect: it loads the carrier and its name. Its result
      // is ignored because the invoices were chosen when the work file was built, and the carrier
      // limits are not in the header.
      bl07_invoice(carrier_name);
    }
    // zone_break prints a zone's subtotal when the next one begins, so the last zone's is printed
    // here, before end_report turns to the summary page.
    if (st->page.started) print_subtotal(st->current_zone);
    end_report();
  }
  (void)rec_close(work);
  (void)wk_delete();
}

// --- the pickup summary with call tags ------------------------------------------------

constexpr int kTagHeading = 1, kTagPackage = 2, kTagBlock = 3, kTagServices = 4;
constexpr int kTagDay = 5, kTagHeading2 = 6, kTagValuesHeading = 7, kTagValues = 8;
constexpr int kTagInsurance = 9, kTagServiceHeading = 10, kTagServiceRow = 11;
constexpr int kTagServiceTotals = 12, kTagColumns = 13;
// A record holds 8 bytes of invoice number, 2 zero bytes and a value of 8 bytes from offset 10.
constexpr int kTagRecord = 18;
constexpr int kServiceRows = 12;
constexpr int kRowSecondDay = 7, kRowNdaPackage = 8, kRowNdaLetter = 9, kRowCanGround = 10;
constexpr int kRowCanAir = 11;
// The labels are indexed by service row, so their order must match the row constants above. Rows 0
// to 6 stand for the codes 2 to 8. The texts are 7 characters long to fit the label field with its
// NUL.
const char* const kServiceLabels[kServiceRows] = {"   2   ", "   3   ", "   4   ", "   5   ",
                                                  "   6   ", "   7   ", "   8   ", "2nd Day",
                                                  "NDA Pkg", "NDA Ltr", "Can Grd", "Can Air"};

// The counters of a block of packages, of the day and of a service row.
struct TagSums {
  double packages = 0, weight = 0, call_tags = 0, cod_packages = 0, extra_packages = 0;
  double freight = 0, cod_charges = 0, extra_charges = 0, total = 0, cod_amounts = 0;
  double tag_charges = 0;
  // Counts and weights are added as they are, amounts of money are rounded after every addition.
  // The same routine adds a package to its block and service row, a block to the day, and a row to
  // the service totals.
  void add(const TagSums& o) {
    packages += o.packages;
    weight += o.weight;
    call_tags += o.call_tags;
    cod_packages += o.cod_packages;
    extra_packages += o.extra_packages;
    freight = round2(freight + o.freight);
    cod_charges = round2(cod_charges + o.cod_charges);
    extra_charges = round2(extra_charges + o.extra_charges);
    total = round2(total + o.total);
    cod_amounts = round2(cod_amounts + o.cod_amounts);
    tag_charges = round2(tag_charges + o.tag_charges);
  }
};

struct CallTags {
  double tag_charge = 1.25;  // group 7 variable 7
  // The carrier whose fields are current.
  char heading[BL_CAR_HEADING_SIZE + 1] = {};
  // These are copies because box_freight may replace the carrier in the buffer while it follows
  // continuations.
  double insurance_rate = 0, cod_charge = 0, extra_charge = 0;
  // Section 2.
  double number = 0;
  char zip[12] = {}, service[3] = {};
  double freight = 0;
  char extra_mark[2] = {}, minimum_mark[2] = {}, tag_mark[2] = {};
  // Sums.
  TagSums block, day, rows[kServiceRows], service_totals;
  int blocks_printed = 0;
  double units = 0, insurance = 0, day_total = 0, services_total = 0, services_with_insurance = 0;
  double service_packages[7] = {};  // section 4: zone rows, not counted, the five services
  // Section 8.
  char value_invoice[3][10] = {};
  double value[3] = {};
  // Section 11.
  char label[8] = {};
  TagSums row;
  int work = -1;
  std::int32_t work_records = 0;
};

// Points to the local state of bl07_call_tags while that report runs, and is null otherwise.
CallTags* tags = nullptr;

bool ups(const char* name) { return std::strncmp(name, "UPS", 3) == 0; }

// Makes the carrier in the carriers buffer the current one.
void take_carrier() {
  (void)dd_get_field(BL_CAR_HEADING.group, BL_CAR_HEADING.number, tags->heading, st->carriers);
  pf_sprintf(st->carrier_heading, "%s", tags->heading);
  tags->insurance_rate = dd_field<double>(BL_CAR_INSURANCE, st->carriers);
  tags->cod_charge = dd_field<double>(BL_CAR_COD_CHARGE, st->carriers);
  tags->extra_charge = dd_field<double>(BL_CAR_EXTRA_CHARGE, st->carriers);
}

// The first carrier in use whose name begins with "UPS": false when none.
bool first_ups_carrier() {
  // The carrier found here supplies the first heading and rates; the main walk replaces it with
  // the carrier of each invoice listed. Without such a carrier the index isn't walked at all.
  for (std::int32_t n = 1; n <= st->carrier_file.control.count; ++n) {
    if (rec_is_free(n, st->carriers) != RC_IN_USE || !rec_op_read(st->carriers, n)) continue;
    char name[BL_CAR_NAME_SIZE + 1] = {};
    (void)dd_get_field(BL_CAR_NAME.group, BL_CAR_NAME.number, name, st->carriers);
    if (!ups(name)) continue;
    take_carrier();
    return true;
  }
  return false;
}

// The row of the service code (carrier name characters 4 and 5).
int bl07_service_row(const char* code, bool letter_reference) {
  // The second character decides between services that share a first one: "2" is row 0, but "21"
  // is next day air, as a letter or a package by the invoice's reference. "12" is second day, "51"
  // Canada ground, and "W" or "81" Canada air. A code that fits no test falls into row 0.
  const char c = code[0];
  const bool d = digit(code[1]);
  if (c == 'W' || c == 'Y' || c == 'w' || c == 'y' || (c == '8' && d)) return kRowCanAir;
  if (c == '1' && d) return kRowSecondDay;
  if (c == '2' && d) return letter_reference ? kRowNdaLetter : kRowNdaPackage;
  if (c == '5' && d) return kRowCanGround;
  if (c >= '2' && c <= '9') return c - '2';
  return 0;
}

// The value of the goods packed under box number `box` of the invoice: each
// line's (or serialised line's serial records') first own box of that
// number adds quantity x price.
double goods_under_box(std::uint8_t box) {
  double total = 0;
  std::int32_t steps = st->box_steps;
  // The search walks the chain of boxes of a line or serial record and stops at the first match,
  // so a box number that occurs twice in one chain adds the goods once. It overwrites the boxes
  // buffer.
  const auto first_box_is = [&](int owner_slot, FieldRef first) {
    std::int32_t s = st->box_steps;
    for (std::int32_t b = dd_field<std::int32_t>(first, owner_slot);
         s-- > 0 && rec_op_read(st->boxes, b); b = dd_field<std::int32_t>(BL_BOX_NEXT, st->boxes))
      if (dd_field<std::uint8_t>(BL_BOX_NUMBER, st->boxes) == box) return true;
    return false;
  };
  for (std::int32_t l = dd_field<std::int32_t>(BL_HDR_FIRST_LINE, st->headers);
       steps-- > 0 && rec_op_read(st->lines, l);
       l = dd_field<std::int32_t>(BL_LINE_NEXT, st->lines)) {
    char serialised[2] = {};
    (void)dd_get_field(BL_LINE_SERIALIZED.group, BL_LINE_SERIALIZED.number, serialised, st->lines);
    // A serialised line is valued through its serial records, which have their own quantity, price
    // and boxes; the line's own quantity is then not used.
    if (serialised[0] == 'Y') {
      std::int32_t s = st->box_steps;
      for (std::int32_t r = dd_field<std::int32_t>(BL_LINE_FIRST_SERIAL, st->lines);
           s-- > 0 && rec_op_read(st->serials, r);
           r = dd_field<std::int32_t>(BL_SER_NEXT, st->serials))
        if (first_box_is(st->serials, BL_SER_FIRST_BOX))
          total += round2(dd_field<double>(BL_SER_QTY, st->serials) *
                          dd_field<double>(BL_SER_PRICE, st->serials));
    } else if (first_box_is(st->lines, BL_LINE_FIRST_BOX)) {
      // Each product is rounded before it is added, as on an invoice: 3 pieces at 12.50 add 37.50.
      total += round2(dd_field<double>(BL_LINE_QTY_SHIPPED, st->lines) *
                      dd_field<double>(BL_LINE_PRICE, st->lines));
    }
  }
  return round2(total);
}

void tag_print(int section) {
  // When bl_page_fit reports true under the first heading, the column titles go out ahead of the
  // section. The titles themselves are excepted, or they would be printed twice.
  if (bl_page_fit(&st->page, section) && section != kTagColumns && st->page.heading == kTagHeading)
    (void)rpt_print_section(kTagColumns, 0, 'N');
  (void)rpt_print_section(section, 0, 'N');
}

void write_value_record(double value) {
  std::uint8_t rec[kTagRecord] = {};
  char invoice[9] = {};
  (void)dd_get_field(BL_HDR_INVOICE_NUMBER.group, BL_HDR_INVOICE_NUMBER.number, invoice,
                     st->headers);
  // The invoice number takes at most 8 bytes and the next two stay zero, so print_values can copy
  // 9 bytes and get the NUL as well.
  std::memcpy(rec, invoice, 8);
  bl_put_le_double(rec + 10, value);
  // Without a work file the report goes on, and only the list of declared values stays empty.
  if (tags->work >= 0) {
    const int rc = rec_write(rec, ++tags->work_records, kTagRecord, tags->work);
    if (rc != RC_OK) work_error(rc);
  }
}

// One box of the invoice in the boxes buffer.
void tag_package(std::int32_t box_record, const InvoiceFlags& f, const BlCodShare& share,
                 bool first, bool call_tag, int row) {
  CallTags& t = *tags;
  const auto carrier = dd_field<std::uint8_t>(BL_HDR_CARRIER, st->headers);
  // The value counts only on an insured invoice. If the box itself has none, the goods packed in
  // it are valued instead.
  double value = f.insured ? dd_field<double>(BL_BOX_VALUE, st->boxes) : 0;
  if (f.insured && value == 0) {
    // The goods' walk reads other boxes: this one is read again after it.
    value = goods_under_box(dd_field<std::uint8_t>(BL_BOX_NUMBER, st->boxes));
    if (!rec_op_read(st->boxes, box_record)) return;
  }
  // A value below one step is not declared at all. One of exactly a step is listed but has 0
  // units, and one of two and a half steps has 2 units, the rest being rounded up.
  if (value < BL_INSURANCE_STEP) value = 0;
  double units = 0;
  if (value != 0) {
    write_value_record(value);
    units = std::ceil((value - BL_INSURANCE_STEP) / BL_INSURANCE_STEP);
    t.units += units;
  }
  t.freight = box_freight(carrier);
  double weight = std::ceil(dd_field<double>(BL_BOX_WEIGHT, st->boxes));
  if (weight < 1) weight = 1;
  char min_weight[2] = {};
  (void)dd_get_field(BL_BOX_MIN_WEIGHT.group, BL_BOX_MIN_WEIGHT.number, min_weight, st->boxes);
  pf_sprintf(t.minimum_mark, "%s", min_weight[0] == 'Y' ? "*" : " ");
  // The extra charge is kept apart from the freight here, since both have sums of their own, and
  // the total adds them once.
  double extra = f.extra ? t.extra_charge : 0;
  double cod_amount = 0, cod_charge = 0;
  if (f.cod) {
    cod_charge = t.cod_charge;
    if (share.has_share) {
      cod_amount = share.share + (first ? share.remainder : 0);
    } else {
      cod_amount = value + units * t.insurance_rate + t.freight + extra + cod_charge;
      if (first)
        cod_amount += dd_field<double>(BL_HDR_MISC_CHARGE, st->headers) +
                      dd_field<double>(BL_HDR_TAX_TOTAL, st->headers) +
                      dd_field<double>(BL_HDR_TAX_ON_TOTAL, st->headers);
    }
    cod_amount = round2(cod_amount);
    if (cod_amount < 0) cod_amount = 0;
  }
  // The package section prints from the boxes buffer, so the C.O.D. amount is placed in the
  // freight field there. The freight itself was read by box_freight and is printed from t.freight.
  put(BL_BOX_FREIGHT, cod_amount, st->boxes);
  put(BL_BOX_WEIGHT, weight, st->boxes);
  put(BL_BOX_VALUE, value, st->boxes);
  // The column titles are repeated when a new block begins, that is for package 101, 201 and so
  // on. The first package is excepted by its number, still 0 at this point.
  if (t.block.packages == 0 && t.number > 0) tag_print(kTagColumns);
  t.number += 1;
  tag_print(kTagPackage);
  TagSums p;
  p.packages = 1;
  p.weight = weight;
  p.freight = t.freight;
  p.call_tags = call_tag ? 1 : 0;
  p.tag_charges = call_tag ? t.tag_charge : 0;
  p.cod_packages = f.cod ? 1 : 0;
  p.cod_charges = cod_charge;
  p.cod_amounts = cod_amount;
  p.extra_packages = f.extra ? 1 : 0;
  p.extra_charges = extra;
  p.total = round2(p.freight + p.cod_charges + p.extra_charges + p.tag_charges);
  t.block.add(p);
  TagSums r = p;
  // The service rows are kept without C.O.D. amounts, and bind_tags gives those no variable in the
  // service sections.
  r.cod_amounts = 0;
  t.rows[row].add(r);
  // The comparison is exact because the count grows by 1 from 0. A full block is printed, added to
  // the day and cleared; finish_tags adds the block left over.
  if (t.block.packages == kLinesPerBlock) {
    tag_print(kTagBlock);
    ++t.blocks_printed;
    t.day.add(t.block);
    t.block = TagSums{};
  }
}

// The packages of the invoice in the headers buffer for the call-tag report.
void tag_invoice() {
  CallTags& t = *tags;
  char name[BL_CAR_NAME_SIZE + 1] = {};
  (void)dd_get_field(BL_CAR_NAME.group, BL_CAR_NAME.number, name, st->carriers);
  const std::size_t len = std::strlen(name);
  // The service code is the same two characters of the carrier's name that bl07_zone_of uses.
  // Blanks stand in for a short name, so the tests below have something to look at.
  t.service[0] = len > 3 ? name[3] : ' ';
  t.service[1] = len > 4 ? name[4] : ' ';
  t.service[2] = '\0';
  // A 1 has to be followed by a digit. Otherwise message 364 is shown and the invoice is left out
  // of the list and the sums.
  if (t.service[0] == '1' && !digit(t.service[1])) {
    (void)msg_report(0, 364, nullptr);
    return;
  }
  if (!digit(t.service[1])) t.service[1] = '\0';
  char zip[11] = {};
  (void)dd_get_field(BL_HDR_SHIP_ZIP.group, BL_HDR_SHIP_ZIP.number, zip, st->headers);
  // The trailing blanks are cut first, so that the format can set the ZIP code to the right: a
  // code of 5 characters gets 5 blanks in front.
  for (int n = static_cast<int>(std::strlen(zip)); n > 0 && zip[n - 1] == ' '; --n) zip[n - 1] = 0;
  pf_snprintf(t.zip, sizeof t.zip, "%10s", zip);
  const InvoiceFlags f = invoice_flags();
  pf_sprintf(t.extra_mark, "%s", f.extra ? "*" : " ");
  char reference[21] = {};
  (void)dd_get_field(BL_HDR_REFERENCE.group, BL_HDR_REFERENCE.number, reference, st->headers);
  // The reference is put into capitals, so "Call Tag" counts like "CALL TAG". Both this text and
  // "LETTER" must stand at the start, and whatever follows them is ignored.
  for (char& c : reference)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const bool call_tag = std::strncmp(reference, "CALL TAG", 8) == 0;
  pf_sprintf(t.tag_mark, "%s", call_tag ? "*" : " ");
  const int row = bl07_service_row(t.service, std::strncmp(reference, "LETTER", 6) == 0);
  const BlCodShare share = bl_cod_share(dd_field<double>(BL_HDR_INVOICE_TOTAL, st->headers),
                                        f.payment, box_count(), f.cod);
  std::int32_t steps = st->box_steps;
  bool first = true;
  for (std::int32_t b = dd_field<std::int32_t>(BL_HDR_FIRST_BOX, st->headers);
       steps-- > 0 && rec_op_read(st->boxes, b);
       b = dd_field<std::int32_t>(BL_BOX_NEXT, st->boxes)) {
    // The box's record number goes along because valuing the goods reads other boxes, and this one
    // must then be fetched again.
    tag_package(b, f, share, first, call_tag, row);
    first = false;
  }
}

void bind_tag_heading(int section) {
  (void)form_bind_var('R', section, 1, st->company_name);
  for (int i = 0; i < 4; ++i) (void)form_bind_var('R', section, 2 + i, st->address[i]);
  (void)form_bind_var('R', section, 6, &st->page.page);
  (void)form_bind_var('R', section, 7, st->carrier_heading);
  (void)form_bind_var('R', section, 8, st->ship_date_text);
  (void)form_bind_var('R', section, 9, st->heading);
}

// vars gives the layout's variable number for each sum, in the order of the fields array; 0 leaves
// a sum unbound. This lets one structure serve four sections that number their variables
// differently.
void bind_sums(int section, TagSums* s, const int (&vars)[11]) {
  double* fields[11] = {&s->packages,       &s->weight,      &s->call_tags,   &s->cod_packages,
                        &s->extra_packages, &s->freight,     &s->cod_charges, &s->extra_charges,
                        &s->total,          &s->cod_amounts, &s->tag_charges};
  for (int i = 0; i < 11; ++i)
    if (vars[i] > 0) (void)form_bind_var('R', section, vars[i], fields[i]);
}

void bind_tags() {
  CallTags& t = *tags;
  bind_tag_heading(kTagHeading);
  bind_tag_heading(kTagHeading2);
  (void)form_bind_var('R', kTagPackage, 1, &t.number);
  (void)form_bind_var('R', kTagPackage, 2, t.zip);
  (void)form_bind_var('R', kTagPackage, 3, t.service);
  (void)form_bind_var('R', kTagPackage, 4, &t.freight);
  (void)form_bind_var('R', kTagPackage, 5, t.extra_mark);
  (void)form_bind_var('R', kTagPackage, 6, t.minimum_mark);
  (void)form_bind_var('R', kTagPackage, 7, t.tag_mark);
  // packages, weight, call tags, COD packages, extra packages, freight, COD
  // charges, extra charges, total, COD amounts, call-tag charges
  bind_sums(kTagBlock, &t.block, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  bind_sums(kTagDay, &t.day, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13});
  (void)form_bind_var('R', kTagDay, 11, &t.units);
  (void)form_bind_var('R', kTagDay, 12, &t.insurance);
  (void)form_bind_var('R', kTagDay, 14, &t.day_total);
  for (int i = 0; i < 7; ++i) (void)form_bind_var('R', kTagServices, i + 1, &t.service_packages[i]);
  for (int i = 0; i < 3; ++i) {
    (void)form_bind_var('R', kTagValues, 2 * i + 1, t.value_invoice[i]);
    (void)form_bind_var('R', kTagValues, 2 * i + 2, &t.value[i]);
  }
  (void)form_bind_var('R', kTagInsurance, 1, &t.units);
  (void)form_bind_var('R', kTagInsurance, 2, &t.insurance_rate);
  (void)form_bind_var('R', kTagInsurance, 3, &t.insurance);
  (void)form_bind_var('R', kTagServiceRow, 1, t.label);
  // Here packages are variable 2, weight 3, call tags 9 and freight 4. The two zeros leave out the
  // total and the C.O.D. amounts, and variable 1 is the label.
  bind_sums(kTagServiceRow, &t.row, {2, 3, 9, 5, 7, 4, 6, 8, 0, 0, 10});
  bind_sums(kTagServiceTotals, &t.service_totals, {1, 2, 10, 3, 4, 5, 6, 7, 8, 0, 11});
  (void)form_bind_var('R', kTagServiceTotals, 9, &t.services_with_insurance);
}

// The declared values, three a row, from the work file.
void print_values() {
  CallTags& t = *tags;
  for (std::int32_t n = 1; n <= t.work_records; n += 3) {
    for (int i = 0; i < 3; ++i) {
      t.value_invoice[i][0] = '\0';
      t.value[i] = 0;
      std::uint8_t rec[kTagRecord];
      // Seven values make three rows, the last with one value. The missing places, and a record
      // that can't be read, stay blank and 0 because they were cleared just before.
      if (n + i > t.work_records || rec_read(rec, n + i, kTagRecord, t.work) != RC_OK) continue;
      std::memcpy(t.value_invoice[i], rec, 9);
      t.value_invoice[i][9] = '\0';
      t.value[i] = bl_get_le_double(rec + 10);
    }
    tag_print(kTagValues);
  }
}

void finish_tags() {
  CallTags& t = *tags;
  if (t.block.packages > 0) {
    // The last, partly filled block gets its own subtotal only when a full one was printed before
    // it. With 60 packages the day's totals would repeat the same figures; with 130, the remaining
    // 30 are shown. They are added to the day either way.
    if (t.blocks_printed > 0) tag_print(kTagBlock);
    t.day.add(t.block);
  }
  if (st->page.started) {
    // The seven ground rows are shown as one figure, and the five other services each have their
    // own.
    for (int r = 0; r <= 6; ++r) t.service_packages[0] += t.rows[r].packages;
    t.service_packages[2] = t.rows[kRowCanGround].packages;
    t.service_packages[3] = t.rows[kRowNdaPackage].packages;
    t.service_packages[4] = t.rows[kRowNdaLetter].packages;
    t.service_packages[5] = t.rows[kRowSecondDay].packages;
    t.service_packages[6] = t.rows[kRowCanAir].packages;
    tag_print(kTagServices);
    // The insurance is worked out once from the day's units, at the rate of the carrier that
    // became current last, and then added to the day's charges.
    t.insurance = round2(t.units * t.insurance_rate);
    t.day_total = round2(t.day.total + t.insurance);
    tag_print(kTagDay);
    (void)rpt_end_page();
    // The second part has its own heading section and counts its pages from the start, so the page
    // state is set back after the first part's last page has ended.
    st->page.page = 0;
    st->page.started = false;
    st->page.heading = kTagHeading2;
    tag_print(kTagValuesHeading);
    print_values();
    tag_print(kTagInsurance);
    tag_print(kTagServiceHeading);
    for (int r = 0; r < kServiceRows; ++r) {
      // A service without packages gets no row. The others are copied into t.row, which the
      // section is bound to, and are added to the totals after printing.
      if (t.rows[r].packages == 0) continue;
      pf_sprintf(t.label, "%s", kServiceLabels[r]);
      t.row = t.rows[r];
      tag_print(kTagServiceRow);
      t.service_totals.add(t.rows[r]);
    }
    t.services_with_insurance = round2(t.service_totals.total + t.insurance);
    tag_print(kTagServiceTotals);
  }
  (void)rpt_end_page();
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
  if (t.work >= 0) (void)rec_close(t.work);
  t.work = -1;
  (void)wk_delete();
  paint();
}

// The call-tag report over the carrier index: RC_BACK after an Escape at
// the destination (the layout released).
int bl07_call_tags(double tag_charge) {
  // The destination is asked for before any state is set up, so an Escape has nothing to undo but
  // the layout.
  if (rpt_select_destination() == RC_BACK) {
    rpt_release_layout();
    return RC_BACK;
  }
  CallTags t;
  tags = &t;
  t.tag_charge = tag_charge;
  start_report();
  // This has to follow start_report, which resets the page state and with it the heading section.
  st->page.heading = kTagHeading;
  bind_tags();
  if (first_ups_carrier()) {
    const std::uint8_t zero[kTagRecord] = {};
    // The work file starts with an empty record 0, and the values follow from record 1. If it
    // can't be created, -1 tells the other routines to do without it.
    if (wk_create(zero, kTagRecord, &t.work) != RC_OK) t.work = -1;
    std::uint8_t key[BL_KEY_ROOM] = {};
    for (;;) {
      const std::int32_t r = idx_search(key, kCarrierKey, 1, st->by_carrier);
      if (r <= 0) break;
      if (!rec_op_read(st->headers, r)) continue;
      const auto carrier = dd_field<std::uint8_t>(BL_HDR_CARRIER, st->headers);
      if (carrier == 0 || rec_is_free(carrier, st->carriers) != RC_IN_USE ||
          !rec_op_read(st->carriers, carrier))
        continue;
      char name[BL_CAR_NAME_SIZE + 1] = {};
      (void)dd_get_field(BL_CAR_NAME.group, BL_CAR_NAME.number, name, st->carriers);
      if (!ups(name)) continue;
      char again[BL_CAR_NAME_SIZE + 1];
      // The filter reads the carrier again and also applies the limits of the selection, so an
      // invoice must pass both the "UPS" test and the screen's range.
      if (!bl07_invoice_passes(again)) continue;
      // Only a carrier whose invoice is listed becomes the current one: its
      // insurance rate prices the day's insurance.
      take_carrier();
      tag_invoice();
    }
  }
  finish_tags();
  tags = nullptr;
  return RC_OK;
}

// --- the selection --------------------------------------------------------------

void bl07_defaults() {
  st->carrier_from = 1;
  st->carrier_to = 255;
  // The default bounds take in the names from "UPS" with two blanks to "UPS" with two small
  // letters z, so a carrier whose name begins otherwise is left out unless the operator changes
  // them.
  pf_sprintf(st->name_from, "UPS  ");
  pf_sprintf(st->name_to, "UPSzz");
  st->heading[0] = '\0';
  st->ship_date = date_to_day(ses_work_date_text);
  st->summary_only[0] = '\0';
  (void)form_paint(kGSelection);
  (void)form_show_group(kGSelection, 0);
}

// The layout (loaded at once: a layout with a section 12 is a call-tag
// layout, which "Zone Order" refuses), the selection, then the call-tag
// charge and the pickup summary, or the summary answer and the destination;
// Escape goes back a step. "Zone Order" goes to the sort after the summary
// answer.
void bl07_print_run() {
  int position = -1;
  int step = 1;
  int status = 0;
  bool call_tags = false;
  for (;;) {
    if (step == 1) {
      if (rpt_choose_layout(&position) == RC_BACK) {
        paint();
        return;
      }
      if (rpt_load_layout() != RC_OK) continue;
      int usable = 0, current = 0, lines = 0, repeats = 0;
      // rpt_page_status serves as a test for whether the layout has section 12; the numbers it
      // fills in are not used.
      call_tags = rpt_page_status(kTagServiceTotals, &usable, &current, &lines, &repeats) == RC_OK;
      if (call_tags && st->zone_order) {
        rpt_release_layout();
        (void)msg_report(0, 300, nullptr);
        continue;
      }
      bl07_defaults();
      status = 0;
      step = 2;
    } else if (step == 2) {
      if (form_enter(kGSelection, 0, &status) == RC_BACK) {
        // The layout is released before another is chosen, as step 1 loads the chosen one at once.
        rpt_release_layout();
        step = 1;
        continue;
      }
      status = 0;
      step = call_tags ? 3 : 4;
    } else if (step == 3) {
      st->tag_charge = 1.25;
      (void)form_paint(kGCallTag);
      (void)form_show_group(kGCallTag, 0);
      if (form_enter(kGCallTag, 0, &status) == RC_BACK) {
        form_frame(kGCallTag);
        status = -2;
        step = 2;
        continue;
      }
      if (bl07_call_tags(st->tag_charge) == RC_BACK) {
        (void)rpt_load_layout();
        status = -2;
        step = 2;
        continue;
      }
      return;
    } else if (step == 4) {
      (void)form_paint(kGSummaryOnly);
      if (form_enter(kGSummaryOnly, 0, &status) == RC_BACK) {
        form_frame(kGSummaryOnly);
        status = -2;
        step = 2;
        continue;
      }
      if (st->zone_order) {
        // The layout isn't needed for building the work file. The sorted run loads it again by the
        // number in the file's header.
        rpt_release_layout();
        bl07_build_work_file();
        return;
      }
      status = 0;
      step = 5;
    } else {
      if (rpt_select_destination() == RC_BACK) {
        status = -2;
        step = 4;
        continue;
      }
      bl07_invoice_order();
      return;
    }
  }
}

void open_files(Recap& r) {
  FileListEntry list[] = {{BL_FILE_INVOICE_HEADERS, DD_LOOKUP, &r.headers},
                          {BL_FILE_INVOICE_LINES, DD_LOOKUP, &r.lines},
                          {BL_FILE_LINE_SERIALS, DD_LOOKUP, &r.serials},
                          {BL_FILE_BOXES, DD_LOOKUP, &r.boxes},
                          {BL_FILE_CARRIERS, DD_LOOKUP, &r.carriers},
                          {BL_IDX_INVOICE_NUMBER, DD_LOOKUP, &r.by_number},
                          {BL_IDX_CARRIER, DD_LOOKUP, &r.by_carrier},
                          {0, 0, nullptr}};
  (void)dd_open_files(BL_MODULE, ses_company, list);
  std::int32_t zero = 0;
  // The decimals are in record 0 of the invoice-line file, so it must be in the buffer before
  // bl_load_decimals. If the read fails, form_set_decimals still gets the counts that bl_decimals
  // starts with.
  if (rec_op(REC_GROUP_CONTROL, &zero, r.lines, 'G') == RC_OK) (void)bl_load_decimals(r.lines);
  form_set_decimals(bl_decimals);
  r.carrier_file.slot = r.carriers;
  // The control record gives the number of carriers that first_ups_carrier walks. It is read only
  // when the carrier file was opened.
  if (r.carriers >= 0) (void)bl_carrier_get_control(r.carriers, &r.carrier_file.control);
}

void bind_screen(Recap& r) {
  (void)form_bind_var('S', kGSelection, 1, &r.carrier_from);
  (void)form_bind_var('S', kGSelection, 2, &r.carrier_to);
  (void)form_bind_var('S', kGSelection, 3, r.name_from);
  (void)form_bind_var('S', kGSelection, 4, r.name_to);
  (void)form_bind_var('S', kGSelection, 5, r.heading);
  (void)form_bind_var('S', kGSelection, 6, &r.ship_date);
  (void)form_bind_var('S', kGSummaryOnly, 1, r.summary_only);
  (void)form_bind_var('S', kGCallTag, 7, &r.tag_charge);
}

}  // namespace

void KXBL07() {
  pf_sprintf(ses_title, "Carrier Recap");
  pf_sprintf(ses_module_code, "%s", BL_MODULE);
  pf_sprintf(ses_version, "03.00");
  ses_program_number = BL07_PROGRAM;
  (void)pgm_startup();
  // The state lives on this function's stack. The menu loop below doesn't return, so st and the
  // bound addresses stay good for the rest of the run.
  Recap recap;
  st = &recap;
  (void)form_load_screens();
  open_files(recap);
  bind_screen(recap);
  int work = -1;
  Bl07WorkHeader header;
  // Whether this is a first start or the one after the sort shows only in the station's work file.
  // Files and screens have to be ready by now, since a resumed run prints at once; afterwards the
  // menu appears as usual.
  if (bl07_open_work_file(&work, &header)) bl07_resume(work, header);
  paint();
  static const char* const kItems[] = {"", "Invoice Order", "Zone Order"};
  for (;;) {
    const int choice = menu_select(kItems, 2, 0);
    if (choice != 1 && choice != 2) continue;
    // The order is set afresh for each choice, because a resumed run leaves it on "Zone Order".
    recap.zone_order = choice == 2;
    bl07_print_run();
  }
}
