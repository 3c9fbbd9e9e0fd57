// The customer-information records' default captions and the value routines
// of screen and report variables (see ci_records.h).
#include "ci/ci_records.h"

#include <cstring>

#include "lib/form.h"
#include "lib/msg.h"
#include "lib/num.h"

// Supplies the fallback captions and moves doubles between callers and the variables bound to
// screen or report elements. The caption table is indexed directly by position, so entry 0 is only
// a filler, and the programs copy an entry into a caption record that they find free. Both value
// routines go through one lookup that turns kind, group and number into the address of the bound
// value; they copy eight bytes only after it returns 0, so a failed lookup leaves both sides
// untouched.
const char* const CI_DEFAULT_CAPTIONS[CI_POSITIONS + 1] = {"",
                                                           "Record Number",
                                                           "Customer Name",
                                                           "Street Address",
                                                           "Other Address",
                                                           "City Address",
                                                           "State",
                                                           "Zip Code",
                                                           "Key Contact",
                                                           "Telephone Number",
                                                           "Category Code 1",
                                                           "Category Code 2",
                                                           "Category Code 3",
                                                           "Category Code 4",
                                                           "Dollar Amount",
                                                           "Comment 1",
                                                           "Comment 2",
                                                           "Comment 3",
                                                           "Reference Date"};

namespace {

constexpr int kNoGroup = FORM_RC_NO_GROUP;   // 42
constexpr int kNoVariable = FORM_RC_NO_VAR;  // 46
constexpr int kDecimals = 4;

// The first element of the group: screens its first field, reports its
// first element of any kind.
FormElement* group_start(char kind, int group) {
  if (kind == 'S') return form_find_entry(group, FK_FIELD);
  FormElement* e = form_context('R')->table;
  // With no report table the caller sees the same null as for an absent group, and so answers 42.
  if (e == nullptr) return nullptr;
  for (; !e->is_end(); ++e)
    if (e->group() == group) return e;
  return nullptr;
}

// The value cell of the variable: 0 with *cell, 1 (a layout kept in its file
// without that variable), or 42 / 46 reported in `section`.
int find_cell(char kind, int group, int number, int section, void** cell) {
  const FormatContext* ctx = form_context(kind);
  // A slot below 0, or no lookup routine installed, falls through to the scan of the element
  // table.
  if (kind == 'R' && ctx->format_slot >= 0 && form_layout_var_lookup != nullptr) {
    void** slot = nullptr;
    if (form_layout_var_lookup(group, number, &slot) != 0 || slot == nullptr || *slot == nullptr)
      return 1;
    *cell = *slot;
    return 0;
  }
  FormElement* e = group_start(kind, group);
  if (e == nullptr) return msg_report(section, kNoGroup, "");
  // The scan stops at the first element of another group, so a group's elements must stand
  // together in the table.
  for (; !e->is_end() && e->group() == group; ++e) {
    if (e->ch(FE_VARDATA) != 'V' || e->number() != number) continue;
    if (kind == 'R' && e->kind() != FK_FIELD) continue;
    if (kind == 'S' && !e->is_field()) continue;
    // A match with nothing bound ends the search with 46; later elements of the same number are
    // not tried.
    if (e->value == nullptr) break;
    *cell = e->value;
    return 0;
  }
  return msg_report(section, kNoVariable, "");
}

}  // namespace

int ci_var_get_double(char kind, int group, int number, double* out) {
  void* cell = nullptr;
  const int rc = find_cell(kind, group, number, CI_SECTION_VAR_GET, &cell);
  if (rc != 0) return rc;
  // The cell is untyped, so the variable bound there must be a double.
  std::memcpy(out, cell, sizeof(double));
  return 0;
}

// Rounding works on the by-value parameter before the lookup, so 2.00005 is stored as 2.0001 and
// -3.14159 as -3.1416, while the caller's own number keeps its digits.
int ci_var_put_double(char kind, int group, int number, double value) {
  (void)num_round(&value, kDecimals, 'N');
  void* cell = nullptr;
  const int rc = find_cell(kind, group, number, CI_SECTION_VAR_PUT, &cell);
  if (rc != 0) return rc;
  std::memcpy(cell, &value, sizeof(double));
  return 0;
}
