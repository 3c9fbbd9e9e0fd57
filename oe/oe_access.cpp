// Module-wide record access of order entry (oe/oe_access.h).
#include "oe/oe_access.h"

#include <cstring>
#include <initializer_list>

#include "lib/dd.h"
#include "lib/lock.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "lib/sys.h"
#include "oe/oe_round.h"

// Moves field values between the program and the record buffers of open slots, converts them from
// one field's type to another's, and builds the order-line arithmetic on top. The slot tables are
// the shared state: the header and line wrappers look their slot up in them at each call, so the
// tables must be filled first. A field put changes the slot's buffer, and the record is written by
// a later record put; oe_put_field_locked does both under a lock. Multi-step routines stop at the
// first failing code and leave earlier steps in place.
int oe_slot[OE_SLOT_TABLE];
int oe_ar_slot[OE_SLOT_TABLE];
int oe_in_slot[OE_SLOT_TABLE];
int oe_po_slot[OE_SLOT_TABLE];
OeLineAmounts oe_line_amounts;

namespace {

constexpr int kScratch = 256;  // the longest field and its NUL
std::uint8_t scratch[kScratch + 8];

enum class Kind { Text, Number, Raw };

// A one-byte field of a type not listed counts as a number, so it copies by value into an integer
// or a text; longer ones stay raw bytes.
Kind kind_of(const FieldEntry& e) {
  switch (e.type) {
    case 'T':
      return Kind::Text;
    case 'I':
    case 'L':
    case 'J':
    case 'F':
    case 'D':
      return Kind::Number;
    default:
      return e.len == 1 ? Kind::Number : Kind::Raw;
  }
}

// The field's value as a double (the field exists and is a number).
double number_of(const FieldEntry& e, const std::uint8_t* stored) {
  // dd_decode writes through an untyped pointer, so each case hands it a variable of the matching
  // width. 16-bit and 32-bit integers fit a double exactly, so an integer copy loses nothing on
  // the way.
  switch (e.type) {
    case 'I': {
      std::int16_t v = 0;
      dd_decode('I', e.len, stored, &v);
      return v;
    }
    case 'L':
    case 'J': {
      std::int32_t v = 0;
      dd_decode(e.type, e.len, stored, &v);
      return v;
    }
    case 'F':
    case 'D': {
      double v = 0;
      dd_decode(e.type, e.len, stored, &v);
      return v;
    }
    default:
      return stored[0];
  }
}

// Stores a double into a number field of the slot (cut to whole numbers for
// the integer types, as the program value would be).
int put_number(const FieldEntry& e, double v, int field, int slot) {
  // The casts cut toward zero: 2.9 becomes 2 and -2.9 becomes -2. dd_put_field takes an untyped
  // pointer too, so the temporary must have the field's own type.
  switch (e.type) {
    case 'I': {
      const auto x = static_cast<std::int16_t>(v);
      return dd_put_field(2, field, &x, slot);
    }
    case 'L':
    case 'J': {
      const auto x = static_cast<std::int32_t>(v);
      return dd_put_field(2, field, &x, slot);
    }
    case 'F':
    case 'D':
      return dd_put_field(2, field, &v, slot);
    default: {
      // Going through int makes a whole value outside 0..255 wrap modulo 256: 300 is stored as 44.
      const auto x = static_cast<std::uint8_t>(static_cast<int>(v));
      return dd_put_field(2, field, &x, slot);
    }
  }
}

// A number as text: integers without decimals, others with four.
void number_text(const FieldEntry& e, double v, char (&out)[kScratch]) {
  if (e.type == 'F' || e.type == 'D')
    (void)num_format_double(v, out, 0, 4 | NUM_NO_SIGN, 'N');
  else
    pf_sprintf(out, "%ld", static_cast<long>(v));
}

int missing(int group, int field, int slot) {
  // dd_get_field reports the missing field (message 35, section 51).
  std::uint8_t dummy[kScratch];
  return dd_get_field(group, field, dummy, slot);
}

}  // namespace

void oe_clear_slots() {
  for (int* table : {oe_slot, oe_ar_slot, oe_in_slot, oe_po_slot})
    for (int i = 0; i < OE_SLOT_TABLE; ++i) table[i] = -1;
}

int oe_get_record(std::int32_t* recno, int slot) {
  return rec_op(REC_GROUP_DATA, recno, slot, 'G');
}

