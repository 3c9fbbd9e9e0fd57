// Drop Ship P.O.'s (KXOE52): the user raises purchase orders of the linked
// purchasing company for the drop-ship lines of the orders (line 93 'Y' on
// an order whose 51 is 'Y'). "Create" takes the ranges and ARE YOU SURE,
// writes the qualifying lines into the station work file and hands it to
// SORT00 (vendor, customer, ship-to); started again by SORT00, the program
// checks that purchasing has room and creates one purchase order per
// vendor, customer and ship-to, one line per order line, each order line
// then marked 'C'.
//
// Screens (kit/screens/KXOE.toml, program 52): group 1 the texts, 2 the
// eighteen range bounds, 3 the vendors not on file (54 positions), 4 the
// purchase order being created, 5 an account asked for a line.
// Files: order entry 1, 2, 3 shared; inventory 1, 3, 6, 13; purchasing 1,
// 3, 4, 5, 6 and their indexes shared; receivables 1, 2, 15 for look-up.
// The work file "KXOE%02dWK.DAT" lives from the selection until the
// creating run (or a later start that cannot use it) deletes it.
// Locks and writes: oe/drop_ship_pos.h and oe/drop_ship_pos_create.cpp.
#include "oe/drop_ship_pos.h"

#include <cstring>

#include "bl/bl_routines.h"
#include "lib/buf.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/menu.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/pgm.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/scr.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "lib/wk.h"
#include "oe/oe_access.h"
#include "oe/oe_linked.h"
#include "oe/oe_programs.h"
#include "oe/oe_round.h"
#include "sort/sort_request.h"

// Works in two passes joined by a work file. In the first, create takes the ranges into oe52.sel,
// oe52_write_work walks the order-number index and each order's chain of lines, and the qualifying
// lines go out as fixed-size records for SORT00. In the second, resume finds the sorted file at
// start-up, checks the capacity and calls oe52_create. The routines share oe52 (settings, ranges,
// unknown vendors) and the record buffers behind the file slots, so a header or line must be read
// before it is tested. Files are opened and screen variables bound before resume or the menu runs.
Oe52State oe52;

namespace {

constexpr int kGBackground = 1, kGRanges = 2, kGUnknown = 3, kGCreating = 4;
constexpr int kVendorLen = 6;
constexpr int kOrderKey = 12;  // order number and record number

// High byte first, so comparing the bytes ranks non-negative numbers as the numbers themselves:
// 258 becomes 00 00 01 02. The work records are sorted on their bytes, so this order matters
// there.
void put_be32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint32_t get_be32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | p[i];
  return v;
}

// Writes exactly n bytes with no terminator: text that is too long is cut, short text is followed
// by blanks.
void copy_text(std::uint8_t* out, const char* text, int n) {
  const std::size_t used = std::strlen(text);
  std::memset(out, ' ', static_cast<std::size_t>(n));
  std::memcpy(out, text, used < static_cast<std::size_t>(n) ? used : static_cast<std::size_t>(n));
}

// The reverse of copy_text, but the blanks stay in the text. `out` needs n + 1 bytes.
void take_text(char* out, const std::uint8_t* in, int n) {
  std::memcpy(out, in, static_cast<std::size_t>(n));
  out[n] = '\0';
}

void fill(char* text, int n, char c) {
  std::memset(text, c, static_cast<std::size_t>(n));
  text[n] = '\0';
}

// A typed bound as the field holds it: blanks after the text to the width.
void pad(char* text, int n) {
  const int used = static_cast<int>(std::strlen(text));
  if (used < n) std::memset(text + used, ' ', static_cast<std::size_t>(n - used));
  // Text longer than n is cut here, so the buffer must have n + 1 bytes in either case.
  text[n] = '\0';
}

int headers() { return oe_slot[OE_FILE_ORDER_HEADERS]; }
int lines() { return oe_slot[OE_FILE_ORDER_LINES]; }

