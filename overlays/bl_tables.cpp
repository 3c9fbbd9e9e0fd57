// The billing overlays' program tables (see tables.h).
#include "bl/bl_programs.h"
#include "overlays/tables.h"
#include "sort/sort.h"

// clang-format off
const DispatchEntry kxbl0002_table[] = {
    {"KXBL00", KXBL00, "00"},
    {"KXBL01", KXBL01, "00"},
    {"KXBL02", nullptr, "04"},
    {"KXBL03", KXBL03, "00"},
    {"KXBL04", nullptr, "01"},
    {"KXBL05", nullptr, "04"},
    {"KXBL06", nullptr, "03"},
    {"KXBL07", nullptr, "03"},
    {"KXBL08", nullptr, "02"},
    {"KXBL09", nullptr, "04"},
    {"KXBL10", nullptr, "04"},
    {"KXBL11", nullptr, "03"},
    {"KXBL50", nullptr, "04"},
    {"KXBL51", nullptr, "02"},
    {"KXBL52", KXBL52, "00"},
    {nullptr, nullptr, nullptr}};

// KXBL04 is the one routine linked here. The other fourteen rows stay, with a null entry, so that
// a lookup can still name the overlay to go to: KXBL01, the second row, answers -2.
const DispatchEntry kxbl0102_table[] = {
    {"KXBL00", nullptr, "00"},
    {"KXBL01", nullptr, "00"},
    {"KXBL02", nullptr, "04"},
    {"KXBL03", nullptr, "00"},
    {"KXBL04", KXBL04, "01"},
    {"KXBL05", nullptr, "04"},
    {"KXBL06", nullptr, "03"},
    {"KXBL07", nullptr, "03"},
    {"KXBL08", nullptr, "02"},
    {"KXBL09", nullptr, "04"},
    {"KXBL10", nullptr, "04"},
    {"KXBL11", nullptr, "03"},
    {"KXBL50", nullptr, "04"},
    {"KXBL51", nullptr, "02"},
    {"KXBL52", nullptr, "00"},
    {nullptr, nullptr, nullptr}};

// Each of the five KXBL tables keeps the same fifteen module rows in the same places, so a
// program's row number agrees between them. SORT00 follows as row 16 and stays outside the number
// order.
const DispatchEntry kxbl0202_table[] = {
    {"KXBL00", nullptr, "00"},
    {"KXBL01", nullptr, "00"},
    {"KXBL02", nullptr, "04"},
    {"KXBL03", nullptr, "00"},
    {"KXBL04", nullptr, "01"},
    {"KXBL05", nullptr, "04"},
    {"KXBL06", nullptr, "03"},
    {"KXBL07", nullptr, "03"},
    {"KXBL08", KXBL08, "02"},
    {"KXBL09", nullptr, "04"},
    {"KXBL10", nullptr, "04"},
    {"KXBL11", nullptr, "03"},
    {"KXBL50", nullptr, "04"},
    {"KXBL51", KXBL51, "02"},
    {"KXBL52", nullptr, "00"},
    {"SORT00", SORT00, "02"},
    {nullptr, nullptr, nullptr}};

// SORT00 carries "03" here but "02" in the table above, since each executable that holds the sort
// names itself. A table without the row answers 0 for it.
const DispatchEntry kxbl0302_table[] = {
    {"KXBL00", nullptr, "00"},
    {"KXBL01", nullptr, "00"},
    {"KXBL02", nullptr, "04"},
    {"KXBL03", nullptr, "00"},
    {"KXBL04", nullptr, "01"},
    {"KXBL05", nullptr, "04"},
    {"KXBL06", KXBL06, "03"},
    {"KXBL07", KXBL07, "03"},
    {"KXBL08", nullptr, "02"},
    {"KXBL09", nullptr, "04"},
    {"KXBL10", nullptr, "04"},
    {"KXBL11", KXBL11, "03"},
    {"KXBL50", nullptr, "04"},
    {"KXBL51", nullptr, "02"},
    {"KXBL52", nullptr, "00"},
    {"SORT00", SORT00, "03"},
    {nullptr, nullptr, nullptr}};

// Moving a program to or from this overlay means changing its digits in all five KXBL tables as
// well as its routine in two, because the rows must agree on where it lives. The closing null id
// is the sole end mark, so a loop over the table has no other bound.
const DispatchEntry kxbl0402_table[] = {
    {"KXBL00", nullptr, "00"},
    {"KXBL01", nullptr, "00"},
    {"KXBL02", KXBL02, "04"},
    {"KXBL03", nullptr, "00"},
    {"KXBL04", nullptr, "01"},
    {"KXBL05", KXBL05, "04"},
    {"KXBL06", nullptr, "03"},
    {"KXBL07", nullptr, "03"},
    {"KXBL08", nullptr, "02"},
    {"KXBL09", KXBL09, "04"},
    {"KXBL10", KXBL10, "04"},
    {"KXBL11", nullptr, "03"},
    {"KXBL50", KXBL50, "04"},
    {"KXBL51", nullptr, "02"},
    {"KXBL52", nullptr, "00"},
    {nullptr, nullptr, nullptr}};
// clang-format on