int oe_put_record(std::int32_t* recno, int slot) {
  return rec_op(REC_GROUP_DATA, recno, slot, 'P');
}

// The caller's variable must match the field's type, since the pointer carries none; the same
// holds for the three wrappers below.
int oe_get_header_field(int field, void* value) {
  return dd_get_field(2, field, value, oe_slot[OE_FILE_ORDER_HEADERS]);
}
int oe_put_header_field(int field, const void* value) {
  return dd_put_field(2, field, value, oe_slot[OE_FILE_ORDER_HEADERS]);
}
int oe_get_line_field(int field, void* value) {
  return dd_get_field(2, field, value, oe_slot[OE_FILE_ORDER_LINES]);
}
int oe_put_line_field(int field, const void* value) {
  return dd_put_field(2, field, value, oe_slot[OE_FILE_ORDER_LINES]);
}

int oe_copy_field(int from_field, int from_slot, int to_field, int to_slot) {
  const FieldEntry* from = dd_find_field(2, from_field, from_slot);
  if (from == nullptr || from->value == nullptr) return missing(2, from_field, from_slot);
  const FieldEntry* to = dd_find_field(2, to_field, to_slot);
  if (to == nullptr || to->value == nullptr) return missing(2, to_field, to_slot);
  const Kind a = kind_of(*from);
  const Kind b = kind_of(*to);
  // The buffer is shared by successive copies. Clearing it keeps the tail of an earlier, longer
  // value out of this one.
  std::memset(scratch, 0, sizeof scratch);
  if (a == Kind::Number && b == Kind::Number)
    return put_number(*to, number_of(*from, from->value), to_field, to_slot);
  if (a == Kind::Number && b == Kind::Text) {
    char text[kScratch];
    number_text(*from, number_of(*from, from->value), text);
    return dd_put_field(2, to_field, text, to_slot);
  }
  int rc = dd_get_field(2, from_field, scratch, from_slot);
  if (rc != RC_OK) return rc;
  if (a == Kind::Text && b == Kind::Number) {
    double v = 0;
    // The reset discards anything a failed parse may have left in v, so unreadable text stores 0
    // and the copy still succeeds.
    if (num_parse_double(reinterpret_cast<const char*>(scratch), &v) != RC_OK) v = 0;
    return put_number(*to, v, to_field, to_slot);
  }
  if (a == Kind::Text || b == Kind::Text) return dd_put_field(2, to_field, scratch, to_slot);
  // Raw to raw: the source bytes, cut or zero-filled to the target's length.
  std::uint8_t bytes[kScratch] = {};
  std::memcpy(bytes, scratch, from->len < to->len ? from->len : to->len);
  return dd_put_field(2, to_field, bytes, to_slot);
}

int oe_copy_header_to_line(int header_field, int line_field) {
  return oe_copy_field(header_field, oe_slot[OE_FILE_ORDER_HEADERS], line_field,
                       oe_slot[OE_FILE_ORDER_LINES]);
}

int oe_copy_fields(const FieldCopy* pairs, int n, int from_slot, int to_slot) {
  for (int i = 0; i < n; ++i) {
    const int rc = oe_copy_field(pairs[i].from, from_slot, pairs[i].to, to_slot);
    // Pairs copied before the failure stay in the target buffer.
    if (rc != RC_OK) return rc;
  }
  return RC_OK;
}

// The field must be of type F or D, because the value is read and stored through a double. The sum
// is rounded, not the amount, so the stored value has the setting's decimals after each call.
int oe_add_to_field(int field, int setting, double amount, int slot) {
  double v = 0;
  int rc = dd_get_field(2, field, &v, slot);
  if (rc != RC_OK) return rc;
  v += amount;
  oe_round_setting(&v, setting);
  return dd_put_field(2, field, &v, slot);
}

int oe_load_fields(const OeFieldLoad* list, int n) {
  const int group = n < 0 ? 1 : 2;
  const int count = n < 0 ? -n : n;
  for (int i = 0; i < count; ++i) {
    // The slot is read through its pointer at this moment, so a list can be built before the files
    // are opened.
    const int rc = dd_get_field(group, list[i].field, list[i].dest, *list[i].slot);
    if (rc != RC_OK) return rc;
  }
  return RC_OK;
}

