// Form entry and validation (see form_entry.h).
#include "lib/form_entry.h"

#include <cmath>
#include <cstring>

#include "lib/buf.h"
#include "lib/date.h"
#include "lib/dd.h"
#include "lib/edit.h"
#include "lib/form.h"
#include "lib/hlp.h"
#include "lib/idx.h"
#include "lib/kbd.h"
#include "lib/look.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/ses.h"

// Runs keyboard entry over the enterable fields of one screen group, starting from the field that
// form_entry_position points at. For each field the stored value is formatted to text, edited,
// checked by type and then against its validation element, converted, stored in the data record or
// the bound variable, and shown again. The position is shared state: the Entry class moves it, and
// the checking functions take their field from it and not from an argument. form_enter therefore
// sets it before anything else runs, and code that calls form_validate_input or
// form_advance_fields directly needs it set as well.
FormElement* form_entry_position = nullptr;

namespace {

constexpr int kText = SES_SCRATCH_SIZE;

// A field of width 0 has nothing to edit and is passed as display only.
bool is_enterable(const FormElement& e) {
  const char c = e.ch(FE_CLASS);
  return e.is_field() && e.width() > 0 && (c == 'I' || c == 'M' || c == 'V');
}

// The end element is all 0xFF, so its group byte reads 255; without the is_end test it would pass
// for a member of group 255.
bool in_group(const FormElement* e, int group) { return !e->is_end() && e->group() == group; }

// The four module bytes carry no NUL in the element, so out needs room for five.
void module_at(const FormElement& e, int off, char* out) {
  std::memcpy(out, e.b + off, 4);
  out[4] = 0;
}

int input_attr(const FormElement& e) {
  switch (e.ch(FE_CASE)) {
    case 'H':
      return 0x41;
    case 'L':
      return 0x40;
    case 'l':
      return 0;
    default:
      return 1;
  }
}

// The field's stored value as entry shows it: formatted, leading blanks off
// (but for left-justified texts), trailing blanks off.
void stored_text(FormElement* e, char* out) {
  // Emptied first, so a field that can't be formatted is edited as an empty text. Row -1 makes
  // form_show_field only fill ses_scratch_text, and the next call that uses that buffer overwrites
  // it; hence the copy.
  out[0] = 0;
  if (form_show_field(e, -1, 0) != 0) return;
  const char* s = ses_scratch_text;
  // Leading blanks belong to the value of a text that isn't right-justified and are kept. For
  // other fields they are only padding: "   12.50" becomes "12.50".
  if (!(e->type() == 'T' && e->ch(FE_JUSTIFY) != 'R'))
    while (*s == ' ') ++s;
  pf_snprintf(out, kText, "%s", s);
  int n = static_cast<int>(std::strlen(out));
  while (n > 0 && out[n - 1] == ' ') out[--n] = 0;
}

bool parse_double(const char* text, double* v) { return num_parse_double(text, v) == 0; }

// Whole and within [low, high].
bool whole_within(const char* text, const char* low, const char* high) {
  double v = 0;
  if (!parse_double(text, &v) || v != std::floor(v)) return false;
  return form_check_range(low, text, high) == 0;
}

// Pads with blanks to the field's width: at width 6, "AB" becomes "AB" and four blanks for 'L', or
// four blanks and "AB" for 'R'. Other codes, and texts that already fill the width, stay as typed.
void justify(const FormElement& e, char* text) {
  const int width = e.width();
  const int len = static_cast<int>(std::strlen(text));
  if (len >= width) return;
  char out[kText];
  if (e.ch(FE_JUSTIFY) == 'L') {
    pf_sprintf(out, "%s%*r", text, width - len, ' ');
  } else if (e.ch(FE_JUSTIFY) == 'R') {
    pf_sprintf(out, "%*r%s", width - len, ' ', text);
  } else {
    return;
  }
  std::memcpy(text, out, std::strlen(out) + 1);
}

// Whether a typed number is all number: blanks, a sign ('+' or '-' in front,
// or '-' behind), digits with at most one point, blanks. The parser reads a
// number from the front as far as it goes, so without this "12a" or "1.2.3"
// would be stored as 12 or 1.2 instead of being refused.
bool number_syntax(const char* text) {
  // Digits are not required, so an empty or blank text passes here and is left to the parser.
  const char* p = text;
  while (*p == ' ') ++p;
  if (*p == '+' || *p == '-') ++p;
  bool point = false;
  for (; (*p >= '0' && *p <= '9') || *p == '.'; ++p) {
    if (*p == '.' && point) return false;
    if (*p == '.') point = true;
  }
  // A sign behind counts only when the text doesn't start with one: "12-" passes, while "-12-"
  // stops at the last '-' and is refused.
  if (*p == '-' && !(*text == '-' || *text == '+')) ++p;
  while (*p == ' ') ++p;
  return *p == 0;
}

// Step 1 of validation: -1 when the text does not pass its type's check.
int check_type(const FormElement& e, char* text) {
  // Some types rewrite the text in place (dates, justified texts), so the caller must go on with
  // the changed text and not with what was typed.
  switch (e.type()) {
    case 'D':
      if (!number_syntax(text)) return -1;
      return form_check_number_text(text) == 0 ? 0 : -1;
    case 'F':
      if (!number_syntax(text)) return -1;
      // The limits are fixed for this type, whatever the field's width; only type 'D' derives its
      // limits from width and decimals.
      return form_check_range("-214748.36", text, "214748.36") == 0 ? 0 : -1;
    case 'I':
      return number_syntax(text) && whole_within(text, "-32768", "32767") ? 0 : -1;
    case 'L':
      // A long field's number is whole too: "1.5" is not stored as 1.
      return number_syntax(text) && whole_within(text, "-2147483648", "2147483647") ? 0 : -1;
    case 'Y':
      return number_syntax(text) && whole_within(text, "0", "255") ? 0 : -1;
    case 'J':
      // date_check works on ses_scratch_text, so the text goes there and back. Its result is
      // dropped: a bad date is refused later, in form_check_entry, and only if the field asks for
      // validation.
      pf_sprintf(ses_scratch_text, "%s", text);
      (void)date_check();
      pf_snprintf(text, kText, "%s", ses_scratch_text);
      return 0;
    case 'T':
      justify(e, text);
      return 0;
    default:
      return 0;
  }
}

// A converted value, as its type is stored.
struct Converted {
  // Only the member that suits the field's type is filled; texts leave them all zero. A 'J' field
  // fills both l and d, because a data record takes the day number from l and a program variable
  // takes it from d.
  double d = 0;
  std::int32_t l = 0;
  std::int16_t i = 0;
  std::uint8_t y = 0;
};

int convert(const FormElement& e, const char* text, Converted* v) {
  switch (e.type()) {
    case 'D':
    case 'F':
      // The top bit of the decimals byte is the sign-column flag and has to be masked off before
      // rounding: 0x82 means 2 decimals.
      if (!parse_double(text, &v->d)) return -1;
      (void)num_round(&v->d, e.b[FE_DECIMALS] & 0x7F, e.b[FE_ROUNDING]);
      return 0;
    case 'I':
      return num_parse_int(text, &v->i) == 0 ? 0 : -1;
    case 'L':
      return num_parse_long(text, &v->l) == 0 ? 0 : -1;
    case 'J':
      v->l = date_to_day(text);
      v->d = v->l;
      return 0;
    // Parsed as a long and then narrowed. check_type has already held the value to 0-255, so the
    // cast loses nothing when called through form_validate_input.
    case 'Y': {
      std::int32_t n = 0;
      if (num_parse_long(text, &n) != 0) return -1;
      v->y = static_cast<std::uint8_t>(n);
      return 0;
    }
    default:
      return 0;
  }
}

int store_data(const FormElement& e, const char* text, const Converted& v) {
  char module[5];
  module_at(e, FE_MODULE, module);
  const int slot = rec_find_slot(module, "00", e.b[FE_FILE]);
  if (slot < 0) return RC_BAD_HANDLE;
  // Texts, and types without a case below, are stored straight from the text.
  const void* src = text;
  switch (e.type()) {
    case 'D':
    case 'F':
      src = &v.d;
      break;
    case 'I':
      src = &v.i;
      break;
    case 'L':
    case 'J':
      src = &v.l;
      break;
    case 'Y':
      src = &v.y;
      break;
    default:
      break;
  }
  return dd_put_field(e.b[FE_RECGROUP], e.number(), src, slot);
}

int store_variable(const FormElement& e, const char* text, const Converted& v) {
  void* p = nullptr;
  const int rc = form_variable_ptr('S', e.group(), e.number(), &p);
  if (rc != 0) return rc;
  // With no variable bound the value is dropped and the store still counts as done.
  if (p == nullptr) return 0;
  switch (e.type()) {
    case 'I':
      std::memcpy(p, &v.i, 2);
      break;
    case 'L':
      std::memcpy(p, &v.l, 4);
      break;
    case 'Y':
      std::memcpy(p, &v.y, 1);
      break;
    case 'D':
    case 'F':
    case 'J':
      std::memcpy(p, &v.d, 8);
      break;
    case 'T':
    // At width 5, "ABCDEFG" stores "ABCDE" and a NUL, six bytes in all; this is why an entered
    // text variable needs width + 1 bytes.
    case 'C': {
      // The cell is as wide as its field: never more than the width.
      int n = 0;
      while (n < e.width() && text[n] != 0) ++n;
      std::memcpy(p, text, static_cast<std::size_t>(n));
      static_cast<char*>(p)[n] = 0;
      break;
    }
    default:
      break;
  }
  return 0;
}

// The validation element of the group at the field's row and column.
const FormElement* validation_of(const FormElement& f) {
  // Relies on the table's sort order: a group's validation elements follow one another, so the
  // search ends at the first element of another kind or group.
  for (const FormElement* e = form_find_entry(f.group(), FK_VALID);
       e && in_group(e, f.group()) && e->kind() == FK_VALID; ++e)
    if (e->row() == f.row() && e->col() == f.col()) return e;
  return nullptr;
}

// A text of the element from off, ended by NUL, within `max` bytes.
void element_text(const FormElement& e, int off, int max, char* out) {
  // out needs max + 1 bytes. The scan also stops at the element's end, so a text that fills its
  // space without a NUL is still ended properly.
  int n = 0;
  while (n < max && off + n < FORM_ELEMENT_SIZE && e.b[off + n] != 0) {
    out[n] = static_cast<char>(e.b[off + n]);
    ++n;
  }
  out[n] = 0;
}

// Compares bytes as unsigned values, both limits included. A longer text sorts after its own
// beginning, so with the high limit "B" the text "B" passes and "BA" is refused.
int check_text_range(const char* low, const char* text, const char* high) {
  const int n = static_cast<int>(std::strlen(text)) + 1;  // its terminator too
  const auto cmp = [n](const char* a, const char* b) {
    for (int i = 0; i < n; ++i) {
      const auto ca = static_cast<unsigned char>(a[i]);
      const auto cb = static_cast<unsigned char>(b[i]);
      if (ca != cb) return ca < cb ? -1 : 1;
      if (ca == 0) return 0;
    }
    return 0;
  };
  return (cmp(low, text) <= 0 && cmp(text, high) <= 0) ? 0 : -1;
}

// The field before the position that is enterable, passing display-only
// elements; null when the walk passes the group's first field.
FormElement* previous_enterable(FormElement* pos, FormElement* first) {
  while (pos > first) {
    --pos;
    if (is_enterable(*pos)) return pos;
  }
  return nullptr;
}

void refuse() { msg_report(FORM_SECTION_ENTRY, RC_INVALID, nullptr); }

// One run of form_enter over the group (the steps of form_entry.h).
class Entry {
 public:
  Entry(int group, bool cut, FormElement* first, int row_off, int col_off, int* status)
      : group_(group), cut_(cut), first_(first), roff_(row_off), coff_(col_off), status_(status) {}
  int run();

