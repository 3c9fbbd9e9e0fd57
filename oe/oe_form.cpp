// Form routines of order entry (oe/oe_form.h).
#include "oe/oe_form.h"

#include "lib/form.h"
#include "lib/form_entry.h"
#include "lib/rc.h"

// Enters and shows form pages by group number, passing form entry one status word that lives
// across calls.
int oe_page_status = 0;

namespace {

constexpr int kFirstPosition = 1;

}  // namespace

int oe_enter_page(int group) {
  if (group < 0) {
    // The minus sign only asks for showing first: -2 shows group 2, then enters it.
    group = -group;
    (void)form_show_group(group, kFirstPosition);
  }
  const int rc = form_enter(group, kFirstPosition, &oe_page_status);
  return rc == RC_BACK ? RC_BACK : RC_OK;
}

void oe_show_pages(int first, int last) {
  for (int g = first; g <= last; ++g) (void)form_show_group(g, kFirstPosition);
}
