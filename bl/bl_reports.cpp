// The billing reports' key-range walk, page fit and C.O.D. share (see
// bl_reports.h). The walk only reads; the page fit prints the heading section
// through the report context of the caller's loaded layout.
#include "bl/bl_reports.h"

#include <cstring>

#include "lib/dd.h"
#include "lib/idx.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rpt.h"
#include "lib/rpt_out.h"
#include "lib/ses.h"

int bl_key_range(int data_slot, int key_slot, const std::function<void(bool last)>& put_bounds,
                 BlKeyRange* range) {
  FileSlot& s = file_slots[data_slot];
  // The fill decides every key part the bounds leave unset: 0xFF sorts it last here, zero sorts it
  // first in the low key below.
  std::memset(s.fields[0].value, 0xFF, static_cast<std::size_t>(s.rec_len));
  put_bounds(true);
  int rc = idx_build_key(range->high, BL_LAST_RECORD, data_slot, key_slot, &range->length);
  if (rc != RC_OK) return rc;
  std::memset(s.fields[0].value, 0, static_cast<std::size_t>(s.rec_len));
  put_bounds(false);
  return idx_build_key(range->low, 0, data_slot, key_slot, &range->length);
}

int bl_walk_key_range(int key_slot, const BlKeyRange& range, const char* file_name,
                      const std::function<int(std::int32_t)>& visit) {
  std::uint8_t key[BL_KEY_ROOM];
  std::memcpy(key, range.low, sizeof key);
  const auto length = static_cast<std::size_t>(range.length);
  for (;;) {
    // The search writes the key it found back into key, which moves the loop forward and gives the
    // comparison below its value.
    const std::int32_t recno = idx_search(key, range.length, 1, key_slot);
    if (recno <= 0) {
      if (recno == -33 || recno == -5 || file_name == nullptr) return RC_OK;
      // A result of 0 is reported as code 5, and a negative one loses its sign, so -7 becomes 7.
      const int code = recno == 0 ? 5 : static_cast<int>(-recno);
      (void)msg_report(0, code, file_name);
      return code;
    }
    // A key equal to the high key is still visited; bytes beyond the key length are ignored.
    if (std::memcmp(key, range.high, length) > 0) return RC_OK;
    const int rc = visit(recno);
    if (rc != 0) return rc;
  }
}

std::int32_t bl_chain_steps(int slot) {
  RecordFileHeader header{};
  return rec_read_header(&header, slot) == RC_OK && header.highest > 0 ? header.highest : 0;
}

void bl_heading_texts(BlHeadingTexts* t) {
  pf_sprintf(t->date, "%s", ses_work_date_text);
  pf_sprintf(t->company, "%s", ses_company);
  pf_sprintf(t->company_name, "%.30s",
             reinterpret_cast<const char*>(ses_company_record + SES_CO_NAME));
}

int bl_section_lines(int section) {
  int usable = 0, current = 0, lines = 0, repeats = 0;
  return rpt_page_status(section, &usable, &current, &lines, &repeats) == RC_OK ? lines : 0;
}

bool bl_page_fit(BlPage* page, int section, int extra_lines) {
  int usable = 0, current = 0, lines = 0, repeats = 0;
  (void)rpt_page_status(section, &usable, &current, &lines, &repeats);
  // With 60 usable lines, current at 55 and a 3-line section, 2 extra lines still fit (60), while
  // 3 start a new page.
  if (page->started && current + lines + extra_lines <= usable) return false;
  if (page->started) (void)rpt_end_page();
  // Counted before the heading prints, since the heading shows this number.
  ++page->page;
  page->started = true;
  (void)rpt_print_section(page->heading, 0, 'N');
  return true;
}

BlCodShare bl_cod_share(double total, double payment, int boxes, bool cod) {
  BlCodShare c;
  if (!cod || boxes <= 0 || payment == 0) return c;
  const double rest = total - payment;
  if (total > 0 && rest > 0) c.balance = rest;
  // A total of -100 with a payment of 40 leaves -60 to share.
  const double owed = total + payment;
  if (total < 0 && owed < 0) c.balance = owed;
  c.share = c.balance / boxes;
  (void)num_round(&c.share, 2, 'N');
  // 100.00 over 3 boxes gives 33.33 each and 0.01 left; 200.00 gives 66.67 and -0.01, so the
  // remainder can be negative. Rounding removes binary residue.
  c.remainder = c.balance - c.share * boxes;
  (void)num_round(&c.remainder, 2, 'N');
  // Set even for a zero balance, so a fully paid invoice shares 0.00 instead of BL_NO_SHARE.
  c.has_share = true;
  return c;
}