// Both ends belong to the range. The comparison is by bytes over the full width n, so `from` and
// `to` must already be blank-padded (pad_bounds) or filled by oe52_set_defaults; a shorter string
// would be compared beyond its terminator.
bool text_inside(FieldRef f, int slot, int n, const char* from, const char* to) {
  char value[64] = {};
  (void)dd_get_field(f.group, f.number, value, slot);
  pad(value, n);
  return std::memcmp(from, value, static_cast<std::size_t>(n)) <= 0 &&
         std::memcmp(value, to, static_cast<std::size_t>(n)) <= 0;
}

bool date_inside(FieldRef f, int slot, double from, double to) {
  const double day = dd_field<std::int32_t>(f, slot);
  return day >= from && day <= to;
}

// Whether the vendor is in the vendor index (exact, six characters).
bool vendor_on_file(const char* vendor) {
  const int index = oe_po_slot[PO_IDX_VENDOR_NUMBER];
  // Without an open vendor index no vendor counts as on file.
  if (index < 0) return false;
  std::uint8_t key[32] = {};
  std::memcpy(key, vendor, kVendorLen);
  const std::int32_t r = idx_search(key, kVendorLen, 0, index);
  // idx_search leaves the key it found in `key`, so a record number alone is not enough: the six
  // characters must also be the ones asked for. `vendor` must therefore be padded to six.
  return r > 0 && std::memcmp(key, vendor, kVendorLen) == 0;
}

// Must run after the entry and before the selection, which compares fixed widths. The blanks also
// settle where a short upper bound ends: customer "2000" becomes "2000  ", so "20001 " lies beyond
// it.
void pad_bounds() {
  Oe52Selection& s = oe52.sel;
  pad(s.order_from, 8);
  pad(s.order_to, 8);
  pad(s.customer_from, 6);
  pad(s.customer_to, 6);
  pad(s.name_from, 30);
  pad(s.name_to, 30);
  pad(s.vendor_from, 6);
  pad(s.vendor_to, 6);
  pad(s.item_from, 21);
  pad(s.item_to, 21);
  pad(s.code_from, 15);
  pad(s.code_to, 15);
}

}  // namespace

// ---- the work file's codecs ----

void oe52_encode_record(const DropShipWorkRecord& r, std::uint8_t* out) {
  // The whole record is the sort key, so bytes that no field covers are given a fixed value
  // instead of whatever the buffer held.
  std::memset(out, 0, OE52_RECORD_SIZE);
  copy_text(out + OE52_W_VENDOR, r.vendor, kVendorLen);
  copy_text(out + OE52_W_CUSTOMER, r.customer, 6);
  out[OE52_W_SHIP_TO] = r.ship_to;
  put_be32(out + OE52_W_ITEM, static_cast<std::uint32_t>(r.item));
  put_be32(out + OE52_W_LINE, static_cast<std::uint32_t>(r.line));
}

// Vendor and customer come back at full width with their trailing blanks, not as the trimmed text
// that may have been encoded.
void oe52_decode_record(const std::uint8_t* in, DropShipWorkRecord* r) {
  take_text(r->vendor, in + OE52_W_VENDOR, kVendorLen);
  take_text(r->customer, in + OE52_W_CUSTOMER, 6);
  r->ship_to = in[OE52_W_SHIP_TO];
  r->item = static_cast<std::int32_t>(get_be32(in + OE52_W_ITEM));
  r->line = static_cast<std::int32_t>(get_be32(in + OE52_W_LINE));
}

// The count is stored low byte first, unlike the numbers in the records: 258 becomes 02 01 00 00.
// The program number follows in byte 4 and a zero in byte 5; oe52_decode_header must keep to the
// same layout.
void oe52_encode_header(const DropShipWorkHeader& h, std::uint8_t* out) {
  const auto n = static_cast<std::uint32_t>(h.count);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(n >> (8 * i));
  out[4] = h.program;
  out[5] = 0;
}

void oe52_decode_header(const std::uint8_t* in, DropShipWorkHeader* h) {
  // Starts from the highest byte, which is stored last, so each shift moves the earlier bytes up
  // to their place.
  std::uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | in[i];
  h->count = static_cast<std::int32_t>(n);
  h->program = in[4];
}

// ---- the selection ----