 private:
  // Edit keeps entry going on whatever field the position now names, the same one or another;
  // Return ends form_enter with the value left in *rc.
  enum class Next { Edit, Return };
  int edit_current();
  Next back(const char* text, const char* saved, int* rc);
  Next jump(const char* text, int* rc);
  Next blank_down(int* rc);
  Next value(char* text, int* rc);
  Next move_on(bool to_end, int* rc);
  void show_current();
  // A reference to the global, so a move made here is seen by the checking functions, and a move
  // made by form_advance_fields is seen here.
  FormElement*& pos() { return form_entry_position; }

  int group_;
  bool cut_;
  FormElement* first_;
  int roff_, coff_;
  int* status_;
};

// Shows the stored value, not the typed text, so it also wipes typing that was not stored. A
// failure is reported and entry goes on.
void Entry::show_current() {
  const int rc = form_show_field(pos(), pos()->row() + roff_, pos()->col() + coff_);
  if (rc != 0) msg_report(FORM_SECTION_ENTRY, rc, nullptr);
}

// Display-only elements are stepped over before each edit. Running out of the group returns 0 and
// leaves *status alone.
int Entry::run() {
  for (;;) {
    while (in_group(pos(), group_) && !is_enterable(*pos())) ++pos();
    if (!in_group(pos(), group_)) return 0;
    const int rc = edit_current();
    if (rc != -1000) return rc;
  }
}

// Edits the current field until it is left; -1000 when another field is
// current and entry goes on, else the value form_enter returns.
int Entry::edit_current() {
  FormElement* e = pos();
  char text[kText];
  char saved[kText];
  bool again = false;  // a chosen look-up value is edited at once
  for (;;) {
    // Each pass starts again from the stored value, so after a refusal or the help screen the
    // typed text is gone. Only a value just chosen from a look-up is kept for editing; saved then
    // still holds the stored text, so the choice counts as a change in back().
    if (!again) {
      stored_text(e, text);
      std::memcpy(saved, text, sizeof saved);
    }
    int row = e->row() + roff_;
    int col = e->col() + coff_;
    if (cut_ && !again) row = -row;
    // Only the result matters here, and the text put in probe is not used. A zero result is passed
    // to the editor as 80 added to the column.
    char probe[kText];
    if (look_select(e, probe, 0) == 0) col += 80;
    again = false;
    int rc = edit_field(row, col, input_attr(*e), e->width(), text);
    if (rc == RC_HELP) {
      (void)hlp_show(ses_program_number, group_, e->ch(FE_VARDATA), e->number());
      continue;
    }
    if (rc == KEY_F6) {
      if (look_select(e, text, 1) != 0) continue;
      again = true;
      continue;
    }
    Next next = Next::Edit;
    int out = 0;
    if (rc == RC_BACK) {
      next = back(text, saved, &out);
    } else if (rc == -RC_BACK && buf_is_blank(text) != 0) {
      next = blank_down(&out);
    } else if (rc == 0 || rc == -RC_BACK) {
      // A leading ';' or '@' always means a jump, so no value starting with either can be entered
      // in a field.
      next = (text[0] == ';' || text[0] == '@') ? jump(text, &out) : value(text, &out);
    } else {
      // The editor refuses a field wider than it edits (62): a format fault.
      msg_report(FORM_SECTION_ENTRY, rc, nullptr);
      return rc;
    }
    if (next == Next::Return) return out;
    // The handlers move only the shared position, so comparing it with e tells whether this field
    // was left. If not, the loop edits it again.
    if (pos() != e) return -1000;
  }
}

Entry::Next Entry::back(const char* text, const char* saved, int* rc) {
  // An unchanged text is not validated, so the user can step back out of a field whose stored
  // value would not pass. A changed one is validated on a copy, since validation may rewrite its
  // text.
  if (std::strcmp(text, saved) != 0) {
    char typed[kText];
    pf_sprintf(typed, "%s", text);
    const int v = form_validate_input(group_, typed);
    if (v == -1) {
      refuse();
      return Next::Edit;
    }
    if (v != 0) {
      msg_report(FORM_SECTION_ENTRY, v, nullptr);
      *rc = v;
      return Next::Return;
    }
  }
  show_current();
  // Stepping back from the first enterable field ends entry with status -2. form_enter takes the
  // same -2 as a request to start at a group's last field, so a caller can pass it on to the group
  // before.
  FormElement* prev = pos() == first_ ? nullptr : previous_enterable(pos(), first_);
  if (prev == nullptr) {
    *status_ = -2;
    *rc = RC_BACK;
    return Next::Return;
  }
  pos() = prev;
  return Next::Edit;
}

Entry::Next Entry::jump(const char* text, int* rc) {
  show_current();
  if (pos()->ch(FE_CLASS) == 'M') {
    refuse();
    return Next::Edit;
  }
  std::int32_t n = 0;
  // ";3" moves three enterable fields on. A bare ";", a zero or something that isn't a number goes
  // to the end of the group.
  if (text[1] != 0 && num_parse_long(text + 1, &n) != 0) n = 0;
  if (n == 0) return move_on(true, rc);
  *status_ = static_cast<int>(n);
  if (form_advance_fields(group_, status_) == -1) {
    *rc = 0;
    return Next::Return;
  }
  return Next::Edit;
}

Entry::Next Entry::blank_down(int* rc) {
  show_current();
  if (pos()->ch(FE_CLASS) == 'M') {
    refuse();
    return Next::Edit;
  }
  // The blank text is not stored. The stored value stays, but must pass its validation before the
  // field may be left.
  char stored[kText];
  stored_text(pos(), stored);
  if (form_check_entry(group_, stored) != 0) {
    *status_ = 0;
    refuse();
    return Next::Edit;
  }
  return move_on(false, rc);
}

Entry::Next Entry::value(char* text, int* rc) {
  // On 0 the value is already stored, so the display that follows shows it as formatted from
  // storage. -1 lets the user try again, while any other code, such as a failed store, ends entry.
  const int v = form_validate_input(group_, text);
  if (v == -1) {
    refuse();
    return Next::Edit;
  }
  if (v != 0) {
    msg_report(FORM_SECTION_ENTRY, v, nullptr);
    *rc = v;
    return Next::Return;
  }
  show_current();
  return move_on(false, rc);
}

Entry::Next Entry::move_on(bool to_end, int* rc) {
  *status_ = 1;
  // The current field is checked here first because form_advance_fields only returns -2 on a
  // failure and shows no message.
  if (to_end) {
    char stored[kText];
    stored_text(pos(), stored);
    if (form_check_entry(group_, stored) != 0) {
      *status_ = 0;
      refuse();
      return Next::Edit;
    }
    *status_ = -1;
  }
  // Both 0 and -2 go on editing: 0 at the field reached, -2 at a passed field whose stored value
  // failed its check.
  if (form_advance_fields(group_, status_) == -1) {
    *rc = 0;
    return Next::Return;
  }
  return Next::Edit;
}

}  // namespace

