// The billing module's invoice files: their numbers, the fields of the
// invoice records by group and number, the status letters, and the table of
// the billing files' slots.
//
// Files "%s%4s%2s%02d.DAT" (directory, "KXBL", company, file number), opened
// by number through the module's dictionary (lib/dd.h):
//
//   FILE CONSTANT                  CONTENT
//   1    BL_FILE_INVOICE_HEADERS   InvoiceHeader per invoice (group 2)
//   2    BL_FILE_INVOICE_LINES     InvoiceLine per line (group 2); record 0 BlControl (group 1)
//   3    BL_FILE_LINE_SERIALS      InvoiceSerial per serial or lot number of a line
//   4    BL_FILE_BOXES             InvoiceBox per box of an invoice, a line or a serial record
//   5    BL_FILE_CARRIERS          carriers and the zone chart (bl/bl_carrier.h)
//   6    BL_IDX_INVOICE_NUMBER     key index of file 1 on header field 124
//   7    BL_IDX_CARRIER            key index of file 1 on header field 23
//   8    BL_IDX_PROCESS_SEQUENCE   key index of file 1 on the user's process sequence
//   9    BL_IDX_LINE_ACCOUNT       key index of file 2 on line field 81
//
// An invoice is born from an order, so its records keep the field numbers of
// the order records (oe/oe_records.h) they come from; the invoice's own
// fields take numbers the order records leave free. Every field is a FieldRef
// {group, number}; types and lengths are the dictionary's
// (kit/dict/KXBL.toml), and no code depends on a byte position. The tables
// below are the bytes of the kit's dictionary, for reading a file by hand.
//
// InvoiceHeader (file 1, group 2; 545 bytes). The invoice number stands
// first and the others follow in ascending number, so that the first and the
// eighteenth definitions are the parts of indexes 6 and 7.
//   OFFSET SIZE FIELD TYPE MEANING
//   0      8    124   T    invoice number; "    AUTO" until saved
//   8      8    5     T    order number it came from; a free reference when typed
//   16     6    6     T    customer number
//   22     30   7     T    bill-to name
//   52     75   8-10  T    bill-to address lines 1-3, 25 each
//   127    10   11    T    bill-to ZIP
//   137    16   12    T    bill-to telephone
//   153    30   13    T    ship-to name
//   183    75   14-16 T    ship-to address lines 1-3, 25 each
//   258    10   17    T    ship-to ZIP (its ZIP3 picks the zone)
//   268    4    19    J    invoice date
//   272    4    20    J    ship date
//   276    10   22    T    terms
//   286    1    23    Y    carrier (record of file 5)
//   287    2    24    I    salesperson
//   289    1    25    Y    price class
//   290    10   26    T    ship via
//   300    15   27    T    F.O.B. point
//   315    8    28    D    total weight
//   323    4    30-33 Y    tax-code areas 1-4 (receivables file 12)
//   327    40   34-38 D    merchandise, discount (negative), tax, freight, invoice total
//   367    1    39    T    resale
//   368    8    42    D    terms discount percent
//   376    20   43    T    invoice reference
//   396    8    44-45 L    first and last invoice line
//   404    8    46    T    customer PO number
//   412    8    47-48 L    first and last master box
//   420    1    49    Y    ship-to number (0 = the bill-to address)
//   421    1    50    T    status: blank or 'N', BL_STATUS_PRINTED, BL_STATUS_POSTED
//   422    1    51    T    drop ship
//   423    8    53    D    miscellaneous charge
//   431    1    105   T    C.O.D.
//   432    1    107   T    tax-exempt number: not blank = exempt (only that is read)
//   433    16   108   T    ship-to telephone
//   449    8    116   D    taxable total
//   457    8    121   D    tax on the taxable total
//   465    8    122-3 J    due date, discount date
//   473    2    148-9 T    extra carrier charge, insured
//   475    1    160   Y    payment kind (0 none)
//   476    8    161   D    payment amount
//   484    21   162   T    payment reference
//   505    8    186   D    sum of the line-level taxes
//   513    32   190-3 D    tax of areas 1-4
//
// InvoiceLine (file 2, group 2; 210 bytes):
//   OFFSET SIZE FIELD TYPE MEANING
//   0      4    18    J    line date
//   4      2    24    I    salesperson or department
//   6      8    47-48 L    first and last box of the line (kind 'D')
//   14     4    65    L    owning invoice header
//   18     8    66-67 L    next and previous line
//   26     21   68    T    item number
//   47     30   69    T    description
//   77     1    70    T    'Y' serial-tracked
//   78     4    71    L    item record; ITEM_REC_NON_INVENTORY; 0 no item
//   82     8    73    D    quantity ordered
//   90     8    74    D    quantity shipped = billed on this invoice
//   98     8    75    D    unit price
//   106    8    76    D    discount percent
//   114    8    77    D    extension (net)
//   122    1    78    T    tax flag
//   123    8    79    D    unit cost
//   131    8    80    D    unit weight
//   139    2    81    I    sales account (index 9)
//   141    1    82    Y    sales code
//   142    8    83    D    quantity back-ordered
//   150    2    84    I    record of receivables file 13
//   152    8    86    D    list price
//   160    8    87-88 L    first and last serial record
//   168    4    89    J    ship date
//   172    1    90    T    posting state: blank, BL_POST_STATUS_INVENTORY, BL_POST_STATUS_AR
//   173    2    91    I    warehouse
//   175    1    93    T    drop-ship state
//   176    21   104   T    second item code
//   197    4    125   L    order line it came from; 0 typed
//   201    1    188   Y    line-level tax code
//   202    8    189   D    line-level tax
//
// BlControl (file 2, record 0, group 1; fields 1-4 the RecordFileHeader):
//   OFFSET SIZE FIELD TYPE MEANING
//   0      16   1-4   L    next-free hint, in use, capacity, highest in use
//   16     8    54    T    next invoice number (numeric text)
//   24     6    55-57 T    linked receivables, order-entry, inventory company ("00" none)
//   30     1    58    T    'Y' freight and the miscellaneous charge are taxed
//   31     4    59-62 Y    decimals of unit costs, unit prices, quantities, weights
//   35     1    63    T    'Y' box records are kept
//   36     2    109   I    default warehouse of a typed line
//   38     21   117   T    item number of a non-inventory line
//   59     30   118   T    description of a non-inventory line
//   89     2    119   I    sales account of a non-inventory line
//   91     1    120   T    tax flag of a non-inventory line
//   92     2    142   I    receivables account of the miscellaneous charge
//   94     1    163   T    'Y' the unit-cost page is offered for stock items
//   95     1    181   T    'Y' line screens show and take the unit cost
//   96     2    182   I    print layout of invoices
//   98     1    187   T    "Tax Totals" block: 'Y', 'N', 'L'
//
// InvoiceSerial (file 3, group 2; 89 bytes):
//   OFFSET SIZE FIELD TYPE MEANING
//   0      8    47-48 L    first and last box (kind 'S')
//   8      4    65    L    owning invoice line
//   12     8    66-67 L    next and previous serial record of the line
//   20     21   99    T    serial or lot number
//   41     32   100-3 D    copied from the order serial (101 cost, 102 price, 103 quantity)
//   73     8    114   D    quantity of this serial or lot on the invoice
//   81     8    115   D    copied from the order serial
//
// InvoiceBox (file 4, group 2; 47 bytes):
//   OFFSET SIZE FIELD TYPE MEANING
//   0      8    28    D    weight
//   8      4    65    L    owner record (header, line or serial record)
//   12     8    66-67 L    next and previous box of the owner, ascending box number
//   20     1    94    Y    box number
//   21     8    95    D    freight charge
//   29     8    96    D    declared value
//   37     8    97    D    quantity in the box
//   45     1    98    T    owner kind: BOX_OWNER_HEADER, BOX_OWNER_LINE, BOX_OWNER_SERIAL
//   46     1    150   T    'Y' freight at least on the minimum weight
//
// Chains: lines hang from their invoice (header 44/45, line 65/66/67),
// serial records from their line (line 87/88, serial 65/66/67), boxes from
// their owner (owner 47/48, box 65/66/67, kind in 98). The master boxes ('M')
// carry, number by number, the sums of the line and serial boxes of that
// number and the freight (bl/bl_pricing.h). They change through OrderChain
// (oe/oe_chain.h, bl/bl_chain.h).
#pragma once