void oe52_set_defaults() {
  Oe52Selection& s = oe52.sel;
  // Assigned in place, so the addresses that bind_screen gave to the form stay valid. This also
  // puts the lower date bounds back to their initial values, as they are not set below.
  s = Oe52Selection{};
  fill(s.order_from, 8, ' ');
  // Blanks to 'z' over the full width takes in text made of letters, digits and blanks, so an
  // untouched range leaves such orders in.
  fill(s.order_to, 8, 'z');
  fill(s.customer_from, 6, ' ');
  fill(s.customer_to, 6, 'z');
  fill(s.name_from, 30, ' ');
  fill(s.name_to, 30, 'z');
  fill(s.vendor_from, 6, ' ');
  fill(s.vendor_to, 6, 'z');
  fill(s.item_from, 21, ' ');
  fill(s.item_to, 21, 'z');
  fill(s.code_from, 15, ' ');
  fill(s.code_to, 15, 'z');
  // Here ship_to is the upper bound of the ship date, not a ship-to address.
  s.date_to = s.ship_to = s.line_to = DATE_LAST_DAY;
}

// Tests the order in the header slot's buffer; the caller must have read it first. The flag is
// checked before the ranges, and a single range that fails rules out the order with its lines.
bool oe52_order_qualifies() {
  const Oe52Selection& s = oe52.sel;
  const int h = headers();
  char drop[4] = {};
  (void)dd_get_field(OE_HDR_DROP_SHIP.group, OE_HDR_DROP_SHIP.number, drop, h);
  return drop[0] == 'Y' && text_inside(OE_HDR_ORDER_NUMBER, h, 8, s.order_from, s.order_to) &&
         text_inside(OE_HDR_CUSTOMER_NUMBER, h, 6, s.customer_from, s.customer_to) &&
         text_inside(OE_HDR_CUSTOMER_NAME, h, 30, s.name_from, s.name_to) &&
         date_inside(OE_HDR_ORDER_DATE, h, s.date_from, s.date_to) &&
         date_inside(OE_HDR_SHIP_DATE, h, s.ship_from, s.ship_to);
}

// Tests the line in the line slot's buffer. UnknownVendor is returned just for a line that passed
// the other tests, so a vendor outside the chosen ranges is never listed as missing.
Oe52Line oe52_line_qualifies() {
  const Oe52Selection& s = oe52.sel;
  const int l = lines();
  char drop[4] = {};
  char vendor[16] = {};
  (void)dd_get_field(OE_LINE_DROP_SHIP.group, OE_LINE_DROP_SHIP.number, drop, l);
  (void)dd_get_field(OE_LINE_VENDOR.group, OE_LINE_VENDOR.number, vendor, l);
  // vendor_on_file compares six bytes, so a shorter number needs its blanks first.
  pad(vendor, kVendorLen);
  // A line needs an item record, the pending mark and a vendor. The mark keeps a line from being
  // ordered twice: once it is marked 'C' it no longer equals OE_DROP_SHIP_PENDING and is passed
  // over in later runs.
  if (dd_field<std::int32_t>(OE_LINE_ITEM_REC, l) <= 0 || drop[0] != OE_DROP_SHIP_PENDING ||
      buf_is_blank(vendor) || !date_inside(OE_LINE_DATE, l, s.line_from, s.line_to) ||
      !text_inside(OE_LINE_VENDOR, l, kVendorLen, s.vendor_from, s.vendor_to) ||
      !text_inside(OE_LINE_ITEM_NUMBER, l, 21, s.item_from, s.item_to) ||
      !text_inside(OE_LINE_ITEM_CODE2, l, 15, s.code_from, s.code_to))
    return Oe52Line::PassedOver;
  return vendor_on_file(vendor) ? Oe52Line::Taken : Oe52Line::UnknownVendor;
}