int form_enter(int group, int repeat, int* status) {
  // A negative group number selects the mode that hands the editor a negated row; the group itself
  // is the absolute value.
  const bool cut = group < 0;
  if (cut) group = -group;
  FormElement* first = nullptr;
  int roff = 0;
  int coff = 0;
  if (form_find_group(group, repeat, &first, &roff, &coff) != 0) return 0;
  form_entry_position = first;
  if (*status == -2) {
    form_back_to_last_field(group);
    *status = 0;
  } else if (*status > 0) {
    // If the count runs past this group, nothing is edited and *status keeps the rest for the
    // caller. A field that stops the walk early is edited instead.
    if (form_advance_fields(group, status) == -1) return 0;
  }
  Entry entry(group, cut, first, roff, coff, status);
  return entry.run();
}

// Moves the position *count enterable fields on, or to the end of the fields when *count is not
// positive. Returns 0 on a field, -1 past the last one and -2 at a field whose stored value fails
// its check.
int form_advance_fields(int group, int* count) {
  FormElement*& pos = form_entry_position;
  for (;;) {
    char stored[kText];
    // Checked before the move, because form_check_entry looks at the field under the position.
    if (pos->is_field()) {
      stored_text(pos, stored);
      if (form_check_entry(group, stored) != 0) {
        *count = 0;
        return -2;
      }
    }
    pos = form_next(pos);
    if (!in_group(pos, group)) {
      // Leaving the group uses up one step. From the third of five enterable fields, a count of 5
      // passes two fields and the end and leaves 2, which takes form_enter from the next group's
      // first field to its third: five fields on.
      if (*count > 0) --*count;
      return -1;
    }
    const bool field = pos->is_field();
    // A class 'M' field can't be jumped over: it stops the walk and cancels what is left of the
    // count.
    if (field && pos->ch(FE_CLASS) == 'M') {
      *count = 0;
      return 0;
    }
    if (field && !is_enterable(*pos)) continue;
    if (*count > 0) {
      const int was = *count;
      --*count;
      if (was == 1) return field ? 0 : -1;
      if (!field) return -1;
    } else if (!field) {
      *count = -1;
      return -1;
    }
  }
}