#include "bl/bl_carrier.h"
#include "oe/oe_records.h"

// ---- files (BL_MODULE and BL_FILE_CARRIERS: bl/bl_carrier.h) ----
inline constexpr int BL_FILE_INVOICE_HEADERS = 1;
inline constexpr int BL_FILE_INVOICE_LINES = 2;
inline constexpr int BL_FILE_LINE_SERIALS = 3;
inline constexpr int BL_FILE_BOXES = 4;
inline constexpr int BL_IDX_INVOICE_NUMBER = 6;
inline constexpr int BL_IDX_CARRIER = 7;
inline constexpr int BL_IDX_PROCESS_SEQUENCE = 8;
inline constexpr int BL_IDX_LINE_ACCOUNT = 9;
inline constexpr int BL_FILE_COUNT = 9;

// ---- InvoiceHeader (file 1, group 2) ----
inline constexpr FieldRef BL_HDR_ORDER_NUMBER{2, 5};
inline constexpr FieldRef BL_HDR_CUSTOMER_NUMBER{2, 6};
inline constexpr FieldRef BL_HDR_CUSTOMER_NAME{2, 7};
inline constexpr FieldRef BL_HDR_BILL_ADDR1{2, 8};
inline constexpr FieldRef BL_HDR_BILL_ADDR2{2, 9};
inline constexpr FieldRef BL_HDR_BILL_ADDR3{2, 10};
inline constexpr FieldRef BL_HDR_BILL_ZIP{2, 11};
inline constexpr FieldRef BL_HDR_BILL_PHONE{2, 12};
inline constexpr FieldRef BL_HDR_SHIP_NAME{2, 13};
inline constexpr FieldRef BL_HDR_SHIP_ADDR1{2, 14};
inline constexpr FieldRef BL_HDR_SHIP_ADDR2{2, 15};
inline constexpr FieldRef BL_HDR_SHIP_ADDR3{2, 16};
inline constexpr FieldRef BL_HDR_SHIP_ZIP{2, 17};
inline constexpr FieldRef BL_HDR_INVOICE_DATE{2, 19};
inline constexpr FieldRef BL_HDR_SHIP_DATE{2, 20};
inline constexpr FieldRef BL_HDR_TERMS{2, 22};
inline constexpr FieldRef BL_HDR_CARRIER{2, 23};
inline constexpr FieldRef BL_HDR_SALESPERSON{2, 24};
inline constexpr FieldRef BL_HDR_PRICE_CLASS{2, 25};
inline constexpr FieldRef BL_HDR_SHIP_VIA{2, 26};
inline constexpr FieldRef BL_HDR_FOB{2, 27};
inline constexpr FieldRef BL_HDR_WEIGHT{2, 28};
inline constexpr FieldRef BL_HDR_TAX_AREA1{2, 30};
inline constexpr FieldRef BL_HDR_TAX_AREA2{2, 31};
inline constexpr FieldRef BL_HDR_TAX_AREA3{2, 32};
inline constexpr FieldRef BL_HDR_TAX_AREA4{2, 33};
inline constexpr FieldRef BL_HDR_MERCH_TOTAL{2, 34};
inline constexpr FieldRef BL_HDR_DISCOUNT_TOTAL{2, 35};
inline constexpr FieldRef BL_HDR_TAX_TOTAL{2, 36};
inline constexpr FieldRef BL_HDR_FREIGHT_TOTAL{2, 37};
inline constexpr FieldRef BL_HDR_INVOICE_TOTAL{2, 38};
inline constexpr FieldRef BL_HDR_RESALE{2, 39};
inline constexpr FieldRef BL_HDR_DISCOUNT_PCT{2, 42};
inline constexpr FieldRef BL_HDR_REFERENCE{2, 43};
inline constexpr FieldRef BL_HDR_FIRST_LINE{2, 44};
inline constexpr FieldRef BL_HDR_LAST_LINE{2, 45};
inline constexpr FieldRef BL_HDR_CUSTOMER_PO{2, 46};
inline constexpr FieldRef BL_HDR_FIRST_BOX{2, 47};
inline constexpr FieldRef BL_HDR_LAST_BOX{2, 48};
inline constexpr FieldRef BL_HDR_SHIP_TO_NUMBER{2, 49};
inline constexpr FieldRef BL_HDR_STATUS{2, 50};
inline constexpr FieldRef BL_HDR_DROP_SHIP{2, 51};
inline constexpr FieldRef BL_HDR_MISC_CHARGE{2, 53};
inline constexpr FieldRef BL_HDR_COD{2, 105};
inline constexpr FieldRef BL_HDR_TAX_EXEMPT{2, 107};
inline constexpr FieldRef BL_HDR_SHIP_PHONE{2, 108};
inline constexpr FieldRef BL_HDR_TAXABLE_TOTAL{2, 116};
inline constexpr FieldRef BL_HDR_TAX_ON_TOTAL{2, 121};
inline constexpr FieldRef BL_HDR_DUE_DATE{2, 122};
inline constexpr FieldRef BL_HDR_DISCOUNT_DATE{2, 123};
inline constexpr FieldRef BL_HDR_INVOICE_NUMBER{2, 124};
inline constexpr FieldRef BL_HDR_EXTRA_CHARGE{2, 148};
inline constexpr FieldRef BL_HDR_INSURED{2, 149};
inline constexpr FieldRef BL_HDR_PAYMENT_KIND{2, 160};
inline constexpr FieldRef BL_HDR_PAYMENT_AMOUNT{2, 161};
inline constexpr FieldRef BL_HDR_PAYMENT_REF{2, 162};
inline constexpr FieldRef BL_HDR_LINE_TAX_TOTAL{2, 186};
inline constexpr FieldRef BL_HDR_AREA_TAX1{2, 190};
inline constexpr FieldRef BL_HDR_AREA_TAX2{2, 191};
inline constexpr FieldRef BL_HDR_AREA_TAX3{2, 192};
inline constexpr FieldRef BL_HDR_AREA_TAX4{2, 193};

