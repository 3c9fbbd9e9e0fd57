// The customer account view of Prepare Orders (oe/oe_prepare.h): the
// customer's open items aged into five buckets after credits and unapplied
// payments are set against the charges, worked through this station's work
// file of the module.
//
// Work file: record 0 (26 bytes) zero but for the writer's program number 1
// at offset 4, so that a printing program that finds it knows it is not its
// own; records 1..n one open item each:
//   OFFSET  SIZE  MEANING
//   0       8     amount, a double low byte first (as a type D field)
//   8       4     date (due date of the item), big-endian day number
//   12      4     record number of the open item, big-endian
//   16      1     kind of the open item
//   17      9     invoice number with its NUL
// Kinds 0, 1, 2 and 7 are charges; 6, and 0 or 1 with a negative amount, are
// credits set against the charges of their invoice number; 5 is an unapplied
// payment; 3 and 4 are passed over. A credit's rest that goes to the
// unapplied amount leaves 0 in its record, so it is taken off only once. The
// work file is deleted before the view ends; nothing is written to the data
// files.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lib/date.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/msg.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/wk.h"
#include "oe/oe_access.h"
#include "oe/oe_prepare.h"

namespace {

constexpr int kProgramNumberAt = 4;
constexpr int kProgramNumber = 1;
constexpr int kChainLimit = 100000;
constexpr int kHeadingGroup = 51;
constexpr int kBucketGroup = 52;
constexpr int kBuckets = 5;
constexpr FieldRef kAgingDays[4] = {{1, 65}, {1, 66}, {1, 67}, {1, 68}};

void put_be32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u >> 24);
  p[1] = static_cast<std::uint8_t>(u >> 16);
  p[2] = static_cast<std::uint8_t>(u >> 8);
  p[3] = static_cast<std::uint8_t>(u);
}

std::int32_t get_be32(const std::uint8_t* p) {
  return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                   (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}

bool is_charge(int kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 7; }

bool is_credit(const OeAgeRecord& r) {
  return r.kind == 6 || ((r.kind == 0 || r.kind == 1) && r.amount < 0);
}

// One pass over the work records 1..n.
class WorkFile {
 public:
  explicit WorkFile(int slot) : slot_(slot) {}
  int count() const { return n_; }
  int append(const OeAgeRecord& r) { return write(++n_, r); }
  int read(int i, OeAgeRecord* r) const {
    std::uint8_t b[OE_AGE_RECORD_SIZE];
    const int rc = rec_read(b, i, OE_AGE_RECORD_SIZE, slot_);
    if (rc == RC_OK) oe_age_decode(b, r);
    return rc;
  }
  int write(int i, const OeAgeRecord& r) const {
    std::uint8_t b[OE_AGE_RECORD_SIZE];
    oe_age_encode(r, b);
    return rec_write(b, i, OE_AGE_RECORD_SIZE, slot_);
  }

 private:
  int slot_;
  int n_ = 0;
};

// Step 2: the customer's open items in chain order into the work file.
int collect(WorkFile& wf, int oi_slot, double* unapplied) {
  std::int32_t recno = 0;
  int rc = dd_get_field(OE_GROUP_DATA, AR_CUST_FIRST_OPEN_ITEM.number, &recno,
                        oe_ar_slot[AR_FILE_CUSTOMERS]);
  for (int n = 0; rc == RC_OK && recno > 0 && n < kChainLimit; ++n) {
    std::int32_t at = recno;
    rc = rec_op(OE_GROUP_DATA, &at, oi_slot, 'G');
    if (rc != RC_OK) break;
    OeAgeRecord r{};
    (void)dd_get_field(OE_GROUP_DATA, AR_OI_OPEN_AMOUNT.number, &r.amount, oi_slot);
    (void)dd_get_field(OE_GROUP_DATA, AR_OI_DUE_DATE.number, &r.date, oi_slot);
    (void)dd_get_field(OE_GROUP_DATA, AR_OI_KIND.number, &r.kind, oi_slot);
    (void)dd_get_field(OE_GROUP_DATA, AR_OI_INVOICE_NUMBER.number, r.invoice, oi_slot);
    r.invoice[8] = 0;
    r.recno = recno;
    if (r.kind == 5) {
      *unapplied += r.amount;
    } else if (r.kind != 3 && r.kind != 4) {
      rc = wf.append(r);
    }
    if (rc == RC_OK) rc = dd_get_field(OE_GROUP_DATA, AR_OI_NEXT.number, &recno, oi_slot);
  }
  return rc;
}

// Step 3: each credit against the charges of its invoice number.
int apply_credits(WorkFile& wf, double* unapplied) {
  for (int i = 1; i <= wf.count(); ++i) {
    OeAgeRecord c{};
    int rc = wf.read(i, &c);
    if (rc != RC_OK) return rc;
    if (!is_credit(c)) continue;
    double credit = c.kind == 6 ? c.amount : std::fabs(c.amount);
    for (int j = 1; j <= wf.count() && credit > 0; ++j) {
      OeAgeRecord r{};
      rc = wf.read(j, &r);
      if (rc != RC_OK) return rc;
      if (!is_charge(r.kind) || r.amount <= 0 || std::strcmp(r.invoice, c.invoice) != 0) continue;
      oe_apply_amount(&r.amount, &credit);
      rc = wf.write(j, r);
      if (rc != RC_OK) return rc;
    }
    if (c.kind == 0) {
      c.amount = -credit;
    } else {
      *unapplied += credit;
      c.amount = 0;
    }
    rc = wf.write(i, c);
    if (rc != RC_OK) return rc;
  }
  return RC_OK;
}

// Step 4: the unapplied amount against the charges in chain order.
int apply_unapplied(WorkFile& wf, double* unapplied) {
  for (int j = 1; j <= wf.count() && *unapplied > 0; ++j) {
    OeAgeRecord r{};
    int rc = wf.read(j, &r);
    if (rc != RC_OK) return rc;
    if (!is_charge(r.kind) || r.amount <= 0) continue;
    oe_apply_amount(&r.amount, unapplied);
    rc = wf.write(j, r);
    if (rc != RC_OK) return rc;
  }
  return RC_OK;
}

int age_records(OeAging* a, WorkFile& wf) {
  for (int i = 1; i <= wf.count(); ++i) {
    OeAgeRecord r{};
    const int rc = wf.read(i, &r);
    if (rc != RC_OK) return rc;
    oe_age_amount(a, r.date, is_charge(r.kind) ? r.amount : -r.amount);
  }
  return RC_OK;
}

}  // namespace

