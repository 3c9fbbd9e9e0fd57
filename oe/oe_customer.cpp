// The customer of an order (oe/oe_prepare.h): adding a customer from a
// document header, the carrier from the ship-to ZIP code, loading the
// order's customer, its ship-to records, and showing the header pages.
//
// oe_add_customer and oe_carrier_from_zip work on the slots, copy table and
// zone chart they are given, so that Prepare Invoices uses them on its own
// invoice header; the others on Prepare Orders' slots (oe_slot, oe_ar_slot).
#include <cstdint>
#include <cstring>

#include "bl/bl_carrier.h"
#include "lib/dd.h"
#include "lib/form.h"
#include "lib/idx.h"
#include "lib/lock.h"
#include "lib/msg.h"
#include "lib/num.h"
#include "lib/rc.h"
#include "lib/rec.h"
#include "lib/rec_op.h"
#include "oe/oe_access.h"
#include "oe/oe_prepare.h"

// Customers are looked up by number in an index, added from a document header, or loaded into an
// order together with a ship-to address. oe_load_customer drives the loading: it finds the record,
// fills the header's ship-to fields in add mode, stores the credit figures in oe_prep and then
// shows the pages. oe_find_ship_to starts from the link in the customers buffer, so the customer
// must have been read before it is called. The other two entry points do not touch oe_prep and
// work only on what they are given.
OePrepState oe_prep{};

namespace {

constexpr int kCustomerNumberLen = 6;
constexpr int kKeyMax = 64;
// A ship-to chain longer than this has come back on itself.
constexpr int kShipToChainLimit = 1000;
constexpr int kTaxAreas = 4;
constexpr int kTaxGroup = 57;

// The header-page groups in the order they are shown.
constexpr int kHeaderPages[] = {2, 7, 8, 9, 28, 10, 53, 54, 11};
// These are the header pages without groups 2 and 28, which are not blanked when the customer is
// missing.
constexpr int kCustomerPages[] = {7, 8, 9, 10, 53, 54, 11};

bool number_in_index(const char* number, int key_slot) {
  std::uint8_t key[kKeyMax] = {};
  std::memcpy(key, number, kCustomerNumberLen);
  const std::int32_t found = idx_search(key, kCustomerNumberLen, 0, key_slot);
  // The search can stop at a different key and writes that key back, so a record number alone does
  // not prove a match.
  return found > 0 && std::memcmp(key, number, kCustomerNumberLen) == 0;
}

// Shows group 57 at each area with the area's tax code in its variable.
void show_tax_areas() {
  void* p = nullptr;
  if (form_variable_ptr('S', kTaxGroup, 1, &p) != 0 || p == nullptr) return;
  // One form variable serves all four areas, so each code is stored just before its area is shown.
  // The header fields for the codes are numbered one after another.
  for (int area = 1; area <= kTaxAreas; ++area) {
    std::uint8_t code = 0;
    if (oe_get_header_field(OE_HDR_TAX_AREA1.number + area - 1, &code) != RC_OK) return;
    *static_cast<std::int16_t*>(p) = code;
    (void)form_show_group(kTaxGroup, area);
  }
}

}  // namespace

int oe_add_customer(int flag, int header_slot, const FieldCopy* pairs, int n_pairs,
                    int customer_slot, int number_key_slot) {
  // Flag 0 only asks whether a customer can be added: 1 means the file is full or its header
  // cannot be read, 0 means there is room.
  if (flag == 0) {
    RecordFileHeader h{};
    if (rec_read_header(&h, customer_slot) != RC_OK) return 1;
    return h.in_use >= h.capacity ? 1 : 0;
  }
  // Fields that the copy table does not name would otherwise keep values from the customer last in
  // the buffer.
  int rc = dd_clear_group(OE_GROUP_DATA, customer_slot);
  if (rc == RC_OK) rc = oe_copy_fields(pairs, n_pairs, header_slot, customer_slot);
  if (rc != RC_OK) return rc;
  char number[kCustomerNumberLen + 1] = {};
  rc = dd_get_field(OE_GROUP_DATA, AR_CUST_NUMBER.number, number, customer_slot);
  if (rc != RC_OK) return rc;
  // Record 0 stays locked over both the search and the add. Otherwise two stations could each find
  // the number absent and both add it. A number that already exists adds nothing and still returns
  // RC_OK.
  rc = lock_acquire_record_wait(0, customer_slot);
  if (rc != RC_OK) return rc;
  if (!number_in_index(number, number_key_slot)) {
    std::int32_t recno = 0;
    rc = rec_op(OE_GROUP_DATA, &recno, customer_slot, 'A');
  }
  (void)lock_release_record(0, customer_slot);
  return rc;
}

