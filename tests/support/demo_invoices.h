// The billing demo as the kit writes it (kit/dict/KXBL.toml): how many
// invoice headers it holds and the next invoice number of its control
// record, which tests that count the demo's invoices or take the number
// after them read here, so that invoices added to the demo change one
// place; and a step that takes the later demo invoices out of a test's own
// data set, for tests worked out on the first two.
//
// The demo's headers, lines and serial records are the records from 1 to
// these counts, none free.
#pragma once

#include <string>

inline constexpr int kDemoInvoiceHeaders = 18;  // invoices 5001-5009, then 4001-4009
inline constexpr int kDemoInvoiceLines = 80;    // their lines, records 1-80
inline constexpr int kDemoInvoiceSerials = 12;  // the lines' serial records 1-12
inline constexpr int kDemoNextInvoice = 5010;   // billing control 54
inline constexpr int kDemoFirstInvoice = 5001;  // the lowest of the first invoices

// Invoice number n as billing stores it: right-justified in eight places.
std::string demo_invoice_text(int n);

// Deletes from the data set QUSER names (company 01) every invoice numbered
// above `last` or below kDemoFirstInvoice (the report demo's from 4001) with
// its lines, serial records and boxes, and makes last + 1 the next invoice
// number, as if the demo held only the invoices from 5001 up to it.
// Freed records are taken again lowest first, so records added after it
// get the numbers they had on such a demo. The billing files it opens are
// closed again. 0, or the first failing code.
[[nodiscard]] int demo_keep_invoices_to(int last);