// Expects the vendor padded to six, as write_order_lines passes it; the same vendor with other
// padding would count as a second one.
void oe52_list_unknown(const char* vendor) {
  for (int i = 0; i < oe52.unknown_count; ++i)
    if (std::strcmp(oe52.unknown[i], vendor) == 0) return;
  // Group 3 has 54 positions: later vendors go unlisted, their lines are
  // passed over all the same.
  if (oe52.unknown_count >= OE52_UNKNOWN_ROWS) return;
  // Six characters and the terminator.
  pf_snprintf(oe52.unknown[oe52.unknown_count], 7, "%s", vendor);
  ++oe52.unknown_count;
  // Without a screen the list is still kept, but nothing is painted.
  if (!oe52.screen) return;
  // vendor_shown is the variable bound to group 3, so each vendor is copied there and then painted
  // at its own position, which is the count just raised.
  pf_snprintf(oe52.vendor_shown, sizeof oe52.vendor_shown, "%s", vendor);
  (void)form_show_group(kGUnknown, oe52.unknown_count);
}

// Once something is billed or back-ordered, the back-ordered quantity is what remains to buy;
// before that it is the full order. Ordered 10 with nothing else gives 10; billed 6 and
// back-ordered 4 gives 4; billed 10 and back-ordered 0 gives 0.
double oe52_line_quantity(double ordered, double billed, double backordered) {
  return billed != 0 || backordered != 0 ? backordered : ordered;
}

namespace {

// Takes vendor, ship-to and item from the line buffer and the customer from the header buffer, so
// both must hold the same order. `line` is stored as the record number to go back to.
int write_record(int work_slot, std::int32_t line, std::int32_t* count) {
  DropShipWorkRecord r;
  char vendor[16] = {}, customer[16] = {};
  (void)dd_get_field(OE_LINE_VENDOR.group, OE_LINE_VENDOR.number, vendor, lines());
  (void)dd_get_field(OE_HDR_CUSTOMER_NUMBER.group, OE_HDR_CUSTOMER_NUMBER.number, customer,
                     headers());
  pf_snprintf(r.vendor, sizeof r.vendor, "%s", vendor);
  pf_snprintf(r.customer, sizeof r.customer, "%s", customer);
  r.ship_to = dd_field<std::uint8_t>(OE_LINE_DROP_SHIP_TO, lines());
  r.item = dd_field<std::int32_t>(OE_LINE_ITEM_REC, lines());
  r.line = line;
  std::uint8_t bytes[OE52_RECORD_SIZE];
  oe52_encode_record(r, bytes);
  // Record 0 is kept for the header, so the first line goes to record 1. The count rises after a
  // successful write, and so stays equal to the last record written.
  const int rc = rec_write(bytes, *count + 1, OE52_RECORD_SIZE, work_slot);
  if (rc == RC_OK) ++*count;
  return rc;
}

// The lines of the order in the header buffer (record `order`).
int write_order_lines(int work_slot, std::int32_t order, std::int32_t* count) {
  RecordFileHeader fh{};
  // A chain cannot have more lines than the file has records, so the capacity bounds the walk even
  // if the links form a loop. If the file header cannot be read, the limit is 0 and no line is
  // visited.
  const std::int32_t limit = rec_read_header(&fh, lines()) == RC_OK ? fh.capacity : 0;
  std::int32_t l = dd_field<std::int32_t>(OE_HDR_FIRST_LINE, headers());
  for (std::int32_t steps = 0; steps < limit && rec_op_read_in_use(lines(), l); ++steps) {
    if (dd_field<std::int32_t>(OE_LINE_ORDER_REC, lines()) != order) break;  // a stale link
    const Oe52Line q = oe52_line_qualifies();
    if (q == Oe52Line::UnknownVendor) {
      char vendor[16] = {};
      (void)dd_get_field(OE_LINE_VENDOR.group, OE_LINE_VENDOR.number, vendor, lines());
      pad(vendor, kVendorLen);
      oe52_list_unknown(vendor);
    } else if (q == Oe52Line::Taken) {
      // A failed write ends the walk and is passed up, so the file is not handed to the sort
      // incomplete.
      const int rc = write_record(work_slot, l, count);
      if (rc != RC_OK) return rc;
    }
    // Read from the buffer of the line just handled; nothing in the loop may read another line
    // record before this.
    l = dd_field<std::int32_t>(OE_LINE_NEXT, lines());
  }
  return RC_OK;
}

}  // namespace