bool oe_carrier_from_zip(const CarrierControl& ctl, bool billing_linked, int header_slot) {
  if (!billing_linked || ctl.rows[0].zone == 0) return false;
  std::uint8_t carrier = 0;
  if (dd_get_field(OE_GROUP_DATA, OE_HDR_CARRIER.number, &carrier, header_slot) != RC_OK)
    return false;
  // A carrier already in the header is replaced only if it is one of the zone carriers; another
  // one is left alone and the answer is false.
  if (carrier != 0) {
    bool zone_carrier = false;
    for (int z = BL_ZONE_FIRST_CARRIED; z <= BL_ZONE_LAST_CARRIED; ++z)
      if (ctl.zone_carrier[z] == carrier) zone_carrier = true;
    if (!zone_carrier) return false;
  }
  char zip[32] = {};
  if (dd_get_field(OE_GROUP_DATA, OE_HDR_SHIP_ZIP.number, zip, header_slot) != RC_OK) return false;
  // Only the first three characters count: "90210" is looked up as 902. A prefix that is not a
  // number from 0 to 999 gives false.
  zip[3] = 0;
  std::int32_t prefix = -1;
  if (num_parse_long(zip, &prefix) != RC_OK || prefix < 0 || prefix > 999) return false;
  const int zone = bl_zone_for_zip3(ctl, prefix);
  if (zone == 0) return false;
  carrier = static_cast<std::uint8_t>(bl_zone_carrier(ctl, zone));
  // A zone without a carrier leaves the header as it is, but the answer is still true because the
  // zone was found.
  if (carrier != 0) (void)dd_put_field(OE_GROUP_DATA, OE_HDR_CARRIER.number, &carrier, header_slot);
  return true;
}

std::int32_t oe_find_ship_to(int code) {
  const int customers = oe_ar_slot[AR_FILE_CUSTOMERS];
  const int ship_tos = oe_ar_slot[AR_FILE_SHIP_TO];
  if (customers < 0 || ship_tos < 0 || code == 0) return 0;
  std::int32_t recno = 0;
  if (dd_get_field(OE_GROUP_DATA, AR_CUST_FIRST_SHIP_TO.number, &recno, customers) != RC_OK)
    return 0;
  for (int n = 0; recno > 0 && n < kShipToChainLimit; ++n) {
    // The read gets a copy, so `recno` stays the number to return.
    std::int32_t at = recno;
    if (rec_op(OE_GROUP_DATA, &at, ship_tos, 'G') != RC_OK) return 0;
    // Starting from 0 means an unreadable code cannot match, since a search for 0 has already been
    // turned away.
    std::uint8_t this_code = 0;
    (void)dd_get_field(OE_GROUP_DATA, AR_SHIP_CODE.number, &this_code, ship_tos);
    if (this_code == code) return recno;
    if (dd_get_field(OE_GROUP_DATA, AR_SHIP_NEXT.number, &recno, ship_tos) != RC_OK) return 0;
  }
  return 0;
}

void oe_show_header_pages() {
  for (int g : kHeaderPages) (void)form_show_group(g, 1);
  show_tax_areas();
  (void)form_show_group(58, 1);
}

int oe_load_customer() {
  const int customers = oe_ar_slot[AR_FILE_CUSTOMERS];
  char number[kCustomerNumberLen + 1] = {};
  int rc = oe_get_header_field(OE_HDR_CUSTOMER_NUMBER.number, number);
  if (rc != RC_OK) return rc;
  std::uint8_t key[kKeyMax] = {};
  std::memcpy(key, number, kCustomerNumberLen);
  std::int32_t recno = idx_search(key, kCustomerNumberLen, 0, oe_ar_slot[AR_IDX_CUSTOMER_NUMBER]);
  if (recno > 0 && std::memcmp(key, number, kCustomerNumberLen) != 0) recno = 0;
  // Blanking the pages keeps the previous customer's details from staying on the screen beside an
  // unknown number.
  if (recno <= 0) {
    (void)form_blank_group(56, 1);
    for (int g : kCustomerPages) (void)form_blank_group(g, 1);
    for (int area = 1; area <= kTaxAreas; ++area) (void)form_blank_group(kTaxGroup, area);
    (void)form_blank_group(58, 1);
    (void)form_show_group(56, 1);
    (void)msg_report(0, OE_MSG_CUSTOMER_MISSING, nullptr);
    return -1;
  }
  rc = rec_op(OE_GROUP_DATA, &recno, customers, 'G');
  if (rc != RC_OK) return rc;
  // Only a new order takes the customer's first ship-to; in other modes the header keeps its own.
  // If there is none, or it cannot be read, the ship-to number is set to 0.
  if (oe_prep.mode == OE_MODE_ADD) {
    std::uint8_t code = 0;
    std::int32_t first = 0;
    (void)dd_get_field(OE_GROUP_DATA, AR_CUST_FIRST_SHIP_TO.number, &first, customers);
    const int ship_tos = oe_ar_slot[AR_FILE_SHIP_TO];
    if (first > 0 && ship_tos >= 0 && rec_op(OE_GROUP_DATA, &first, ship_tos, 'G') == RC_OK) {
      (void)dd_get_field(OE_GROUP_DATA, AR_SHIP_CODE.number, &code, ship_tos);
      (void)oe_copy_fields(OE_COPY_SHIP_TO_TO_HEADER, 11, ship_tos, oe_slot[OE_FILE_ORDER_HEADERS]);
    }
    (void)oe_put_header_field(OE_HDR_SHIP_TO_NUMBER.number, &code);
  }
  double balance = 0;
  double open = 0;
  (void)dd_get_field(OE_GROUP_DATA, AR_CUST_BALANCE.number, &balance, customers);
  (void)dd_get_field(OE_GROUP_DATA, AR_CUST_OPEN_AMOUNT.number, &open, customers);
  (void)dd_get_field(OE_GROUP_DATA, AR_CUST_CREDIT_LIMIT.number, &oe_prep.credit_limit, customers);
  // A balance of 300 with 200 open gives an exposure of 500.
  oe_prep.exposure = balance + open;
  oe_prep.new_customer = false;
  oe_show_header_pages();
  return RC_OK;
}
