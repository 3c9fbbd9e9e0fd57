// The look-up of Prepare Orders (oe/oe_prepare.h): a customer, an item or an
// order found by one of its kind's key indexes.
//
//   KIND      ALTERNATIVES (index file, screen group)
//   customer  receivables 2 number (3), 3 name (4), 4 ZIP code (13)
//   item      inventory 3 number (17), 4 second code (18)
//   order     order file 3 number (2), 6 customer (3), 7 name (4),
//             10 salesperson (5), 5 customer P.O. (6)
//
// The jump to the end of the form (";0", status -1) switches to the kind's
// next alternative, cycling (items only with inventory linked). A typed key
// is searched exactly over its typed length (the salesperson as a 2-byte
// big-endian number, an order number over its eight characters); an empty
// entry browses: the key after the last one this alternative found. A record
// chosen in the F6 list is taken as found. Key lengths come from each index's
// header. Each alternative keeps its browsing key until oe_lookup_reset.
#include <cstdint>
#include <cstring>

#include "lib/dd.h"
#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/look.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "lib/ses.h"
#include "oe/oe_access.h"
#include "oe/oe_form.h"
#include "oe/oe_prepare.h"

namespace {

constexpr int kKeyMax = 64;
constexpr int kAlternativesMax = 5;
constexpr int kText = 64;

enum class Module { Receivables, Inventory, Orders };

struct Alternative {
  int key_file;
  int group;
};

struct Kind {
  Module module;
  int count;
  Alternative alt[kAlternativesMax];
};

const Kind kKinds[3] = {
    {Module::Receivables, 3, {{2, 3}, {3, 4}, {4, 13}}},
    {Module::Inventory, 2, {{3, 17}, {4, 18}}},
    {Module::Orders, 5, {{3, 2}, {6, 3}, {7, 4}, {10, 5}, {5, 6}}},
};

constexpr int kSalespersonGroup = 5;

struct LookState {
  int current[3] = {0, 0, 0};
  std::uint8_t browse[3][kAlternativesMax][kKeyMax] = {};
};

LookState g;

int* slots_of(Module m) {
  switch (m) {
    case Module::Receivables:
      return oe_ar_slot;
    case Module::Inventory:
      return oe_in_slot;
    default:
      return oe_slot;
  }
}

// The data file's name for message 5: "KXAR%s01.DAT" with the linked company.
void file_name(Module m, char (&out)[16]) {
  switch (m) {
    case Module::Receivables:
      pf_sprintf(out, "KXAR%s01.DAT", oe_prep.ar_company);
      break;
    case Module::Inventory:
      pf_sprintf(out, "KXIN%s01.DAT", oe_prep.in_company);
      break;
    default:
      pf_sprintf(out, "KXOE%s01.DAT", ses_company);
      break;
  }
}

// The group's entry field when it is a data field of an order-entry file
// (the order number, a line's item number or second code): its slot and
// number; -1 when the entry is a variable.
int data_field(const Alternative& a, int* number, bool* right) {
  FormElement* e = nullptr;
  if (form_find_group(a.group, 1, &e, nullptr, nullptr) != 0 || e == nullptr) return -1;
  if (e->ch(FE_VARDATA) != 'D' || std::memcmp(e->b + FE_MODULE, OE_MODULE, 4) != 0) return -1;
  const int file = e->b[FE_FILE];
  if (file < 1 || file >= OE_SLOT_TABLE) return -1;
  *number = e->number();
  *right = e->ch(FE_JUSTIFY) == 'R';
  return oe_slot[file];
}

// The text typed in the alternative's group, trailing blanks cut (a
// right-justified data field keeps its whole width once it holds a text).
void typed_text(const Alternative& a, char (&out)[kText]) {
  out[0] = 0;
  int number = 0;
  bool right = false;
  const int slot = data_field(a, &number, &right);
  if (slot >= 0) {
    (void)dd_get_field(OE_GROUP_DATA, number, out, slot);
  } else if (a.group == kSalespersonGroup) {
    void* p = nullptr;
    if (form_variable_ptr('S', a.group, 1, &p) == 0 && p != nullptr) {
      const std::int16_t v = *static_cast<std::int16_t*>(p);
      if (v != 0) pf_sprintf(out, "%d", v);
    }
  } else {
    void* p = nullptr;
    if (form_variable_ptr('S', a.group, 1, &p) == 0 && p != nullptr)
      pf_sprintf(out, "%s", static_cast<const char*>(p));
  }
  int n = static_cast<int>(std::strlen(out));
  while (n > 0 && out[n - 1] == ' ') out[--n] = 0;
  if (slot >= 0 && right && n > 0) (void)dd_get_field(OE_GROUP_DATA, number, out, slot);
}

// Empties the alternative's entry before it is asked.
void clear_entry(const Alternative& a) {
  int number = 0;
  bool right = false;
  const int slot = data_field(a, &number, &right);
  if (slot >= 0) {
    (void)dd_put_field(OE_GROUP_DATA, number, "", slot);
    return;
  }
  void* p = nullptr;
  if (form_variable_ptr('S', a.group, 1, &p) != 0 || p == nullptr) return;
  if (a.group == kSalespersonGroup)
    *static_cast<std::int16_t*>(p) = 0;
  else
    *static_cast<char*>(p) = 0;
}

// The search key of a typed text into key; its significant length.
int typed_key(const Alternative& a, const char* text, std::uint8_t* key) {
  if (a.group == kSalespersonGroup) {
    std::int16_t v = 0;
    (void)num_parse_int(text, &v);
    key[0] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    key[1] = static_cast<std::uint8_t>(v & 0xFF);
    return 2;
  }
  const int n = static_cast<int>(std::strlen(text));
  std::memcpy(key, text, static_cast<std::size_t>(n));
  return n;
}

// Locks an order and reads the record with the non-waiting get: 0, or the
// code after its message (the lock given back).
int read_found(Module m, std::int32_t recno, int data_slot) {
  if (m == Module::Orders) {
    const int rc = lock_acquire_record(recno, data_slot);
    if (rc != RC_OK) {
      (void)msg_report(0, rc, rec_file_name(data_slot));
      return rc;
    }
  }
  std::int32_t at = recno;
  const int rc = rec_op(OE_GROUP_DATA, &at, data_slot, 'g');
  if (rc != RC_OK) {
    if (rc == RC_LOCKED) (void)msg_report(0, rc, rec_file_name(data_slot));
    if (m == Module::Orders) (void)lock_release_record(recno, data_slot);
  }
  return rc;
}

}  // namespace