int oe52_write_work(int work_slot, std::int32_t* count) {
  *count = 0;
  // The key is the order number followed by four zero bytes for the record number, so the first
  // search for a following key also finds an order numbered exactly order_from.
  std::uint8_t key[16] = {};
  std::memcpy(key, oe52.sel.order_from, 8);
  for (;;) {
    // Asks for the key after the one given and leaves it in `key`. That moves the walk forward,
    // also when an order is skipped with continue.
    const std::int32_t r = idx_search(key, kOrderKey, 1, oe_slot[OE_IDX_ORDER_NUMBER]);
    if (r <= 0) {
      // 33 and 5 are the codes for not on file and no more records: the ordinary end of the index,
      // which needs no message.
      if (r != -33 && r != -5) {
        char name[16];
        pf_sprintf(name, "KXOE%s01.DAT", ses_company);
        (void)msg_report(0, static_cast<int>(-r), name);
      }
      return RC_OK;
    }
    // Keys come in ascending order, so the first number above order_to ends the walk. Comparing
    // just the eight characters of the number keeps orders equal to order_to in.
    if (std::memcmp(key, oe52.sel.order_to, 8) > 0) return RC_OK;
    // The read fills the header buffer that oe52_order_qualifies and write_order_lines use, so it
    // has to come first.
    if (!rec_op_read_in_use(headers(), r) || !oe52_order_qualifies()) continue;
    const int rc = write_order_lines(work_slot, r, count);
    if (rc != RC_OK) return rc;
  }
}