// ---- InvoiceLine (file 2, group 2) ----
inline constexpr FieldRef BL_LINE_DATE{2, 18};
inline constexpr FieldRef BL_LINE_SALESPERSON{2, 24};
inline constexpr FieldRef BL_LINE_FIRST_BOX{2, 47};
inline constexpr FieldRef BL_LINE_LAST_BOX{2, 48};
inline constexpr FieldRef BL_LINE_HEADER_REC{2, 65};
inline constexpr FieldRef BL_LINE_NEXT{2, 66};
inline constexpr FieldRef BL_LINE_PREV{2, 67};
inline constexpr FieldRef BL_LINE_ITEM_NUMBER{2, 68};
inline constexpr FieldRef BL_LINE_DESCRIPTION{2, 69};
inline constexpr FieldRef BL_LINE_SERIALIZED{2, 70};
inline constexpr FieldRef BL_LINE_ITEM_REC{2, 71};
inline constexpr FieldRef BL_LINE_QTY_ORDERED{2, 73};
inline constexpr FieldRef BL_LINE_QTY_SHIPPED{2, 74};
inline constexpr FieldRef BL_LINE_PRICE{2, 75};
inline constexpr FieldRef BL_LINE_DISCOUNT_PCT{2, 76};
inline constexpr FieldRef BL_LINE_EXTENSION{2, 77};
inline constexpr FieldRef BL_LINE_TAX_FLAG{2, 78};
inline constexpr FieldRef BL_LINE_COST{2, 79};
inline constexpr FieldRef BL_LINE_UNIT_WEIGHT{2, 80};
inline constexpr FieldRef BL_LINE_SALES_ACCOUNT{2, 81};
inline constexpr FieldRef BL_LINE_SALES_CODE{2, 82};
inline constexpr FieldRef BL_LINE_QTY_BACKORDERED{2, 83};
inline constexpr FieldRef BL_LINE_AR_CODE{2, 84};
inline constexpr FieldRef BL_LINE_LIST_PRICE{2, 86};
inline constexpr FieldRef BL_LINE_FIRST_SERIAL{2, 87};
inline constexpr FieldRef BL_LINE_LAST_SERIAL{2, 88};
inline constexpr FieldRef BL_LINE_SHIP_DATE{2, 89};
inline constexpr FieldRef BL_LINE_POSTING_STATUS{2, 90};
inline constexpr FieldRef BL_LINE_WAREHOUSE{2, 91};
inline constexpr FieldRef BL_LINE_DROP_SHIP{2, 93};
inline constexpr FieldRef BL_LINE_ITEM_CODE2{2, 104};
inline constexpr FieldRef BL_LINE_ORDER_LINE{2, 125};
inline constexpr FieldRef BL_LINE_TAX_CODE{2, 188};
inline constexpr FieldRef BL_LINE_TAX{2, 189};