void form_back_to_last_field(int group) {
  FormElement*& pos = form_entry_position;
  FormElement* start = pos;
  while (in_group(form_next(pos), group) && form_next(pos)->is_field()) pos = form_next(pos);
  for (FormElement* e = pos; e >= start; --e)
    if (is_enterable(*e)) {
      pos = e;
      return;
    }
  pos = start;
}

int form_field_is_display_only() {
  return form_entry_position != nullptr && is_enterable(*form_entry_position) ? 0 : 1;
}

int form_validate_input(int group, char* text) {
  FormElement* e = form_entry_position;
  // The order matters: the type check may reformat the text, the validation may replace it with a
  // key from the file, and only then is it converted and stored. Nothing is stored unless every
  // check has passed.
  if (check_type(*e, text) != 0) return -1;
  if (e->ch(FE_VALIDATE) == 'Y') {
    const int rc = form_check_entry(group, text);
    if (rc != 0) return rc;
  }
  Converted v;
  if (convert(*e, text, &v) != 0) return -1;
  if (e->ch(FE_VARDATA) == 'D') return store_data(*e, text, v);
  return store_variable(*e, text, v);
}

int form_check_entry(int group, char* text) {
  (void)group;
  const FormElement* f = form_entry_position;
  if (f == nullptr || f->ch(FE_VALIDATE) != 'Y' || !is_enterable(*f)) return 0;
  if (f->type() == 'J') return std::strcmp(text, DATE_INVALID_TEXT) == 0 ? -1 : 0;
  const FormElement* v = validation_of(*f);
  if (v == nullptr) return 0;
  switch (v->ch(FE_VKIND)) {
    case '1':
    case 'V':
    case 'D':
    case '2':
      return form_check_lookup_file(v, text);
    case '3':
    case 'S':
      return form_check_value_list(v, text);
    default:
      break;
  }
  // The low text takes bytes 8-19 and the high text bytes 20-33, so neither runs into the next
  // part of the element; with their NULs they need 13 and 15 bytes.
  char low[16];
  char high[16];
  element_text(*v, FE_VLOW, 12, low);
  element_text(*v, FE_VHIGH, 14, high);
  if (f->type() == 'T' || f->type() == 'C') return check_text_range(low, text, high);
  return form_check_range(low, text, high) == 0 ? 0 : -1;
}