namespace {

// ---- the endings ----

// Every ending but the hand-off: the work file gone, the ranges and the
// vendors blanked, frame 4 cleared; a pause first when vendors were listed.
void end_run() {
  (void)wk_delete();
  // Without a screen, deleting the work file is all there is to do.
  if (!oe52.screen) return;
  if (oe52.unknown_count > 0) (void)msg_press_return();
  (void)form_blank_group(kGRanges, 0);
  for (int row = 1; row <= OE52_UNKNOWN_ROWS; ++row) (void)form_blank_group(kGUnknown, row);
  form_frame(kGCreating);
  // Cleared after the pause, so the next ending does not wait for vendors that are no longer
  // shown.
  oe52.unknown_count = 0;
}

void report_work_error(int code) {
  char name[16];
  pf_sprintf(name, "KXOE%02dWK.DAT", sys_station_number());
  (void)msg_report(0, code, name);
}

int request_sort(std::int32_t count) {
  SortRequest req;
  char name[256] = {};
  const int rc = wk_name(name);
  if (rc != RC_OK) return rc;
  pf_snprintf(req.data_path, SORT_PATH_SIZE, "%s", name);
  pf_sprintf(req.next_program, "PKXOE52");
  // The range starts after the header record and `end` is one past the last: three lines give
  // first 1 and end 4.
  req.first = 1;
  req.end = count + 1;
  req.rec_len = OE52_RECORD_SIZE;
  // The key covers the full record, so lines of one vendor, customer and ship-to end up next to
  // each other, with the remaining bytes deciding between them.
  req.key_len = OE52_RECORD_SIZE;
  req.key_offset = 0;
  // A successful hand-off does not come back to end_run, so the user gets the time to read the
  // listed vendors here.
  if (oe52.unknown_count > 0) (void)msg_press_return();
  oe52.unknown_count = 0;  // waited for once
  scr_clear_line(22);
  const SortRequest* const requests[] = {&req, nullptr};
  return sort_request(requests);  // returns only when it failed
}

// Steps 2 and 3 of "Create": the work file, the walk, the hand-off.
void write_and_sort() {
  // The file starts with a header of zeros. If the run is broken off during the selection, resume
  // finds no matching program number in it and deletes the file instead of creating from a partial
  // selection.
  std::uint8_t header[OE52_HEADER_SIZE] = {};
  int slot = -1;
  if (wk_create(header, OE52_HEADER_SIZE, &slot) != RC_OK) {
    // A failed creation can still leave the file open; it is closed before end_run deletes it.
    if (slot >= 0) (void)rec_close(slot);
    end_run();
    return;
  }
  std::int32_t count = 0;
  int rc = oe52_write_work(slot, &count);
  // The real header is written last, when the count is final. With no lines selected it is not
  // written at all, and end_run removes the file.
  if (rc == RC_OK && count > 0) {
    DropShipWorkHeader h;
    h.count = count;
    oe52_encode_header(h, header);
    rc = rec_write(header, 0, OE52_HEADER_SIZE, slot);
  }
  (void)rec_close(slot);
  // The file is closed by this point, before it is deleted or handed to the sort. request_sort
  // comes back only on failure, so reaching end_run after it means that the work file is no longer
  // needed.
  if (rc != RC_OK) {
    (void)wk_delete();
    report_work_error(rc);
  } else if (count > 0) {
    (void)request_sort(count);
  }
  end_run();
}

// "Create": the ranges and ARE YOU SURE, then the selection.
void create() {
  if (!oe52.set.purchasing) {
    (void)msg_report(0, OE52_NOT_LINKED, nullptr);
    return;
  }
  oe52_set_defaults();
  oe52.unknown_count = 0;
  (void)form_show_group(kGRanges, 0);
  int status = 0;
  // Backing out of the ranges skips the question; any answer but 1 also leaves before a work file
  // exists.
  if (form_enter(kGRanges, 0, &status) == RC_BACK || msg_are_you_sure() != 1) {
    (void)form_blank_group(kGRanges, 0);
    form_frame(kGUnknown);
    return;
  }
  pad_bounds();
  write_and_sort();
}

// ---- start-up ----

void open_order_files() {
  FileListEntry list[] = {{OE_FILE_ORDER_HEADERS, DD_SHARED, &oe_slot[OE_FILE_ORDER_HEADERS]},
                          {OE_FILE_ORDER_LINES, DD_SHARED, &oe_slot[OE_FILE_ORDER_LINES]},
                          {OE_IDX_ORDER_NUMBER, DD_SHARED, &oe_slot[OE_IDX_ORDER_NUMBER]},
                          {0, 0, nullptr}};
  (void)dd_open_files(OE_MODULE, ses_company, list);
  std::int32_t zero = 0;
  Oe52Settings& s = oe52.set;
  // The control record, number 0, is read through the line file's slot. If that fails, the links
  // keep their initial state and the companies' codes are not filled in.
  if (rec_op(REC_GROUP_CONTROL, &zero, lines(), 'G') != RC_OK) return;
  (void)oe_load_decimals(lines());
  // The three arrays run in parallel: entry i of each belongs to the same linked company.
  const FieldRef links[] = {OE_CTL_IN_COMPANY, OE_CTL_PO_COMPANY, OE_CTL_AR_COMPANY};
  char* codes[] = {s.in_company, s.po_company, s.ar_company};
  bool* linked[] = {&s.inventory, &s.purchasing, &s.receivables};
  for (int i = 0; i < 3; ++i) {
    char code[8] = {};
    (void)dd_get_field(links[i].group, links[i].number, code, lines());
    // Two characters and the terminator; the flag set from this code decides whether that
    // company's files are opened.
    pf_snprintf(codes[i], 3, "%.2s", code);
    *linked[i] = ses_company_code_valid(codes[i]);
  }
}

void open_inventory() {
  if (!oe52.set.inventory) return;
  FileListEntry list[] = {{IN_FILE_ITEMS, DD_SHARED, &oe_in_slot[IN_FILE_ITEMS]},
                          {IN_IDX_ITEM_NUMBER, DD_SHARED, &oe_in_slot[IN_IDX_ITEM_NUMBER]},
                          {IN_FILE_ITEM_STOCK, DD_SHARED, &oe_in_slot[IN_FILE_ITEM_STOCK]},
                          {IN_FILE_UNIT_CLASSES, DD_LOOKUP, &oe_in_slot[IN_FILE_UNIT_CLASSES]},
                          {0, 0, nullptr}};
  (void)dd_open_files(IN_MODULE, oe52.set.in_company, list);
  std::int32_t zero = 0;
  const int items = oe_in_slot[IN_FILE_ITEMS];
  if (rec_op(REC_GROUP_CONTROL, &zero, items, 'G') != RC_OK) return;
  // The values given here stand when a field cannot be read: both flags off and two decimals.
  std::uint8_t fifo = 0, vendors = 0, cost = 2, quantity = 2;
  (void)dd_get_field(IN_CTL_FIFO_COSTING.group, IN_CTL_FIFO_COSTING.number, &fifo, items);
  (void)dd_get_field(IN_CTL_USE_VENDOR_RECORDS.group, IN_CTL_USE_VENDOR_RECORDS.number, &vendors,
                     items);
  (void)dd_get_field(IN_CTL_COST_DECIMALS.group, IN_CTL_COST_DECIMALS.number, &cost, items);
  (void)dd_get_field(IN_CTL_QTY_DECIMALS.group, IN_CTL_QTY_DECIMALS.number, &quantity, items);
  oe52.set.fifo = fifo != 0;
  oe52.set.vendor_records = vendors != 0;
  // Keeps the low four bits of the byte, so 18 (hex 12) gives 2 places.
  oe52.set.cost_places = cost % 16;
  oe52.set.quantity_places = quantity % 16;
}

void open_purchasing() {
  if (!oe52.set.purchasing) return;
  int* s = oe_po_slot;
  FileListEntry list[] = {{PO_FILE_VENDORS, DD_SHARED, &s[PO_FILE_VENDORS]},
                          {PO_FILE_PO_HEADERS, DD_SHARED, &s[PO_FILE_PO_HEADERS]},
                          {PO_FILE_PO_LINES, DD_SHARED, &s[PO_FILE_PO_LINES]},
                          {PO_FILE_PO_EXTRA, DD_SHARED, &s[PO_FILE_PO_EXTRA]},
                          {PO_FILE_ACCOUNTS, DD_SHARED, &s[PO_FILE_ACCOUNTS]},
                          {PO_IDX_VENDOR_NUMBER, DD_SHARED, &s[PO_IDX_VENDOR_NUMBER]},
                          {0, 0, nullptr}};
  (void)dd_open_files(PO_MODULE, oe52.set.po_company, list);
  // The free records are counted through the slots just opened, so this must follow dd_open_files.
  // The counts are taken once per start.
  Oe52Settings& set = oe52.set;
  (void)bl_free_record_count(&set.free_headers, s[PO_FILE_PO_HEADERS]);
  (void)bl_free_record_count(&set.free_lines, s[PO_FILE_PO_LINES]);
  (void)bl_free_record_count(&set.free_history, s[PO_FILE_PO_EXTRA]);
}

void open_receivables() {
  if (!oe52.set.receivables) return;
  FileListEntry list[] = {{AR_FILE_CUSTOMERS, DD_LOOKUP, &oe_ar_slot[AR_FILE_CUSTOMERS]},
                          {AR_IDX_CUSTOMER_NUMBER, DD_LOOKUP, &oe_ar_slot[AR_IDX_CUSTOMER_NUMBER]},
                          {AR_FILE_SHIP_TO, DD_LOOKUP, &oe_ar_slot[AR_FILE_SHIP_TO]},
                          {0, 0, nullptr}};
  (void)dd_open_files(AR_MODULE, oe52.set.ar_company, list);
}

}  // namespace

