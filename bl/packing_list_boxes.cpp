// Packing List's page per box (bl/packing_list.h): the box work file written
// from the selection and handed to SORT00, which starts the program again;
// at that start the box pages, in box order, and the overweight list over
// every invoice; the work file deleted after.
//
// A box page lists what one box of one invoice holds: each line (or serial
// record) packed in it with the quantity in that box. A line in several boxes
// shows its ordered and back-ordered quantities only in the first of them;
// the others name that box. The weight printed is that of the invoice's own
// box of the number.
#include <cstdint>
#include <cstring>

#include "bl/bl_records.h"
#include "bl/packing_list.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/scr.h"
#include "lib/wk.h"
#include "sort/sort_request.h"

namespace {

constexpr int kSecHeading = 1, kSecLine = 2, kSecSerial = 3, kSecBoxHeading = 5;
constexpr int kSecOverweightHeading = 6, kSecText = 8;
constexpr int kPromptRow = 22;

void put_be32(std::uint8_t* b, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
}

std::int32_t get_be32(const std::uint8_t* b) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u = (u << 8) | b[i];
  return static_cast<std::int32_t>(u);
}

}  // namespace

void bl11_encode_box_header(const Bl11BoxHeader& h, std::uint8_t* out) {
  std::memset(out, 0, BL11_BOX_RECORD);
  const auto n = static_cast<std::uint32_t>(h.count);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(n >> (8 * i));
  out[4] = BL11_PROGRAM;
  out[6] = h.layout;
}

bool bl11_decode_box_header(const std::uint8_t* in, Bl11BoxHeader* h) {
  if (in[4] != BL11_PROGRAM || in[5] != 0) return false;
  for (int i = 7; i < BL11_BOX_RECORD; ++i)
    if (in[i] != 0) return false;
  std::uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | in[i];
  h->count = static_cast<std::int32_t>(n);
  h->layout = in[6];
  return true;
}

void bl11_encode_box(const Bl11BoxRecord& r, std::uint8_t* out) {
  std::memset(out, 0, BL11_BOX_RECORD);
  put_be32(out, r.sequence);
  out[4] = r.box;
  out[5] = r.first_box;
  put_be32(out + 8, r.line);
  put_be32(out + 12, r.serial);
}

void bl11_decode_box(const std::uint8_t* in, Bl11BoxRecord* r) {
  r->sequence = get_be32(in);
  r->box = in[4];
  r->first_box = in[5];
  r->line = get_be32(in + 8);
  r->serial = get_be32(in + 12);
}

