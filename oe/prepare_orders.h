// Prepare Orders' parts and what they share: the order menu and the header
// pages (oe/prepare_orders.cpp), the line menu and the lines
// (oe/prepare_orders_lines.cpp), the totals page with the boxes, the freight,
// the payment and the charges (oe/prepare_orders_totals.cpp).
//
// The order in hand is the header in oe_slot[1]'s buffer, its record
// oe_prep.order_rec held under its record lock (oe/oe_prepare.h); the line
// menu and the totals page work on it and put it as they change it. Screen
// variables are bound once at start (oe_bind_line_variables).
#pragma once

#include "bl/bl_freight.h"

struct Oe01Shared {
  char sure = 'N';           // ARE YOU SURE asked before a page is left
  BlCarrierFile carriers{};  // the carrier file (slot -1 when billing is not linked)
};
extern Oe01Shared oe01;

// Binds the variables of the line screen, and of the totals page.
void oe_bind_line_variables();
void oe_bind_totals_variables();

// Paints the line screen: its background, the order number, the customer
// and the order's totals.
void oe_paint_line_screen();

// The line menu of the order in hand on the line screen (painted). A new order
// (`added`) shows its last page and adds lines at once. 0 when the user
// quits (the order is left), 45 for "Edit 1st. Page".
[[nodiscard]] int oe_line_menu(bool added);

// The totals page of the order in hand (boxes, or the charges, the payment
// and a discount for all lines); the header put at its end; back to the line
// screen.
void oe_totals_page();

// The freight of the box in the box buffer for the order in the header
// buffer, by Prepare Orders' rules (billing's calculation with
// BL_FREIGHT_ORDER): 0 when billing is not linked, or when the box's weight
// and declared value are both 0; the carrier's charges that the header's
// C.O.D., extra-charge and insured flags ask for, then its rate.
double oe_box_freight(const BlCarrierFile& carriers, bool billing_linked);