// The order matters: the slots are cleared before any is filled, and open_order_files sets the
// link flags and company codes that the other three test.
void oe52_open_files() {
  oe_clear_slots();
  open_order_files();
  open_inventory();
  open_purchasing();
  open_receivables();
}

namespace {

// The form keeps the addresses of these members, so oe52 may be assigned to but must stay where it
// is. The position numbers must match the fields of the screen groups.
void bind_screen() {
  Oe52Selection& s = oe52.sel;
  void* const texts[] = {s.order_from,  s.order_to,  s.customer_from,
                         s.customer_to, s.name_from, s.name_to};
  // Same order as texts: entry i is the size of the text at position i + 1.
  const std::size_t sizes[] = {sizeof s.order_from,  sizeof s.order_to,  sizeof s.customer_from,
                               sizeof s.customer_to, sizeof s.name_from, sizeof s.name_to};
  for (int i = 0; i < 6; ++i) (void)form_bind_var('S', kGRanges, i + 1, texts[i], sizes[i]);
  (void)form_bind_var('S', kGRanges, 7, &s.date_from);
  (void)form_bind_var('S', kGRanges, 8, &s.date_to);
  (void)form_bind_var('S', kGRanges, 9, &s.ship_from);
  (void)form_bind_var('S', kGRanges, 10, &s.ship_to);
  (void)form_bind_var('S', kGRanges, 11, s.vendor_from);
  (void)form_bind_var('S', kGRanges, 12, s.vendor_to);
  (void)form_bind_var('S', kGRanges, 13, &s.line_from);
  (void)form_bind_var('S', kGRanges, 14, &s.line_to);
  (void)form_bind_var('S', kGRanges, 15, s.item_from);
  (void)form_bind_var('S', kGRanges, 16, s.item_to);
  (void)form_bind_var('S', kGRanges, 17, s.code_from);
  (void)form_bind_var('S', kGRanges, 18, s.code_to);
  (void)form_bind_var('S', kGUnknown, 1, oe52.vendor_shown);
  (void)form_bind_var('S', kGCreating, 1, oe52.po_number);
  (void)form_bind_var('S', 5, 1, &oe52.account);
}

void paint() {
  form_frame(0);
  (void)form_paint(kGBackground);
  (void)form_paint(kGRanges);
}

// Start-up step 2: a work file whose header names this program is created
// from (after the capacity check); any other is deleted without a message.
void resume() {
  char name[256] = {};
  if (wk_name(name) != RC_OK || name[0] == '\0') return;
  int slot = -1;
  // No work file to open is the case of an ordinary start from the menu.
  if (rec_open(name, 1, &slot) != RC_OK) return;
  std::uint8_t bytes[OE52_HEADER_SIZE] = {};
  DropShipWorkHeader h;
  const bool readable = rec_read(bytes, 0, OE52_HEADER_SIZE, slot) == RC_OK;
  if (readable) oe52_decode_header(bytes, &h);
  // h is filled only when the header was readable, so that test has to come first.
  if (!readable || h.program != OE52_PROGRAM) {
    (void)rec_close(slot);
    (void)wk_delete();
    return;
  }
  paint();
  // Creation starts only after the capacity check succeeds. Whichever branch is taken, end_run
  // then deletes the file, so the next start does not create from it again.
  if (!oe52.set.purchasing)
    (void)msg_report(0, OE52_NOT_LINKED, nullptr);
  else if (oe52_check_capacity(slot, h.count) == RC_OK)
    (void)oe52_create(slot, h.count);
  (void)rec_close(slot);
  end_run();
}

}  // namespace

void KXOE52() {
  pf_sprintf(ses_title, "Drop Ship P.O.'s");
  pf_sprintf(ses_module_code, "%s", OE_MODULE);
  pf_sprintf(ses_version, "03.00");
  ses_program_number = OE52_PROGRAM;
  // Reset before anything is opened or bound; a reset further down would lose the link settings.
  oe52 = Oe52State{};
  (void)pgm_startup();
  oe52.set.today = date_to_day(ses_work_date_text);
  (void)form_load_screens();
  // Set before resume, because end_run and oe52_list_unknown leave the screen alone without it.
  oe52.screen = true;
  oe52_open_files();
  bind_screen();
  oe52_set_defaults();
  // Needs the open files, the settings and the bindings from the steps above. When SORT00 started
  // the program, the purchase orders are created here and the menu follows.
  resume();
  paint();
  static const char* const kItems[] = {"", "Create"};
  for (;;) {
    // The loop has no exit of its own. The screen is painted again after each choice, since create
    // leaves its own frames and groups behind.
    if (menu_select(kItems, 1, 0) == 1) create();
    paint();
  }
}