namespace {

// --- the box work file ----------------------------------------------------------

struct Build {
  int work = -1;
  int rc = RC_OK;
  Bl11BoxHeader header;
  Bl11BoxRecord record;
};

Build* g_build = nullptr;

// One record per box of the chain starting at `first`.
void write_boxes(std::int32_t first, std::int32_t serial) {
  Build& b = *g_build;
  std::int32_t steps = bl11->box_steps;
  for (std::int32_t x = first; b.rc == RC_OK && steps-- > 0 && bl11_read(bl11->boxes, x);
       x = bl11_field<std::int32_t>(BL_BOX_NEXT, bl11->boxes)) {
    b.record.box = bl11_field<std::uint8_t>(BL_BOX_NUMBER, bl11->boxes);
    if (b.record.first_box == 0) b.record.first_box = b.record.box;
    b.record.serial = serial;
    std::uint8_t bytes[BL11_BOX_RECORD];
    bl11_encode_box(b.record, bytes);
    b.rc = rec_write(bytes, ++b.header.count, BL11_BOX_RECORD, b.work);
  }
}

void write_line(std::int32_t line) {
  Build& b = *g_build;
  b.record.line = line;
  b.record.first_box = 0;
  bool serials = false;
  std::int32_t steps = bl11->serial_steps;
  for (std::int32_t s = bl11_field<std::int32_t>(BL_LINE_FIRST_SERIAL, bl11->lines);
       b.rc == RC_OK && steps-- > 0 && bl11_read(bl11->serials, s);
       s = bl11_field<std::int32_t>(BL_SER_NEXT, bl11->serials)) {
    serials = true;
    write_boxes(bl11_field<std::int32_t>(BL_SER_FIRST_BOX, bl11->serials), s);
  }
  if (!serials) write_boxes(bl11_field<std::int32_t>(BL_LINE_FIRST_BOX, bl11->lines), 0);
}

int write_invoice(std::int32_t record) {
  Build& b = *g_build;
  if (!bl11_read(bl11->headers, record) || !bl11_invoice_passes()) return 0;
  const std::int32_t sequence = b.record.sequence + 1;
  b.record = Bl11BoxRecord{};
  b.record.sequence = sequence;
  std::int32_t steps = bl11->line_steps;
  for (std::int32_t l = bl11_field<std::int32_t>(BL_HDR_FIRST_LINE, bl11->headers);
       b.rc == RC_OK && steps-- > 0 && bl11_read(bl11->lines, l);
       l = bl11_field<std::int32_t>(BL_LINE_NEXT, bl11->lines)) {
    if (bl11_line_passes()) write_line(l);
  }
  return b.rc;
}

void count_chains() {
  bl11->line_steps = bl_chain_steps(bl11->lines);
  bl11->serial_steps = bl_chain_steps(bl11->serials);
  bl11->box_steps = bl_chain_steps(bl11->boxes);
}

// The header written and the file closed: 0, or the failed code (reported).
int finish_file(Build& b, char* path) {
  std::uint8_t bytes[BL11_BOX_RECORD];
  b.header.layout = static_cast<std::uint8_t>(rpt_layout_number);
  bl11_encode_box_header(b.header, bytes);
  int rc = rec_write(bytes, 0, BL11_BOX_RECORD, b.work);
  const int named = wk_name(path);
  (void)rec_close(b.work);
  if (rc != RC_OK) return wk_error(3, rc);
  return named;
}

}  // namespace

void bl11_build_box_file() {
  Build b;
  std::uint8_t bytes[BL11_BOX_RECORD];
  bl11_encode_box_header(b.header, bytes);
  if (wk_create(bytes, BL11_BOX_RECORD, &b.work) != RC_OK) return;
  g_build = &b;
  count_chains();
  bl11_walk(false, write_invoice);
  g_build = nullptr;
  if (b.rc != RC_OK) (void)wk_error(3, b.rc);
  char path[256] = {};
  if (b.rc != RC_OK || b.header.count == 0) {
    (void)rec_close(b.work);
    (void)wk_delete();
    return;
  }
  if (finish_file(b, path) != RC_OK) {
    (void)wk_delete();
    return;
  }
  SortRequest req;
  pf_snprintf(req.data_path, sizeof req.data_path, "%s", path);
  pf_sprintf(req.next_program, "PKXBL11");
  req.first = 1;
  req.end = b.header.count + 1;
  req.rec_len = BL11_BOX_RECORD;
  req.key_len = BL11_BOX_RECORD;
  req.key_offset = 0;
  const SortRequest* requests[] = {&req, nullptr};
  (void)scr_set_cursor(kPromptRow, 0);
  (void)sort_request(requests);
  (void)wk_delete();
}