// ---- BlControl (file 2, record 0, group 1) ----
inline constexpr FieldRef BL_CTL_NEXT_FREE{1, 1};
inline constexpr FieldRef BL_CTL_IN_USE{1, 2};
inline constexpr FieldRef BL_CTL_CAPACITY{1, 3};
inline constexpr FieldRef BL_CTL_HIGHEST{1, 4};
inline constexpr FieldRef BL_CTL_NEXT_INVOICE_NUMBER{1, 54};
inline constexpr FieldRef BL_CTL_AR_COMPANY{1, 55};
inline constexpr FieldRef BL_CTL_OE_COMPANY{1, 56};
inline constexpr FieldRef BL_CTL_IN_COMPANY{1, 57};
inline constexpr FieldRef BL_CTL_FREIGHT_TAXABLE{1, 58};
inline constexpr FieldRef BL_CTL_DECIMALS1{1, 59};
inline constexpr FieldRef BL_CTL_DECIMALS2{1, 60};
inline constexpr FieldRef BL_CTL_DECIMALS3{1, 61};
inline constexpr FieldRef BL_CTL_DECIMALS4{1, 62};
inline constexpr FieldRef BL_CTL_USE_BOXES{1, 63};
inline constexpr FieldRef BL_CTL_DEFAULT_WAREHOUSE{1, 109};
inline constexpr FieldRef BL_CTL_NI_ITEM{1, 117};
inline constexpr FieldRef BL_CTL_NI_DESCRIPTION{1, 118};
inline constexpr FieldRef BL_CTL_NI_ACCOUNT{1, 119};
inline constexpr FieldRef BL_CTL_NI_TAX_FLAG{1, 120};
inline constexpr FieldRef BL_CTL_MISC_ACCOUNT{1, 142};
inline constexpr FieldRef BL_CTL_COST_EDIT{1, 163};
inline constexpr FieldRef BL_CTL_COST_ON_LINES{1, 181};
inline constexpr FieldRef BL_CTL_INVOICE_LAYOUT{1, 182};
inline constexpr FieldRef BL_CTL_TAX_TOTALS{1, 187};

