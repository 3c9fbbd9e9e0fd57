// The order-entry overlays' program tables (see tables.h).
#include "oe/oe_programs.h"
#include "overlays/tables.h"
#include "sort/sort.h"

// clang-format off
const DispatchEntry kxoe0002_table[] = {
    {"KXOE00", KXOE00, "00"},
    {"KXOE01", KXOE01, "00"},
    {"KXOE02", KXOE02, "00"},
    {"KXOE03", nullptr, "03"},
    {"KXOE04", nullptr, "01"},
    {"KXOE05", nullptr, "01"},
    {"KXOE06", nullptr, "01"},
    {"KXOE07", nullptr, "02"},
    {"KXOE08", nullptr, "02"},
    {"KXOE50", nullptr, "02"},
    {"KXOE51", nullptr, "02"},
    {"KXOE52", nullptr, "03"},
    {"KXOE53", nullptr, "02"},
    {nullptr, nullptr, nullptr}};

// Three routines, KXOE04 to KXOE06, have "01" beside them. A row with other digits must keep a
// null entry, or the program would seem to be present in two executables.
const DispatchEntry kxoe0102_table[] = {
    {"KXOE00", nullptr, "00"},
    {"KXOE01", nullptr, "00"},
    {"KXOE02", nullptr, "00"},
    {"KXOE03", nullptr, "03"},
    {"KXOE04", KXOE04, "01"},
    {"KXOE05", KXOE05, "01"},
    {"KXOE06", KXOE06, "01"},
    {"KXOE07", nullptr, "02"},
    {"KXOE08", nullptr, "02"},
    {"KXOE50", nullptr, "02"},
    {"KXOE51", nullptr, "02"},
    {"KXOE52", nullptr, "03"},
    {"KXOE53", nullptr, "02"},
    {nullptr, nullptr, nullptr}};

// Rows follow the program number and not the overlay, so KXOE52, held by overlay 03, sits between
// KXOE51 and KXOE53, which are held here.
const DispatchEntry kxoe0202_table[] = {
    {"KXOE00", nullptr, "00"},
    {"KXOE01", nullptr, "00"},
    {"KXOE02", nullptr, "00"},
    {"KXOE03", nullptr, "03"},
    {"KXOE04", nullptr, "01"},
    {"KXOE05", nullptr, "01"},
    {"KXOE06", nullptr, "01"},
    {"KXOE07", KXOE07, "02"},
    {"KXOE08", KXOE08, "02"},
    {"KXOE50", KXOE50, "02"},
    {"KXOE51", KXOE51, "02"},
    {"KXOE52", nullptr, "03"},
    {"KXOE53", KXOE53, "02"},
    {nullptr, nullptr, nullptr}};

// SORT00 is row 14, after the thirteen KXOE rows, and that row number is what a lookup returns. A
// new KXOE row goes before it and moves it to 15, so the lookup test's expected value has to
// change with it.
const DispatchEntry kxoe0302_table[] = {
    {"KXOE00", nullptr, "00"},
    {"KXOE01", nullptr, "00"},
    {"KXOE02", nullptr, "00"},
    {"KXOE03", KXOE03, "03"},
    {"KXOE04", nullptr, "01"},
    {"KXOE05", nullptr, "01"},
    {"KXOE06", nullptr, "01"},
    {"KXOE07", nullptr, "02"},
    {"KXOE08", nullptr, "02"},
    {"KXOE50", nullptr, "02"},
    {"KXOE51", nullptr, "02"},
    {"KXOE52", KXOE52, "03"},
    {"KXOE53", nullptr, "02"},
    {"SORT00", SORT00, "03"},
    {nullptr, nullptr, nullptr}};
// clang-format on
