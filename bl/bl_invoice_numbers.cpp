// Invoice numbers and the day of the next month (bl/bl_invoice_numbers.h).
#include "bl/bl_invoice_numbers.h"

#include <cstring>

#include "bl/bl_records.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"

namespace {

constexpr int kNumberTries = 10000;  // invoice numbers passed over at most
constexpr int kKeyMax = 64;

}  // namespace

bool bl_invoice_number_used(const char* number, std::int32_t self) {
  int key_slot = bl_slot[BL_IDX_INVOICE_NUMBER];
  // Falls back to the open slots when bl_slot has no entry for the index; with neither, the number
  // counts as unused.
  if (key_slot < 0) key_slot = rec_find_slot(BL_MODULE, ses_company, BL_IDX_INVOICE_NUMBER);
  if (key_slot < 0) return false;
  std::uint8_t key[kKeyMax] = {};
  std::memcpy(key, number, BL_INVOICE_NUMBER_LEN);
  const std::int32_t found = idx_search(key, BL_INVOICE_NUMBER_LEN, 0, key_slot);
  // With self 0, any invoice found counts, which is what bl_take_next_invoice_number needs for a
  // number not yet given out.
  return found > 0 && found != self;
}

int bl_take_next_invoice_number(char* number) {
  const int lines = bl_slot[BL_FILE_INVOICE_LINES];
  std::int32_t zero = 0;
  int rc = rec_op(REC_GROUP_CONTROL, &zero, lines, 'G');
  char next[16] = {};
  // Works on the record buffer and writes it once after the loop. If 00000041 is taken, the first
  // pass stores 42, the second hands out 42 and stores 43.
  for (int tries = 0; rc == RC_OK; ++tries) {
    rc = dd_get_field(1, BL_CTL_NEXT_INVOICE_NUMBER.number, next, lines);
    if (rc != RC_OK) break;
    // Copied out before the increment, which changes next in place.
    std::memcpy(number, next, BL_INVOICE_NUMBER_LEN);
    number[BL_INVOICE_NUMBER_LEN] = '\0';
    num_increment_text(next, BL_INVOICE_NUMBER_LEN);
    rc = dd_put_field(1, BL_CTL_NEXT_INVOICE_NUMBER.number, next, lines);
    if (rc != RC_OK || !bl_invoice_number_used(number, 0) || tries >= kNumberTries) break;
  }
  if (rc == RC_OK) rc = rec_op(REC_GROUP_CONTROL, &zero, lines, 'P');
  return rc;
}

std::int32_t bl_day_of_next_month(std::int32_t date, int day) {
  const bool day_first = ses_date_format == 2;
  char text[9] = {};
  std::memcpy(text, date_from_day(date), 8);
  const int m_at = day_first ? 3 : 0;
  int month = (text[m_at] - '0') * 10 + (text[m_at + 1] - '0');
  int year = (text[6] - '0') * 10 + (text[7] - '0');
  // The separator carries the century: '.' for the 2000s, '/' for the 1900s. 12/15/99 rolls over
  // to month 1, year 00 and century 1, so the text becomes 01.01.00.
  const bool twenty = text[2] == '.';
  int century = twenty ? 1 : 0;
  if (++month > 12) {
    month = 1;
    if (++year > 99) {
      year = 0;
      century = 1;
    }
  }
  char first[9];
  const char sep = century != 0 ? '.' : '/';
  if (day_first)
    pf_sprintf(first, "01%c%02d%c%02d", sep, month, sep, year);
  else
    pf_sprintf(first, "%02d%c01%c%02d", month, sep, sep, year);
  const std::int32_t d = date_to_day(first);
  if (d == 0) return 0;
  // Day 1 adds nothing. Day 31 adds 30, which from April 1 gives May 1.
  return d + (day < 1 ? 1 : day) - 1;
}
