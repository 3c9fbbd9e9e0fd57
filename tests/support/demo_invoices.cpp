// The billing demo's invoice numbers and the step that narrows a test's
// data set to its first invoices (tests/support/demo_invoices.h).
//
// Records are chosen by owner, not by walking chains, so that what is
// deleted does not depend on the chains being whole: a line belongs to the
// header in its field 65, a serial record to the line in its 65, a box to
// the header, line or serial record its kind (98: M, D, S) and 65 name.
#include "tests/support/demo_invoices.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "lib/dd.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"

namespace {

constexpr int kHeaders = 1, kLines = 2, kSerials = 3, kBoxes = 4;
constexpr int kInvoiceNumber = 124, kOwner = 65, kBoxKind = 98, kNextInvoice = 54;

using Records = std::set<std::int32_t>;

// Calls fn(record) for every record in use of the slot's file, read into
// its buffer. 0 or the first failing code.
template <typename Fn>
int each_in_use(int slot, Fn fn) {
  RecordFileHeader h{};
  int rc = rec_read_header(&h, slot);
  for (std::int32_t r = 1; rc == RC_OK && r <= h.highest; ++r) {
    if (rec_is_free(r, slot) != RC_IN_USE) continue;
    std::int32_t n = r;
    rc = rec_op(REC_GROUP_DATA, &n, slot, 'G');
    if (rc == RC_OK) fn(r);
  }
  return rc;
}

std::int32_t owner(int slot) {
  std::int32_t v = 0;
  return dd_get_field(REC_GROUP_DATA, kOwner, &v, slot) == RC_OK ? v : 0;
}

// The records of the slot's file whose owner is in `owners` (boxes: of that
// kind too).
int owned(int slot, const Records& owners, char kind, Records* out) {
  return each_in_use(slot, [&](std::int32_t r) {
    char k[4] = {};
    if (kind != 0 && (dd_get_field(REC_GROUP_DATA, kBoxKind, k, slot) != RC_OK || k[0] != kind))
      return;
    if (owners.count(owner(slot)) != 0) out->insert(r);
  });
}

int delete_all(int slot, const Records& records) {
  for (std::int32_t r : records) {
    std::int32_t n = r;
    int rc = rec_op(REC_GROUP_DATA, &n, slot, 'G');
    if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, slot, 'D');
    if (rc != RC_OK) return rc;
  }
  return RC_OK;
}

int narrow(const int* s, int last) {
  Records headers, lines, serials, boxes;
  int rc = each_in_use(s[kHeaders], [&](std::int32_t r) {
    char number[16] = {};
    if (dd_get_field(REC_GROUP_DATA, kInvoiceNumber, number, s[kHeaders]) != RC_OK) return;
    const int n = std::atoi(number);
    if (n > last || n < kDemoFirstInvoice) headers.insert(r);
  });
  if (rc == RC_OK) rc = owned(s[kLines], headers, 0, &lines);
  if (rc == RC_OK) rc = owned(s[kSerials], lines, 0, &serials);
  if (rc == RC_OK) rc = owned(s[kBoxes], headers, 'M', &boxes);
  if (rc == RC_OK) rc = owned(s[kBoxes], lines, 'D', &boxes);
  if (rc == RC_OK) rc = owned(s[kBoxes], serials, 'S', &boxes);
  if (rc == RC_OK) rc = delete_all(s[kBoxes], boxes);
  if (rc == RC_OK) rc = delete_all(s[kSerials], serials);
  if (rc == RC_OK) rc = delete_all(s[kLines], lines);
  if (rc == RC_OK) rc = delete_all(s[kHeaders], headers);
  std::int32_t zero = 0;
  if (rc == RC_OK) rc = rec_op(REC_GROUP_CONTROL, &zero, s[kLines], 'G');
  const std::string next = demo_invoice_text(last + 1);
  if (rc == RC_OK) rc = dd_put_field(REC_GROUP_CONTROL, kNextInvoice, next.c_str(), s[kLines]);
  if (rc == RC_OK) rc = rec_op(REC_GROUP_CONTROL, &zero, s[kLines], 'P');
  return rc;
}

}  // namespace

std::string demo_invoice_text(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%8d", n);
  return text;
}

int demo_keep_invoices_to(int last) {
  int s[kBoxes + 1] = {-1, -1, -1, -1, -1};
  FileListEntry list[] = {{-kHeaders, DD_SHARED, &s[kHeaders]},
                          {-kLines, DD_SHARED, &s[kLines]},
                          {-kSerials, DD_SHARED, &s[kSerials]},
                          {-kBoxes, DD_SHARED, &s[kBoxes]},
                          {0, 0, nullptr}};
  int rc = dd_open_files("KXBL", "01", list);
  if (rc == RC_OK) rc = narrow(s, last);
  (void)rec_close_list(list);
  return rc;
}