void oe_age_encode(const OeAgeRecord& r, std::uint8_t* b) {
  std::memset(b, 0, OE_AGE_RECORD_SIZE);
  dd_encode('D', 8, &r.amount, b);
  put_be32(b + 8, r.date);
  put_be32(b + 12, r.recno);
  b[16] = r.kind;
  std::memcpy(b + 17, r.invoice, 8);
  b[25] = 0;
}

void oe_age_decode(const std::uint8_t* b, OeAgeRecord* r) {
  dd_decode('D', 8, b, &r->amount);
  r->date = get_be32(b + 8);
  r->recno = get_be32(b + 12);
  r->kind = b[16];
  std::memcpy(r->invoice, b + 17, 9);
  r->invoice[8] = 0;
}

void oe_aging_start(OeAging* a, const std::int32_t days[4], std::int32_t today) {
  for (int i = 0; i < 4; ++i) {
    a->days[i] = days[i];
    a->limit[i] = today - days[i];
  }
  for (double& b : a->bucket) b = 0;
  a->total = 0;
}

void oe_age_amount(OeAging* a, std::int32_t date, double amount) {
  a->total += amount;
  int bucket = 0;  // newer than the first limit
  for (int i = 3; i >= 0; --i) {
    if (date <= a->limit[i]) {
      bucket = i + 1;
      break;
    }
  }
  a->bucket[bucket] += amount;
}

void oe_apply_amount(double* charge, double* credit) {
  if (*charge >= *credit) {
    *charge -= *credit;
    *credit = 0;
  } else {
    *credit -= *charge;
    *charge = 0;
  }
}

int oe_age_account(OeAging* a, int open_item_slot) {
  std::uint8_t header[OE_AGE_RECORD_SIZE] = {};
  header[kProgramNumberAt] = kProgramNumber;
  int slot = -1;
  int rc = wk_create(header, OE_AGE_RECORD_SIZE, &slot);
  if (rc != RC_OK) {
    if (slot >= 0) (void)rec_close(slot);
    return rc;
  }
  WorkFile wf(slot);
  double unapplied = 0;
  rc = collect(wf, open_item_slot, &unapplied);
  if (rc == RC_OK) rc = apply_credits(wf, &unapplied);
  if (rc == RC_OK) rc = apply_unapplied(wf, &unapplied);
  if (rc == RC_OK) rc = age_records(a, wf);
  if (rc == RC_OK) oe_age_amount(a, DATE_LAST_DAY, -unapplied);
  (void)rec_close(slot);
  (void)wk_delete();
  return rc;
}

int oe_account_view() {
  static std::int16_t headings[8];
  static double amounts[6];
  for (int v = 1; v <= 8; ++v) (void)form_bind_var('S', kHeadingGroup, v, &headings[v - 1]);
  for (int v = 1; v <= 6; ++v) (void)form_bind_var('S', kBucketGroup, v, &amounts[v - 1]);
  form_frame(0);
  (void)form_paint(kHeadingGroup);
  int oi_slot = -1;
  FileListEntry list[] = {{static_cast<std::int16_t>(-AR_FILE_OPEN_ITEMS), DD_LOOKUP, &oi_slot},
                          {0, 0, nullptr}};
  int rc = dd_open_files(AR_MODULE, oe_prep.ar_company, list);
  if (rc != RC_OK) {
    (void)msg_press_return();
    return rc;
  }
  std::int32_t days[4] = {};
  std::int32_t zero = 0;
  rc = rec_op(OE_GROUP_CONTROL, &zero, oi_slot, 'G');
  for (int i = 0; rc == RC_OK && i < 4; ++i) {
    std::int16_t d = 0;
    rc = dd_get_field(OE_GROUP_CONTROL, kAgingDays[i].number, &d, oi_slot);
    days[i] = d;
  }
  OeAging a{};
  oe_aging_start(&a, days, oe_prep.today);
  const std::int32_t shown[8] = {days[0], days[0],     days[1],     days[2],
                                 days[3], days[1] - 1, days[2] - 1, days[3] - 1};
  for (int i = 0; i < 8; ++i) headings[i] = static_cast<std::int16_t>(shown[i]);
  (void)form_show_group(kHeadingGroup, 1);
  if (rc == RC_OK) rc = oe_age_account(&a, oi_slot);
  if (rc == RC_OK) {
    for (int i = 0; i < kBuckets; ++i) amounts[i] = a.bucket[i];
    amounts[kBuckets] = a.total;
    (void)form_show_group(kBucketGroup, 1);
  } else {
    (void)form_blank_group(kBucketGroup, 1);
  }
  (void)rec_close(oi_slot);
  (void)msg_press_return();
  return rc;
}