int form_check_value_list(const FormElement* valid, const char* text) {
  // For a count of 2 and "Y|N|", the passes compare "Y" and then "N". The comparison is exact, so
  // case and blanks count.
  const int count = valid->b[FE_VLIST_COUNT];
  int at = FE_VLIST;
  for (int i = 0; i < count && at < FORM_ELEMENT_SIZE; ++i) {
    char item[FORM_ELEMENT_SIZE];
    int n = 0;
    while (at < FORM_ELEMENT_SIZE && valid->b[at] != '|')
      item[n++] = static_cast<char>(valid->b[at++]);
    item[n] = 0;
    ++at;  // the '|'
    if (std::strcmp(item, text) == 0) return 0;
  }
  return -1;
}

int form_check_lookup_file(const FormElement* valid, char* text) {
  char module[5];
  module_at(*valid, FE_VMODULE, module);
  const int slot = rec_find_slot(module, "00", valid->b[FE_VFILE]);
  // With the look-up file not open there is nothing to check against, and the value passes.
  if (slot < 0) return 0;
  const char kind = valid->ch(FE_VKIND);
  // These two kinds hold a record number, which must be that of a record in use. Zero passes for
  // 'D' and is refused for '2'.
  if (kind == 'D' || kind == '2') {
    std::int32_t recno = 0;
    if (num_parse_long(text, &recno) != 0 || recno < 0) return -1;
    if (recno == 0) return kind == 'D' ? 0 : -1;
    return rec_is_free(recno, slot) == RC_IN_USE ? 0 : -1;
  }
  if (buf_is_blank(text) != 0) return -1;
  // Zeroed because, after a hit, the field's full width is copied back from key, which may be more
  // than was typed. The caller's text therefore needs width + 1 bytes.
  std::uint8_t key[1024] = {};
  const int len = static_cast<int>(std::strlen(text));
  std::memcpy(key, text, static_cast<std::size_t>(len));
  if (idx_search(key, len, 0, slot) <= 0) return -1;
  const int width = form_entry_position ? form_entry_position->width() : len;
  std::memcpy(text, key, static_cast<std::size_t>(width));
  text[width] = 0;
  return 0;
}