int oe_put_field_locked(std::int32_t recno, int slot, int field, const void* value) {
  int rc = lock_acquire_record(recno, slot);
  // Only RC_LOCKED is retried; another failure returns before the buffer is touched and with no
  // lock to release.
  while (rc == RC_LOCKED) {
    sys_delay();
    rc = lock_acquire_record(recno, slot);
  }
  if (rc != RC_OK) return rc;
  std::int32_t n = recno;
  // Reading after the lock is held makes the put below write back current contents with one field
  // changed, rather than undo another station's update.
  rc = rec_op(REC_GROUP_DATA, &n, slot, 'G');
  if (rc == RC_OK) rc = dd_put_field(2, field, value, slot);
  if (rc == RC_OK) rc = rec_op(REC_GROUP_DATA, &n, slot, 'P');
  (void)lock_release_record(recno, slot);
  return rc;
}

int oe_line_extension(double quantity) {
  double price = 0;
  double percent = 0;
  int rc = oe_get_line_field(OE_LINE_PRICE.number, &price);
  if (rc == RC_OK) rc = oe_get_line_field(OE_LINE_DISCOUNT_PCT.number, &percent);
  if (rc != RC_OK) return rc;
  // The amounts are built in a local and published at the end, so a failed read leaves the
  // previous oe_line_amounts intact. The discount is taken from the rounded gross, and net
  // subtracts two rounded figures, so gross minus discount agrees with net to the cent.
  OeLineAmounts a{quantity * price, 0, 0};
  oe_round_money(&a.gross);
  a.discount = a.gross * 0.01 * percent;
  oe_round_money(&a.discount);
  a.net = a.gross - a.discount;
  oe_round_money(&a.net);
  oe_line_amounts = a;
  return RC_OK;
}

int oe_set_line_quantity(double ordered, double* delta) {
  const int slot = oe_slot[OE_FILE_ORDER_LINES];
  double old = 0;
  std::int32_t item = 0;
  int rc = oe_get_line_field(OE_LINE_QTY_ORDERED.number, &old);
  if (rc == RC_OK) rc = oe_get_line_field(OE_LINE_ITEM_REC.number, &item);
  if (rc != RC_OK) return rc;
  // Rounded before the subtraction, so the stored quantity and the difference rest on the same
  // figure.
  oe_round_setting(&ordered, OE_DEC_QUANTITY);
  double diff = ordered - old;
  oe_round_setting(&diff, OE_DEC_QUANTITY);
  *delta = diff;
  rc = oe_put_line_field(OE_LINE_QTY_ORDERED.number, &ordered);
  // Adding the difference preserves what was already shipped or otherwise taken off: ordered 10
  // with 4 back-ordered, raised to 15, gives a difference of 5 and 9 back-ordered.
  if (rc == RC_OK)
    rc = oe_add_to_field(OE_LINE_QTY_BACKORDERED.number, OE_DEC_QUANTITY, diff, slot);
  if (rc == RC_OK && item > 0)
    rc = oe_add_to_field(OE_LINE_QTY_TO_COMMIT.number, OE_DEC_QUANTITY, diff, slot);
  return rc;
}

bool oe_code_is_linked(FieldRef link_field, const char* code) {
  // Blank means an empty string, one space, or two leading spaces. A space followed by another
  // character is not blank and goes to the validity check.
  const bool blank = code[0] == '\0' || (code[0] == ' ' && (code[1] == '\0' || code[1] == ' '));
  if (blank) return link_field.number == OE_CTL_IN_COMPANY.number;
  return ses_company_code_valid(code);
}

bool oe_linked_company(FieldRef link_field, int slot, char code[3]) {
  char text[kScratch] = {};
  // Set before the read, so the caller gets a blank, terminated code even when the field cannot be
  // read.
  code[0] = code[1] = ' ';
  code[2] = '\0';
  if (dd_get_field(link_field.group, link_field.number, text, slot) != RC_OK) return false;
  // Pads to two characters: an empty text gives two spaces, and "7" gives "7" and a space. The
  // first character is tested again for the second position, so bytes after an early NUL are
  // ignored.
  code[0] = text[0] == '\0' ? ' ' : text[0];
  code[1] = text[0] == '\0' || text[1] == '\0' ? ' ' : text[1];
  return oe_code_is_linked(link_field, code);
}