// ---- InvoiceSerial (file 3, group 2) ----
inline constexpr FieldRef BL_SER_FIRST_BOX{2, 47};
inline constexpr FieldRef BL_SER_LAST_BOX{2, 48};
inline constexpr FieldRef BL_SER_LINE_REC{2, 65};
inline constexpr FieldRef BL_SER_NEXT{2, 66};
inline constexpr FieldRef BL_SER_PREV{2, 67};
inline constexpr FieldRef BL_SER_NUMBER{2, 99};
inline constexpr FieldRef BL_SER_FIELD100{2, 100};  // the order serial's, carried unchanged
inline constexpr FieldRef BL_SER_COST{2, 101};
inline constexpr FieldRef BL_SER_PRICE{2, 102};
inline constexpr FieldRef BL_SER_ORDER_QTY{2, 103};
inline constexpr FieldRef BL_SER_QTY{2, 114};
inline constexpr FieldRef BL_SER_FIELD115{2, 115};  // the order serial's, carried unchanged

// ---- InvoiceBox (file 4, group 2) ----
inline constexpr FieldRef BL_BOX_WEIGHT{2, 28};
inline constexpr FieldRef BL_BOX_OWNER_REC{2, 65};
inline constexpr FieldRef BL_BOX_NEXT{2, 66};
inline constexpr FieldRef BL_BOX_PREV{2, 67};
inline constexpr FieldRef BL_BOX_NUMBER{2, 94};
inline constexpr FieldRef BL_BOX_FREIGHT{2, 95};
inline constexpr FieldRef BL_BOX_VALUE{2, 96};
inline constexpr FieldRef BL_BOX_QTY{2, 97};
inline constexpr FieldRef BL_BOX_OWNER_KIND{2, 98};
inline constexpr FieldRef BL_BOX_MIN_WEIGHT{2, 150};

// ---- status letters (box kinds: BOX_OWNER_* of oe/oe_records.h) ----
inline constexpr char BL_STATUS_PRINTED = 'Y';         // header 50: printed, ready to post
inline constexpr char BL_STATUS_POSTED = 'U';          // header 50: posted to receivables
inline constexpr char BL_POST_STATUS_INVENTORY = 'I';  // line 90: posted to inventory
inline constexpr char BL_POST_STATUS_AR = 'B';         // line 90: posted to receivables

// The slots of the billing files the program opened, by file number (-1
// when not open); the pricing and chain routines find their files here.
inline constexpr int BL_SLOT_TABLE = 10;  // file numbers 0..9
extern int bl_slot[BL_SLOT_TABLE];

// Sets every entry of bl_slot to -1 (program start).
void bl_clear_slots();
