// Packing List (KXBL11): the program state its phases share, and the codecs
// of its two station work files (bl/packing_list.cpp: start, selection,
// invoice pages and the overweight list; bl/packing_list_boxes.cpp: the box
// work file, SORT00 and the box pages; bl/packing_list_labels.cpp: labels).
//
// Box work file (16-byte records; SORT00 sorts records 1..n over all 16
// bytes, so the numbers of the records are most significant byte first):
//   record 0, the header:
//   OFFSET SIZE MEANING
//   0      4    number of box records, least significant byte first
//   4      1    program number (11)
//   5      1    0
//   6      1    print-layout number
//   7      9    0
//   records 1..n:
//   0      4    invoice sequence number (1, 2, ... in the order walked)
//   4      1    box number
//   5      1    the first box number met for the line
//   6      2    0
//   8      4    line record number
//   12     4    serial/lot record number (0 for a line's own boxes)
// A header is Packing List's only when byte 4 is 11 and bytes 5 and 7-15 are
// 0: another billing report's header (Department Summary's, whose first
// account may be 11) is never taken for one.
//
// Label work file (a 1-byte header of 0, then one 14-byte record per label of
// the row being filled, record n at byte 14 n):
//   0      8    the label's amount, an IEEE double, least significant byte first
//   8      4    invoice header record number, most significant byte first
//   12     1    box number
//   13     1    0
#pragma once

#include <cstdint>

#include "bl/bl_records.h"
#include "bl/bl_reports.h"
#include "lib/dd.h"

inline constexpr int BL11_PROGRAM = 11;
inline constexpr int BL11_BOX_RECORD = 16;
inline constexpr int BL11_LABEL_RECORD = 14;

struct Bl11BoxHeader {
  std::int32_t count = 0;
  std::uint8_t layout = 0;
};

struct Bl11BoxRecord {
  std::int32_t sequence = 0;
  std::uint8_t box = 0;
  std::uint8_t first_box = 0;
  std::int32_t line = 0;
  std::int32_t serial = 0;
};

struct Bl11Label {
  double amount = 0;
  std::int32_t header = 0;
  std::uint8_t box = 0;
};

void bl11_encode_box_header(const Bl11BoxHeader& h, std::uint8_t* out);
// False when the 16 bytes are not a header Packing List writes.
[[nodiscard]] bool bl11_decode_box_header(const std::uint8_t* in, Bl11BoxHeader* h);
void bl11_encode_box(const Bl11BoxRecord& r, std::uint8_t* out);
void bl11_decode_box(const std::uint8_t* in, Bl11BoxRecord* r);
void bl11_encode_label(const Bl11Label& l, std::uint8_t* out);
void bl11_decode_label(const std::uint8_t* in, Bl11Label* l);

// A text range of the selection: its two bounds and the field's width.
struct Bl11TextRange {
  char first[32] = {}, last[32] = {};
  int width = 0;
};

// What the labels know of an invoice while its labels wait in a row.
struct Bl11Invoice {
  std::int32_t header = 0;
  std::int16_t boxes = 1;
  bool cod = false;
  BlCodShare share;
  char mark[2] = " ";
  char remark[24] = {};
};

inline constexpr int BL11_ROW_MAX = 27;  // labels across a row at most

struct Bl11State {
  int headers = -1, lines = -1, serials = -1, boxes = -1, carriers = -1;
  int by_number = -1, by_sequence = -1;
  int ar_customers = -1, ar_by_number = -1, ar_names = -1;
  int items = -1, in3 = -1, in4 = -1;
  char use_boxes = 'N';  // control field 63
  int price_places = 2;  // control field 60
  // The selection (group 4), the box answer (group 5), the C.O.D. answer (6).
  std::int16_t order = 1;
  Bl11TextRange invoice{{}, {}, 8}, customer{{}, {}, 6}, name{{}, {}, 30};
  Bl11TextRange item{{}, {}, 21}, code2{{}, {}, 15};
  double date_from = 0, date_to = BL_LAST_DAY, ship_from = 0, ship_to = BL_LAST_DAY;
  std::int16_t carrier_from = 0, carrier_to = 255;
  char per_box[2] = "N", cod_only[2] = "N";
  // The loaded layout: section 1's lines and labels across (0: a list).
  int label_lines = 0, across = 0;
  // The report's variables.
  BlPage page;
  BlHeadingTexts texts;
  std::int16_t box_number = 0;
  char remark[40] = {};
  std::int32_t line_steps = 0, serial_steps = 0, box_steps = 0;
  // The labels' variables (section 1 of a label layout).
  char cod_text[32] = {};
  std::int16_t label_box = 0, label_boxes = 0;
  char company_lines[5][32] = {};
  double label_amount = 0;
  char label_remark[24] = {}, label_mark[2] = " ";
  char label_customer[8] = {};
  // The row of labels being filled and the invoices they belong to.
  int work = -1;
  int row_count = 0;
  Bl11Invoice row_invoices[BL11_ROW_MAX];
  Bl11Invoice current;
};

extern Bl11State* bl11;

// Shared by the phases.
[[nodiscard]] bool bl11_read(int slot, std::int32_t record);
template <typename T>
T bl11_field(FieldRef f, int slot) {
  T v{};
  (void)dd_get_field(f.group, f.number, &v, slot);
  return v;
}
[[nodiscard]] bool bl11_invoice_passes();
[[nodiscard]] bool bl11_line_passes();
void bl11_read_carrier();
void bl11_print(int section, int heading);
void bl11_padded(const char* text, int width, char* out);
void bl11_bind_heading(int section);
// Walks the invoices of the selection's invoice-number and carrier bounds in
// the chosen order (or by invoice number when by_number), visit per record.
void bl11_walk(bool by_number, int (*visit)(std::int32_t));
void bl11_overweight_list();
void bl11_reset_bounds();
void bl11_paint();

// The box work file built and handed to SORT00 (returns when there was
// nothing to sort or the hand-over failed, the file deleted).
void bl11_build_box_file();
// At start: the box pages when this station's work file is Packing List's,
// else the file deleted.
void bl11_resume();
// The labels of the selection (the destination chosen and the test passed).
void bl11_labels();