int oe_key_length(int key_slot) {
  if (key_slot < 0) return 0;
  std::uint8_t raw[IDX_HEADER_SIZE];
  if (rec_read(raw, 0, IDX_HEADER_SIZE, key_slot) != RC_OK) return 0;
  IndexHeader h{};
  idx_header_get(raw, &h);
  return h.key_len;
}

void oe_lookup_reset() { g = LookState{}; }

int oe_lookup(int kind, OeLookResult* found, int repeat) {
  found->recno = 0;
  found->not_on_file = false;
  found->typed[0] = 0;
  const Kind& k = kKinds[kind];
  int* slots = slots_of(k.module);
  const int data_slot = slots[1];
  for (;;) {
    int& cur = g.current[kind];
    const Alternative& a = k.alt[cur];
    clear_entry(a);
    look_selected_record = 0;
    oe_page_status = 0;
    const int rc = form_enter(a.group, repeat, &oe_page_status);
    if (rc == RC_BACK) return RC_BACK;
    if (rc != RC_OK) continue;
    if (oe_page_status == -1) {
      if (kind == OE_LOOK_ITEM && !oe_prep.in_linked) {
        (void)msg_report(0, RC_INVALID, nullptr);
        continue;
      }
      (void)form_blank_group(a.group, repeat);
      cur = (cur + 1) % k.count;
      continue;
    }
    const int key_slot = slots[a.key_file];
    const int key_len = oe_key_length(key_slot);
    std::int32_t recno = look_selected_record;
    char text[kText];
    typed_text(a, text);
    if (recno <= 0 && text[0] == 0) {
      std::uint8_t* key = g.browse[kind][cur];
      recno = key_len > 0 && key_len <= kKeyMax ? idx_search(key, key_len, 1, key_slot) : -33;
      if (recno <= 0) {
        char name[16];
        file_name(k.module, name);
        (void)msg_report(0, OE_MSG_RECORD_END, name);
        std::memset(key, 0, kKeyMax);
        continue;
      }
    } else if (recno <= 0) {
      std::uint8_t key[kKeyMax] = {};
      std::uint8_t want[kKeyMax] = {};
      const int sig = key_len > 4 && key_len <= kKeyMax ? typed_key(a, text, key) : 0;
      std::memcpy(want, key, sizeof want);
      if (sig > 0 && sig < key_len) recno = idx_search(key, sig, 0, key_slot);
      if (recno > 0 && std::memcmp(key, want, static_cast<std::size_t>(sig)) != 0) recno = 0;
      if (recno <= 0) {
        const bool first = cur == 0;
        if ((kind == OE_LOOK_CUSTOMER && first) ||
            (kind == OE_LOOK_ITEM && (first || !oe_prep.in_linked))) {
          found->not_on_file = true;
          pf_sprintf(found->typed, "%s", text);
          return RC_OK;
        }
        (void)msg_report(0, RC_KEY_NOT_FOUND, nullptr);
        continue;
      }
      std::memcpy(g.browse[kind][cur], key, static_cast<std::size_t>(key_len));
    }
    if (data_slot < 0 || read_found(k.module, recno, data_slot) != RC_OK) continue;
    found->recno = recno;
    return RC_OK;
  }
}
