// Shared billing routines (bl/bl_routines.h).
#include "bl/bl_routines.h"

#include <algorithm>
#include <cstring>

#include "lib/date.h"
#include "lib/form.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"

namespace {

constexpr int kLowRoom = 12;   // bytes 8-19 of a range element
constexpr int kHighRoom = 14;  // bytes 20-33

bool is_range_kind(char kind) { return kind == 'F' || kind == '4'; }

// The range element of the group's field `field`, or null.
FormElement* range_entry(int group, int field) {
  FormElement* f = form_find_entry(group, FK_FIELD);
  for (; f != nullptr && !f->is_end() && f->group() == group; ++f)
    if (f->kind() == FK_FIELD && f->number() == field) break;
  // The loop above also ends by running out of the group, so these tests tell a found field from a
  // missing one.
  if (f == nullptr || f->is_end() || f->group() != group) return nullptr;
  // Validation elements are matched by position: the entry belongs to the field when row and
  // column agree. The scan stops at the first element of another kind, and a check whose kind is
  // neither 'F' nor '4' is passed over.
  for (FormElement* v = form_find_entry(group, FK_VALID);
       v != nullptr && !v->is_end() && v->group() == group && v->kind() == FK_VALID; ++v)
    if (v->row() == f->row() && v->col() == f->col() && is_range_kind(v->ch(FE_VKIND))) return v;
  return nullptr;
}

// Copies at most room - 1 characters of text into the element at off and
// clears the rest of its room.
void put_range_text(FormElement* e, int off, int room, const char* text) {
  // Clearing the room first removes the tail of a longer old text, and copying at most one
  // character less than the room keeps a NUL at its end: a low text of 15 characters is cut to 11.
  std::memset(e->b + off, 0, static_cast<std::size_t>(room));
  const std::size_t n = std::min(std::strlen(text), static_cast<std::size_t>(room - 1));
  std::memcpy(e->b + off, text, n);
}

}  // namespace

int bl_show_page(int group) { return form_show_group(group, 0); }

void bl_time_12h(char* text) {
  char now[6] = {};
  date_now_text(nullptr, now);
  int hour = (now[0] - '0') * 10 + (now[1] - '0');
  // The half of the day is taken before the hour is changed: 0 gives 12 AM, 12 stays 12 PM and 19
  // becomes 7 PM.
  const char* half = hour < 12 ? " AM" : " PM";
  if (hour == 0) hour = 12;
  if (hour > 12) hour -= 12;
  char hh[4] = {};
  num_format_int(static_cast<std::int16_t>(hour), hh, 2, NUM_NO_SIGN);
  if (hh[0] == ' ') hh[0] = '0';  // the engine's precision cuts, it never pads with zeros
  pf_snprintf(text, BL_TIME_12H_SIZE, "%s%s", hh, now + 2);
  std::strncat(text, half, BL_TIME_12H_SIZE - 1 - std::strlen(text));
}

int bl_name_first_last(char* text, int width) {
  if (width < BL_NAME_WIDTH_MIN || width > BL_NAME_WIDTH_MAX) return 0;
  int n = 0;
  while (n < width && text[n] != '\0') ++n;
  int end = n;  // one past the last non-blank character
  while (end > 0 && text[end - 1] == ' ') --end;
  int comma = 0;
  while (comma < end && text[comma] != ',') ++comma;
  if (comma >= end || comma == 0 || text[comma - 1] == ' ') return 0;
  char out[BL_NAME_WIDTH_MAX + 1];
  int k = 0;
  // For "DOE,JOHN" in width 10, end is 8 and comma 3: four characters, a blank and three more make
  // 8, then two blanks follow. The rearranged text is exactly as long as end, so out has room for
  // it.
  for (int i = comma + 1; i < end; ++i) out[k++] = text[i];
  out[k++] = ' ';
  for (int i = 0; i < comma; ++i) out[k++] = text[i];
  while (k < width) out[k++] = ' ';
  std::memcpy(text, out, static_cast<std::size_t>(width));
  text[width] = '\0';
  return 0;
}

int bl_set_field_range(int group, int field, const char* low, const char* high) {
  FormElement* v = range_entry(group, field);
  if (v == nullptr) {
    msg_report(BL_SECTION_FIELD_RANGE, FORM_RC_NO_GROUP, nullptr);
    return FORM_RC_NO_GROUP;
  }
  put_range_text(v, FE_VLOW, kLowRoom, low);
  put_range_text(v, FE_VHIGH, kHighRoom, high);
  return RC_OK;
}

int bl_free_record_count(std::int32_t* count, int slot) {
  RecordFileHeader h{};
  const int rc = rec_read_header(&h, slot);
  if (rc != RC_OK) return rc;
  *count = h.capacity - h.in_use;
  return RC_OK;
}
