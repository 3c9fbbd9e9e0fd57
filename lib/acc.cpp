// Access codes (see acc.h).
//
// acc_check reads the company's AccessCodeRecord (record 2 of DS.DAT, opened
// shared and closed again), and when the entry is not 0 asks for the code on
// row 22: up to five characters, each echoed as "X", ended by Enter. The typed
// text's decimal value must equal the stored code. Every failure to read the
// record refuses.
#include "lib/acc.h"

#include <cstring>

#include "lib/edit.h"
#include "lib/hlp.h"
#include "lib/kbd.h"
#include "lib/msg.h"
#include "lib/pf.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/scr.h"
#include "lib/ses.h"

namespace {

constexpr int kAccessRecord = 2;
constexpr int kMaxTyped = 5;

const char* const kOperations[8] = {"Clear",          "Purge", "Delete",      "Reprint",
                                    "System Manager", "Add",   "Change/Edit", "Price Change"};

// Reads entry n of the access record into *code: 0, or 66 (no company file),
// or the open, read or close code.
int read_code(const char* module, const char* company, int n, int* code) {
  if (!ses_company_code_valid(company)) return RC_NO_DS;
  char path[160];
  pf_sprintf(path, "%s%4s%2sDS.DAT", ses_env_dir("QUSER"), module, company);
  int slot = -1;
  int rc = rec_open(path, 0, &slot);
  if (rc == RC_NOT_FOUND) return RC_NO_DS;
  if (rc != RC_OK) return rc;
  std::uint8_t rec[SES_COMPANY_RECORD_SIZE];
  rc = rec_read(rec, kAccessRecord, SES_COMPANY_RECORD_SIZE, slot);
  const int closed = rec_close(slot);
  if (rc == RC_OK) rc = closed;
  if (rc != RC_OK) return rc;
  *code = static_cast<std::int16_t>((rec[2 * n] << 8) | rec[2 * n + 1]);
  return RC_OK;
}

// The decimal value of a typed text: an optional sign and the digits up to
// the first other character.
long typed_value(const char* t) {
  bool neg = false;
  if (*t == '-' || *t == '+') neg = *t++ == '-';
  long v = 0;
  for (; *t >= '0' && *t <= '9'; ++t) v = v * 10 + (*t - '0');
  return neg ? -v : v;
}

// Reads up to five characters after the prompt until Enter; F1 on the first
// position shows the access-code help.
void read_typed(int col, char* typed) {
  int count = 0;
  typed[0] = 0;
  for (;;) {
    char none[2] = "";
    const int key = edit_field(22, col + count, 0, 0, none);
    if (key == 13) return;
    if (key == KEY_F1 && count == 0) {
      hlp_show(0, 0, HLP_ACCESS_CODE, 0);
      continue;
    }
    if (key < 0x20 || key > 0x7E) continue;
    if (count == kMaxTyped) {
      scr_put_char(7);
      scr_flush();
      continue;
    }
    typed[count++] = static_cast<char>(key);
    typed[count] = 0;
    scr_print_at(22, col + count - 1, 0, "X");
  }
}

}  // namespace

const char* acc_operation_name(int n) { return n >= 100 && n <= 107 ? kOperations[n - 100] : ""; }

int acc_module_has_codes(const char* module) {
  if (module[0] != 'K' || std::strlen(module) < 4) return 0;
  for (const char* p : {"IM", "RG", "MM", "FX"})
    if (module[2] == p[0] && module[3] == p[1]) return 0;
  return 1;
}

int acc_check(const char* module, const char* company, int n) {
  if (!acc_module_has_codes(module)) return RC_OK;
  if (n < 0 || n >= ACC_ENTRIES) return RC_ACCESS;
  int code = 0;
  const int rc = read_code(module, company, n, &code);
  if (rc != RC_OK) {
    char name[20];
    pf_sprintf(name, "%4s%2sDS.DAT", module, ses_company_code_valid(company) ? company : "??");
    msg_report(0, rc, name);
    return RC_ACCESS;
  }
  if (code == 0) return RC_OK;
  char what[32];
  if (n < 100)
    pf_sprintf(what, "Program %4s%02d", module, n);
  else
    pf_sprintf(what, "%s", acc_operation_name(n));
  char prompt[96];
  const int len =
      pf_sprintf(prompt, "Enter %4s Company %2s's Authorization For %s:", module, company, what);
  scr_clear_line(22);
  scr_print_at(22, 0, 0, "%s", prompt);
  char typed[kMaxTyped + 1];
  read_typed(len, typed);
  const bool allowed = typed_value(typed) == code;
  scr_clear_line(22);
  if (allowed && n >= 100 && n != ACC_SYSTEM_MANAGER && n != ACC_PRICE_CHANGE)
    scr_print_at(22, 0, 0, "%s Selected.", acc_operation_name(n));
  return allowed ? RC_OK : RC_ACCESS;
}