namespace {

// --- the box pages ----------------------------------------------------------------

// The weight of the invoice's own box numbered `box` (header 47 chain), 0
// when it has none.
double invoice_box_weight(int box) {
  std::int32_t steps = bl11->box_steps;
  for (std::int32_t x = bl11_field<std::int32_t>(BL_HDR_FIRST_BOX, bl11->headers);
       steps-- > 0 && bl11_read(bl11->boxes, x);
       x = bl11_field<std::int32_t>(BL_BOX_NEXT, bl11->boxes))
    if (bl11_field<std::uint8_t>(BL_BOX_NUMBER, bl11->boxes) == box)
      return bl11_field<double>(BL_BOX_WEIGHT, bl11->boxes);
  return 0;
}

// The box numbered `box` of the chain from `first` into the box buffer.
bool find_box(std::int32_t first, int box) {
  std::int32_t steps = bl11->box_steps;
  for (std::int32_t x = first; steps-- > 0 && bl11_read(bl11->boxes, x);
       x = bl11_field<std::int32_t>(BL_BOX_NEXT, bl11->boxes))
    if (bl11_field<std::uint8_t>(BL_BOX_NUMBER, bl11->boxes) == box) return true;
  return false;
}

void put_double(FieldRef f, int slot, double v) { (void)dd_put_field(f.group, f.number, &v, slot); }

// What one record of the sorted file prints on its box page.
void print_record(const Bl11BoxRecord& r) {
  if (!bl11_read(bl11->lines, r.line)) return;
  if (!bl11_read(bl11->headers, bl11_field<std::int32_t>(BL_LINE_HEADER_REC, bl11->lines))) return;
  const double weight = invoice_box_weight(r.box);
  const bool serial = r.serial != 0 && bl11_read(bl11->serials, r.serial);
  const std::int32_t first = serial ? bl11_field<std::int32_t>(BL_SER_FIRST_BOX, bl11->serials)
                                    : bl11_field<std::int32_t>(BL_LINE_FIRST_BOX, bl11->lines);
  if (!find_box(first, r.box)) return;
  put_double(BL_BOX_WEIGHT, bl11->boxes, weight);
  bl11_read_carrier();
  put_double(BL_LINE_QTY_SHIPPED, bl11->lines, bl11_field<double>(BL_BOX_QTY, bl11->boxes));
  bl11->remark[0] = '\0';
  if (r.box != r.first_box) {
    put_double(BL_LINE_QTY_ORDERED, bl11->lines, 0);
    put_double(BL_LINE_QTY_BACKORDERED, bl11->lines, 0);
    pf_sprintf(bl11->remark, "For Above Quantities See Box %3d", r.first_box);
  }
  bl11->box_number = r.box;
  const bool text = bl11_field<std::int32_t>(BL_LINE_ITEM_REC, bl11->lines) == 0;
  bl11_print(text ? kSecText : kSecLine, kSecBoxHeading);
  if (serial) bl11_print(kSecSerial, kSecBoxHeading);
}

void print_boxes(int work, std::int32_t count) {
  Bl11BoxRecord last;
  for (std::int32_t n = 1; n <= count; ++n) {
    std::uint8_t bytes[BL11_BOX_RECORD];
    if (rec_read(bytes, n, BL11_BOX_RECORD, work) != RC_OK) break;
    Bl11BoxRecord r;
    bl11_decode_box(bytes, &r);
    if (n > 1 && (r.sequence != last.sequence || r.box != last.box)) {
      (void)rpt_end_page();
      bl11->page = BlPage{};
    }
    print_record(r);
    last = r;
  }
}

void print_box_pages(int work, const Bl11BoxHeader& h) {
  rpt_layout_number = h.layout;
  if (rpt_load_layout() != RC_OK) return;
  if (rpt_select_destination() != RC_OK) {
    rpt_release_layout();
    return;
  }
  bl_heading_texts(&bl11->texts);
  (void)rpt_start_output();
  for (const int s : {kSecHeading, kSecBoxHeading, kSecOverweightHeading}) bl11_bind_heading(s);
  (void)form_bind_var('R', kSecBoxHeading, 5, &bl11->box_number);
  (void)form_bind_var('R', kSecLine, 1, bl11->remark);
  bl11->page = BlPage{};
  count_chains();
  print_boxes(work, h.count);
  bl11_reset_bounds();  // the overweight list covers every invoice
  bl11_overweight_list();
  (void)rpt_end_page();
  (void)rpt_end_report();
  (void)rpt_finish_output();
  rpt_release_layout();
}

}  // namespace

void bl11_resume() {
  char path[256];
  if (wk_name(path) != RC_OK) return;
  int work = -1;
  if (rec_open(path, 1, &work) != RC_OK) return;
  std::uint8_t bytes[BL11_BOX_RECORD];
  Bl11BoxHeader h;
  const bool ours =
      rec_read(bytes, 0, BL11_BOX_RECORD, work) == RC_OK && bl11_decode_box_header(bytes, &h);
  if (ours) {
    bl11_paint();
    print_box_pages(work, h);
  }
  (void)rec_close(work);
  (void)wk_delete();
}