int form_check_range(const char* low, const char* value, const char* high) {
  double lo = 0;
  double v = 0;
  double hi = 0;
  // A text that doesn't parse gives the same 1 as a value out of range. Both limits are included.
  if (!parse_double(low, &lo) || !parse_double(value, &v) || !parse_double(high, &hi)) return 1;
  return (lo > v || v > hi) ? 1 : 0;
}

// Builds the largest number the field can show and uses it as both limits. Width 8 with 2 decimals
// and a sign column leaves 8 - 1 - 1 = 6 digits, 4 before the point, so the pattern is "-9999.99";
// pattern + 1 skips the '-' to give the high limit.
int form_check_number_text(const char* text) {
  const FormElement* e = form_entry_position;
  const int flags = e->b[FE_DECIMALS];
  const int d = flags & 0x7F;
  int n = e->width();
  if ((flags & NUM_NO_SIGN) == 0) --n;
  if (d > 0) --n;
  int nines = n - d;
  if (nines > 9) nines = 9;
  if (nines < 0) nines = 0;
  char pattern[40];
  int at = 0;
  pattern[at++] = '-';
  for (int i = 0; i < nines; ++i) pattern[at++] = '9';
  if (d > 0) {
    pattern[at++] = '.';
    for (int i = 0; i < d && at < 38; ++i) pattern[at++] = '9';
  }
  pattern[at] = 0;
  return form_check_range(pattern, text, pattern + 1);
}
