// Records of the modules that order entry and billing read and update but do
// not own: receivables (KXAR), inventory (KXIN) and purchasing (KXPO). Their
// files are opened "%s%4s%2s%02d.DAT" with the linked module's code and the
// company that the order-entry control record names (fields 55, 57, 64;
// oe/oe_records.h) through that module's own dictionary. Only the fields the
// system uses are named; types and lengths are the dictionaries'
// (kit/dict/KXAR.toml, KXIN.toml, KXPO.toml).
//
// The copy tables list {source field, target field} pairs in the order they
// are copied: customer -> order header when a customer is chosen, header ->
// customer when a customer is added from an order, ship-to -> header.
#pragma once

#include "oe/oe_records.h"

// The codes fill the leading %s of the file name and choose the dictionary, so a FieldRef below
// has its meaning only with a slot of the same module.
inline constexpr char AR_MODULE[] = "KXAR";
inline constexpr char IN_MODULE[] = "KXIN";
inline constexpr char PO_MODULE[] = "KXPO";

// ---- receivables files ----
inline constexpr int AR_FILE_CUSTOMERS = 1;
// Index numbers come from the same series as the file numbers, here and in the other two modules,
// so 2 is not free for a data file.
inline constexpr int AR_IDX_CUSTOMER_NUMBER = 2;
inline constexpr int AR_FILE_OPEN_ITEMS = 6;
inline constexpr int AR_FILE_OPEN_ITEM_DETAIL = 7;
inline constexpr int AR_FILE_SALESPERSONS = 9;
inline constexpr int AR_FILE_SALES_ACCOUNTS = 11;
inline constexpr int AR_FILE_TAX_CODES = 12;
inline constexpr int AR_FILE_LINE_CODES = 13;  // records named by order line field 84
inline constexpr int AR_FILE_SHIP_TO = 15;
inline constexpr int AR_FILE_JOURNAL = 16;
inline constexpr int AR_FILE_SALES_HISTORY = 17;
// The highest number in use, not a count of the names above. Slots are looked up by file number
// starting at 1, so a table of them needs one entry more than this.
inline constexpr int AR_FILE_COUNT = 17;

// ---- CustomerRecord (file 1, group 2) ----
inline constexpr FieldRef AR_CUST_NUMBER{2, 18};
// Copied twice when a customer is chosen, to header 7 and again to header 13, as are the address
// lines, the ZIP and the telephone number to their own two targets. A change in the dictionary
// here therefore touches two header fields.
inline constexpr FieldRef AR_CUST_NAME{2, 19};
inline constexpr FieldRef AR_CUST_ADDR1{2, 20};
inline constexpr FieldRef AR_CUST_ADDR2{2, 21};
inline constexpr FieldRef AR_CUST_ADDR3{2, 22};
inline constexpr FieldRef AR_CUST_ZIP{2, 23};
// In neither copy table: choosing a customer does not bring it into the order, and adding a
// customer from an order does not fill it.
inline constexpr FieldRef AR_CUST_CONTACT{2, 24};
inline constexpr FieldRef AR_CUST_PHONE{2, 25};
inline constexpr FieldRef AR_CUST_CATEGORY{2, 26};
// The credit test on an order takes a limit of 0 as no limit, not as no credit.
inline constexpr FieldRef AR_CUST_CREDIT_LIMIT{2, 27};
// In 28 to 37 an accumulated figure has the number of its current one plus 5, as sales 28 and 33.
// The cost pair, 169 and 170 below, does not follow this, so do not compute its number that way.
inline constexpr FieldRef AR_CUST_SALES_CURRENT{2, 28};
inline constexpr FieldRef AR_CUST_CHARGES_CURRENT{2, 29};
inline constexpr FieldRef AR_CUST_DISCOUNTS_CURRENT{2, 30};
inline constexpr FieldRef AR_CUST_PAYMENTS_CURRENT{2, 31};
inline constexpr FieldRef AR_CUST_RESALE_CURRENT{2, 32};
inline constexpr FieldRef AR_CUST_SALES_ACCUM{2, 33};
inline constexpr FieldRef AR_CUST_CHARGES_ACCUM{2, 34};
inline constexpr FieldRef AR_CUST_DISCOUNTS_ACCUM{2, 35};
inline constexpr FieldRef AR_CUST_PAYMENTS_ACCUM{2, 36};
inline constexpr FieldRef AR_CUST_RESALE_ACCUM{2, 37};
inline constexpr FieldRef AR_CUST_LAST_INVOICE_DATE{2, 38};
inline constexpr FieldRef AR_CUST_SALESPERSON{2, 39};
// The four areas go to header 30 to 33. A ship-to brings its own from 154 to 157 into the same
// four header fields.
inline constexpr FieldRef AR_CUST_TAX_AREA1{2, 40};
inline constexpr FieldRef AR_CUST_TAX_AREA2{2, 41};
inline constexpr FieldRef AR_CUST_TAX_AREA3{2, 42};
inline constexpr FieldRef AR_CUST_TAX_AREA4{2, 43};
inline constexpr FieldRef AR_CUST_SHIP_VIA{2, 44};
// Goes to header 25. A class n from 1 up selects the price level in field IN_PRICE_LEVEL_BASE + n
// of the item's price group; with class 0 an item sells at its base price.
inline constexpr FieldRef AR_CUST_PRICE_CLASS{2, 46};
inline constexpr FieldRef AR_CUST_BALANCE{2, 47};
inline constexpr FieldRef AR_CUST_TAX_EXEMPT{2, 49};
inline constexpr FieldRef AR_CUST_FIRST_OPEN_ITEM{2, 52};
inline constexpr FieldRef AR_CUST_LAST_OPEN_ITEM{2, 53};
inline constexpr FieldRef AR_CUST_FIRST_SHIP_TO{2, 54};
inline constexpr FieldRef AR_CUST_OPEN_AMOUNT{2, 56};
inline constexpr FieldRef AR_CUST_CASH_ONLY{2, 57};
inline constexpr FieldRef AR_CUST_CARRIER{2, 58};
// The terms do not keep their order in the header: the two day counts 59 and 61 go to 40 and 41,
// the two days of the month 60 and 62 go to 111 and 112, and the percent 63 goes to 42.
inline constexpr FieldRef AR_CUST_DUE_DAYS{2, 59};
inline constexpr FieldRef AR_CUST_DUE_DAY_OF_MONTH{2, 60};
inline constexpr FieldRef AR_CUST_DISCOUNT_DAYS{2, 61};
inline constexpr FieldRef AR_CUST_DISCOUNT_DAY_OF_MONTH{2, 62};
inline constexpr FieldRef AR_CUST_DISCOUNT_PCT{2, 63};
inline constexpr FieldRef AR_CUST_TERMS{2, 66};
inline constexpr FieldRef AR_CUST_COST_CURRENT{2, 169};
inline constexpr FieldRef AR_CUST_COST_ACCUM{2, 170};
inline constexpr FieldRef AR_CUST_TAX_ID{2, 302};

// ---- ArControl (file 1, record 0, group 1) ----
inline constexpr FieldRef AR_CTL_CUSTOMERS_USED{1, 2};
// Field 3 of group 1 is also AR_SLS_HIGHEST and AR_ACCT_HIGHEST. Only the slot passed with it
// decides which file's figure is read.
inline constexpr FieldRef AR_CTL_CUSTOMERS_MAX{1, 3};
inline constexpr FieldRef AR_CTL_COST_DECIMALS{1, 5};
inline constexpr FieldRef AR_CTL_AMOUNT_DECIMALS{1, 6};
// A plain number because the field is computed: kind 3 is field 13 and kind 7 is field 17. A kind
// outside 3 to 7 would land on a field that is not one of these.
inline constexpr int AR_CTL_CHARGE_CUSTOMER_BASE = 10;  // field = payment kind (3-7) + 10
inline constexpr FieldRef AR_CTL_COMPANY_TAX_ID{1, 174};
inline constexpr FieldRef AR_CTL_HISTORY_PRICE_DECIMALS{1, 175};

// ---- salespersons (file 9) and sales accounts (file 11) ----
inline constexpr FieldRef AR_SLS_SALE_CODE{2, 105};
inline constexpr FieldRef AR_SLS_HIGHEST{1, 3};
inline constexpr FieldRef AR_ACCT_NAME{2, 120};
inline constexpr FieldRef AR_ACCT_DEFAULT_SALESPERSON{2, 124};
inline constexpr FieldRef AR_ACCT_SALE_CODE{2, 105};
inline constexpr FieldRef AR_ACCT_HIGHEST{1, 3};
inline constexpr FieldRef AR_CTL_DISCOUNT_ACCOUNT{1, 109};
// Kind 1 is field 112 and kind 8 is field 119. The base itself, 111, belongs to no kind, since
// kinds start at 1 here.
inline constexpr int AR_CTL_PAYMENT_ACCOUNT_BASE = 111;  // field = payment kind (1-8) + 111
inline constexpr FieldRef AR_CTL_FREIGHT_ACCOUNT_TAXED{1, 181};
inline constexpr FieldRef AR_CTL_FREIGHT_ACCOUNT_UNTAXED{1, 182};

// ---- ShipToRecord (file 15) ----
inline constexpr FieldRef AR_SHIP_NAME{2, 19};
inline constexpr FieldRef AR_SHIP_ADDR1{2, 20};
inline constexpr FieldRef AR_SHIP_ADDR2{2, 21};
inline constexpr FieldRef AR_SHIP_ADDR3{2, 22};
inline constexpr FieldRef AR_SHIP_ZIP{2, 23};
inline constexpr FieldRef AR_SHIP_VIA{2, 44};
inline constexpr FieldRef AR_SHIP_CARRIER{2, 58};
inline constexpr FieldRef AR_SHIP_NEXT{2, 70};
inline constexpr FieldRef AR_SHIP_CODE{2, 153};
inline constexpr FieldRef AR_SHIP_TAX_AREA1{2, 154};
inline constexpr FieldRef AR_SHIP_TAX_AREA2{2, 155};
inline constexpr FieldRef AR_SHIP_TAX_AREA3{2, 156};
inline constexpr FieldRef AR_SHIP_TAX_AREA4{2, 157};

// ---- TaxCodeRecord (file 12, record n = tax code n) ----
inline constexpr FieldRef AR_TAX_NAME{2, 129};
inline constexpr FieldRef AR_TAX_RATE{2, 130};
inline constexpr FieldRef AR_TAX_LIMIT{2, 131};
inline constexpr FieldRef AR_TAX_LIMIT_KIND{2, 132};
inline constexpr FieldRef AR_TAX_ACCOUNT{2, 133};
inline constexpr FieldRef AR_TAX_BRACKET{2, 134};
inline constexpr FieldRef AR_TAX_ROUNDING{2, 135};
inline constexpr FieldRef AR_TAX_NEXT_CODE{2, 137};
inline constexpr FieldRef AR_TAX_BASIS{2, 225};
// The two values of AR_TAX_LIMIT_KIND named here; they are single characters, unlike the numeric
// values of AR_TAX_BASIS that follow.
inline constexpr char AR_TAX_LIMIT_PER_BRACKET = 'L';
inline constexpr char AR_TAX_LIMIT_MINIMUM = 'B';
inline constexpr int AR_TAX_BASIS_TOTAL = 0;
inline constexpr int AR_TAX_BASIS_AMOUNT = 1;
inline constexpr int AR_TAX_BASIS_UNIT = 2;

// ---- OpenItem (file 6) and OpenItemDetail (file 7) ----
inline constexpr FieldRef AR_OI_CUSTOMER_REC{2, 69};
inline constexpr FieldRef AR_OI_NEXT{2, 70};
inline constexpr FieldRef AR_OI_PREV{2, 71};
inline constexpr FieldRef AR_OI_INVOICE_NUMBER{2, 72};
inline constexpr FieldRef AR_OI_DATE{2, 73};
inline constexpr FieldRef AR_OI_DISCOUNT_DATE{2, 74};
inline constexpr FieldRef AR_OI_DUE_DATE{2, 75};
inline constexpr FieldRef AR_OI_KIND{2, 76};
inline constexpr FieldRef AR_OI_CARRIER{2, 77};
inline constexpr FieldRef AR_OI_AMOUNT{2, 78};
inline constexpr FieldRef AR_OI_OPEN_AMOUNT{2, 79};
inline constexpr FieldRef AR_OI_REFERENCE{2, 80};
inline constexpr FieldRef AR_OI_DISCOUNT_PCT{2, 63};
inline constexpr FieldRef AR_OI_FIRST_DETAIL{2, 52};
inline constexpr FieldRef AR_OI_LAST_DETAIL{2, 53};
// Group 1, unlike its neighbours: it is not a field of a single open item's group 2.
inline constexpr FieldRef AR_OI_CONTROL_TOTAL{1, 64};
inline constexpr FieldRef AR_OID_OPEN_ITEM{2, 69};
inline constexpr FieldRef AR_OID_NEXT{2, 70};
inline constexpr FieldRef AR_OID_PREV{2, 71};
inline constexpr FieldRef AR_OID_AMOUNT{2, 78};
inline constexpr FieldRef AR_OID_ACCOUNT{2, 81};
inline constexpr FieldRef AR_OID_SALESPERSON{2, 82};
inline constexpr FieldRef AR_OID_SALE_CODE{2, 83};
inline constexpr FieldRef AR_OID_COST{2, 84};
inline constexpr FieldRef AR_OID_LINE_CODE{2, 86};
inline constexpr FieldRef AR_OID_SALE_TYPE{2, 87};
inline constexpr FieldRef AR_OID_CODE{2, 88};

// ---- inventory files ----
inline constexpr int IN_FILE_ITEMS = 1;
inline constexpr int IN_IDX_ITEM_NUMBER = 3;
inline constexpr int IN_IDX_ITEM_CODE2 = 4;
// One file for five sorts of record: price, charge, warehouse, layer and vendor. What a field such
// as 93 or 97 means depends on the sort of record in the buffer.
inline constexpr int IN_FILE_ITEM_STOCK = 6;
inline constexpr int IN_FILE_ITEM_TEXT = 7;
inline constexpr int IN_FILE_SERIALS = 8;
inline constexpr int IN_FILE_COMPONENTS = 9;
inline constexpr int IN_FILE_COMMITMENTS = 10;
// An item's price group number is the record number in this file: group 2 is read as record 2.
inline constexpr int IN_FILE_PRICES = 11;
inline constexpr int IN_FILE_TRANSACTIONS = 12;
inline constexpr int IN_FILE_UNIT_CLASSES = 13;
inline constexpr int IN_FILE_COUNT = 13;

// ---- InControl (file 1, record 0, group 1) ----
inline constexpr FieldRef IN_CTL_COST_DECIMALS{1, 74};
inline constexpr FieldRef IN_CTL_PRICE_DECIMALS{1, 75};
inline constexpr FieldRef IN_CTL_QTY_DECIMALS{1, 76};
inline constexpr FieldRef IN_CTL_DECIMALS4{1, 77};
inline constexpr FieldRef IN_CTL_USE_COMPONENTS{1, 79};
inline constexpr FieldRef IN_CTL_USE_SERIALS{1, 80};
inline constexpr FieldRef IN_CTL_USE_COMMITMENTS{1, 81};
inline constexpr FieldRef IN_CTL_USE_VENDOR_RECORDS{1, 84};
inline constexpr FieldRef IN_CTL_USE_WAREHOUSES{1, 85};
inline constexpr FieldRef IN_CTL_FIFO_COSTING{1, 90};
inline constexpr FieldRef IN_CTL_KEEP_HISTORY{1, 234};

// ---- ItemRecord (file 1, group 2) ----
inline constexpr FieldRef IN_ITEM_NUMBER{2, 5};
inline constexpr FieldRef IN_ITEM_CODE2{2, 6};
inline constexpr FieldRef IN_ITEM_DESCRIPTION{2, 7};
// The group named here is not always the one that prices the item, since a running period can hand
// it to another group (IN_PRICE_PERIOD_GROUP).
inline constexpr FieldRef IN_ITEM_PRICE_GROUP{2, 9};
inline constexpr FieldRef IN_ITEM_BIN{2, 10};
inline constexpr FieldRef IN_ITEM_NO_DROP_SHIP{2, 11};
inline constexpr FieldRef IN_ITEM_IS_KIT{2, 12};
// Selects the selling unit. Item quantities are kept in the stock unit, while an order line counts
// in the selling unit, so a value must be converted when it passes between them.
inline constexpr FieldRef IN_ITEM_UNIT_CLASS{2, 14};
inline constexpr FieldRef IN_ITEM_UNIT_WEIGHT{2, 15};
inline constexpr FieldRef IN_ITEM_FIRST_TEXT{2, 16};
inline constexpr FieldRef IN_ITEM_FIRST_COMMIT{2, 18};
inline constexpr FieldRef IN_ITEM_LAST_COMMIT{2, 19};
inline constexpr FieldRef IN_ITEM_FIRST_SERIAL{2, 20};
inline constexpr FieldRef IN_ITEM_LAST_SERIAL{2, 21};
inline constexpr FieldRef IN_ITEM_FIRST_COMPONENT{2, 22};
// Fields 24 to 31 named here lead to records of file 6, not to the price groups of file 11, which
// are reached through field 9.
inline constexpr FieldRef IN_ITEM_FIRST_PRICE{2, 24};
inline constexpr FieldRef IN_ITEM_CHARGE_REC{2, 25};
inline constexpr FieldRef IN_ITEM_FIRST_VENDOR_REC{2, 26};
inline constexpr FieldRef IN_ITEM_FIRST_LAYER{2, 28};
inline constexpr FieldRef IN_ITEM_LAST_LAYER{2, 29};
inline constexpr FieldRef IN_ITEM_FIRST_WAREHOUSE{2, 30};
inline constexpr FieldRef IN_ITEM_LAST_WAREHOUSE{2, 31};
inline constexpr FieldRef IN_ITEM_TAX_FLAG{2, 32};
inline constexpr FieldRef IN_ITEM_COST{2, 100};
inline constexpr FieldRef IN_ITEM_COST_OF_SALES{2, 101};
inline constexpr FieldRef IN_ITEM_COST_OF_SALES_ACCUM{2, 102};
inline constexpr FieldRef IN_ITEM_AVERAGE_COST{2, 103};
inline constexpr FieldRef IN_ITEM_PRICE{2, 120};
inline constexpr FieldRef IN_ITEM_SALES{2, 121};
inline constexpr FieldRef IN_ITEM_SALES_ACCUM{2, 122};
// What is available is this less field 142, turned into the selling unit: committing two dozen
// lowers the available quantity of an item sold by the dozen by 2, not by 24.
inline constexpr FieldRef IN_ITEM_QTY_ON_HAND{2, 140};
inline constexpr FieldRef IN_ITEM_QTY_ON_ORDER{2, 141};
// Counted in the stock unit: a line of 5 cases of 24 adds 120, and changing it to 6 makes that
// 144. A drop-ship line adds nothing. Other stations update it too, so it is rewritten only while
// the item record is locked.
inline constexpr FieldRef IN_ITEM_QTY_COMMITTED{2, 142};
inline constexpr FieldRef IN_ITEM_QTY_SOLD{2, 146};
inline constexpr FieldRef IN_ITEM_QTY_SOLD_ACCUM{2, 147};
inline constexpr FieldRef IN_ITEM_DISCOUNTS{2, 232};
inline constexpr FieldRef IN_ITEM_DISCOUNTS_ACCUM{2, 233};

// ---- item stock records (file 6): price, charge, warehouse, layer, vendor ----
inline constexpr FieldRef IN_STOCK_OWNER{2, 33};
inline constexpr FieldRef IN_STOCK_NEXT{2, 34};
inline constexpr FieldRef IN_STOCK_PREV{2, 35};
inline constexpr FieldRef IN_STOCK_KIND{2, 92};
inline constexpr FieldRef IN_STOCK_AMOUNT{2, 93};  // price, charge, unit cost, vendor cost
// Breaks are in the stock unit. With breaks at 1, 120 and 600, an order of 10 dozen is 120 and
// just reaches the second one.
inline constexpr FieldRef IN_STOCK_QTY{2, 94};     // quantity break, quantity, quantity left
inline constexpr FieldRef IN_STOCK_WAREHOUSE{2, 95};
inline constexpr FieldRef IN_STOCK_LEVEL{2, 96};  // price level; purchase unit class
inline constexpr FieldRef IN_STOCK_BIN{2, 97};    // bin; vendor number
inline constexpr int IN_STOCK_KIND_ITEM_WAREHOUSE = 4;
inline constexpr int IN_STOCK_KIND_SERIAL_WAREHOUSE = 5;
// Not a level of its own but the mark for pricing by quantity. A break price of 0.27 for the stock
// unit comes to 3.24 by the dozen.
inline constexpr int IN_STOCK_LEVEL_QTY_BREAK = 255;

// ---- ItemPriceRecord (file 11) ----
inline constexpr int IN_PRICE_LEVEL_BASE = 52;  // field 52 + n: price level of price class n
inline constexpr FieldRef IN_PRICE_SALE_CODE{2, 62};
inline constexpr FieldRef IN_PRICE_SALES_ACCOUNT{2, 63};
inline constexpr FieldRef IN_PRICE_PERIOD_START{2, 64};
// A day number, like the date of the order. With the end set to the day before today the period is
// over and the group's own levels count again.
inline constexpr FieldRef IN_PRICE_PERIOD_END{2, 65};
// The group that replaces this one while the period lasts: group 2 naming group 3 makes an item of
// group 2 take its levels from group 3.
inline constexpr FieldRef IN_PRICE_PERIOD_GROUP{2, 66};
inline constexpr FieldRef IN_PRICE_TAX_CODE{2, 239};

// ---- unit class (file 13) ----
inline constexpr FieldRef IN_UNIT_FACTOR{2, 72};
inline constexpr FieldRef IN_UNIT_TEXT{2, 73};
inline constexpr FieldRef IN_UNIT_DIRECTION{2, 208};

// ---- CommitmentRecord (file 10) ----
inline constexpr FieldRef IN_COMMIT_ITEM{2, 33};
inline constexpr FieldRef IN_COMMIT_NEXT{2, 34};
inline constexpr FieldRef IN_COMMIT_PREV{2, 35};
inline constexpr FieldRef IN_COMMIT_SERIAL{2, 38};
inline constexpr FieldRef IN_COMMIT_CUSTOMER{2, 48};
inline constexpr FieldRef IN_COMMIT_DATE{2, 49};
inline constexpr FieldRef IN_COMMIT_ORDER_NUMBER{2, 50};
inline constexpr FieldRef IN_COMMIT_KIND{2, 51};
inline constexpr FieldRef IN_COMMIT_WAREHOUSE{2, 70};
inline constexpr FieldRef IN_COMMIT_PRICE{2, 120};
// The number of the item's committed total, but in file 10 it is the quantity of one commitment.
inline constexpr FieldRef IN_COMMIT_QTY{2, 142};
inline constexpr FieldRef IN_COMMIT_PARENT{2, 231};
inline constexpr char IN_COMMIT_ORDER = 'O';
inline constexpr char IN_COMMIT_BACK_ORDER = 'B';

// ---- ItemSerialRecord (file 8) ----
inline constexpr FieldRef IN_SER_ITEM{2, 33};
inline constexpr FieldRef IN_SER_NEXT{2, 34};
inline constexpr FieldRef IN_SER_PREV{2, 35};
inline constexpr FieldRef IN_SER_NUMBER{2, 38};
// Quantity, cost, price and the two warehouse links have the numbers they have in the item record,
// so the slot must be that of file 8 to reach the serial's own values.
inline constexpr FieldRef IN_SER_QTY{2, 140};
inline constexpr FieldRef IN_SER_COST{2, 100};
inline constexpr FieldRef IN_SER_PRICE{2, 120};
inline constexpr FieldRef IN_SER_FIRST_WAREHOUSE{2, 30};
inline constexpr FieldRef IN_SER_LAST_WAREHOUSE{2, 31};
inline constexpr FieldRef IN_SER_CUSTOMER_NAME{2, 41};
inline constexpr FieldRef IN_SER_SALE_DATE{2, 46};
inline constexpr FieldRef IN_SER_CUSTOMER{2, 48};
inline constexpr FieldRef IN_SER_CREATED{2, 43};

// ---- item text (file 7), components (file 9), transactions (file 12) ----
inline constexpr FieldRef IN_TEXT_NEXT{2, 34};
inline constexpr FieldRef IN_TEXT_LINE{2, 36};
inline constexpr FieldRef IN_TEXT_KIND{2, 37};
inline constexpr int IN_TEXT_KIND_PRINTED = 4;
inline constexpr FieldRef IN_COMP_NEXT{2, 34};
inline constexpr FieldRef IN_COMP_ITEM{2, 47};
inline constexpr FieldRef IN_COMP_QTY{2, 148};
inline constexpr FieldRef IN_TRN_ITEM_NUMBER{2, 5};
// Field 34 is the next link in the other inventory records named here; in a transaction it is the
// item's record, so a chain walk must not follow it.
inline constexpr FieldRef IN_TRN_ITEM_REC{2, 34};
inline constexpr FieldRef IN_TRN_SERIAL{2, 38};
inline constexpr FieldRef IN_TRN_KIND{2, 67};
inline constexpr FieldRef IN_TRN_DATE{2, 68};
inline constexpr FieldRef IN_TRN_SOURCE{2, 69};
inline constexpr FieldRef IN_TRN_WAREHOUSE{2, 70};
inline constexpr FieldRef IN_TRN_AMOUNT{2, 100};
inline constexpr FieldRef IN_TRN_PRICE{2, 120};
inline constexpr FieldRef IN_TRN_QTY{2, 149};

// ---- purchasing files ----
inline constexpr int PO_FILE_VENDORS = 1;
inline constexpr int PO_FILE_PO_HEADERS = 3;
inline constexpr int PO_FILE_PO_LINES = 4;
inline constexpr int PO_FILE_PO_EXTRA = 5;
inline constexpr int PO_IDX_VENDOR_NUMBER = 8;
// A field of group 1, though it stands among file and index numbers.
inline constexpr FieldRef PO_CTL_NEXT_PO_NUMBER{1, 38};
inline constexpr int PO_FILE_ACCOUNTS = 6;
inline constexpr int PO_IDX_PO_NUMBER = 9;
inline constexpr int PO_IDX_HISTORY_PO_NUMBER = 13;

// ---- VendorRecord (file 1) ----
inline constexpr FieldRef PO_VEND_NUMBER{2, 5};
// Both bounds are field numbers and both belong to the range, so a loop runs seven times and must
// include 12; 13 is already the terms.
inline constexpr int PO_VEND_FIRST_ADDRESS = 6;  // 6-12 name, address, ZIP, telephone, contact
inline constexpr int PO_VEND_LAST_ADDRESS = 12;
inline constexpr FieldRef PO_VEND_TERMS{2, 13};
inline constexpr FieldRef PO_VEND_LAST_PURCHASE{2, 15};
inline constexpr FieldRef PO_VEND_PURCHASES{2, 17};
inline constexpr FieldRef PO_VEND_PURCHASES_ACCUM{2, 18};

// ---- PoHeader (file 3) ----
inline constexpr FieldRef PO_HDR_VENDOR{2, 5};
// Only the first of five consecutive fields has a name; the others are reached by adding 1 to 4,
// and 33 after them is the telephone number.
inline constexpr FieldRef PO_HDR_SHIP_NAME{2, 28};  // 28-32 name, three address lines, ZIP
inline constexpr FieldRef PO_HDR_SHIP_PHONE{2, 33};
inline constexpr FieldRef PO_HDR_SHIP_VIA{2, 34};
inline constexpr FieldRef PO_HDR_NUMBER{2, 47};
inline constexpr FieldRef PO_HDR_TERMS{2, 49};
inline constexpr FieldRef PO_HDR_FOB{2, 50};
inline constexpr FieldRef PO_HDR_FLAG51{2, 51};
inline constexpr FieldRef PO_HDR_DATE{2, 53};
inline constexpr FieldRef PO_HDR_WAREHOUSE{2, 56};
inline constexpr FieldRef PO_HDR_ORDER_NUMBER{2, 57};
inline constexpr FieldRef PO_HDR_FLAG58{2, 58};
inline constexpr FieldRef PO_HDR_FLAG59{2, 59};
inline constexpr FieldRef PO_HDR_FLAG60{2, 60};
inline constexpr FieldRef PO_HDR_TOTAL{2, 61};
inline constexpr FieldRef PO_HDR_FIRST_LINE{2, 93};
inline constexpr FieldRef PO_HDR_LAST_LINE{2, 94};

// ---- PoLine (file 4) and PoLineHistory (file 5) ----
inline constexpr FieldRef PO_LINE_HEADER{2, 62};
inline constexpr FieldRef PO_LINE_NEXT{2, 63};
inline constexpr FieldRef PO_LINE_PREV{2, 64};
inline constexpr FieldRef PO_LINE_ITEM_NUMBER{2, 65};
inline constexpr FieldRef PO_LINE_DESCRIPTION{2, 66};
inline constexpr FieldRef PO_LINE_SERIALIZED{2, 67};
inline constexpr FieldRef PO_LINE_ITEM_REC{2, 68};
inline constexpr FieldRef PO_LINE_QTY{2, 69};
inline constexpr FieldRef PO_LINE_QTY_RECEIVED{2, 73};
inline constexpr FieldRef PO_LINE_QTY_OPEN{2, 74};
inline constexpr FieldRef PO_LINE_ACCOUNT{2, 75};
inline constexpr FieldRef PO_LINE_UNIT_COST{2, 76};
inline constexpr FieldRef PO_LINE_ITEM_CODE2{2, 95};
inline constexpr FieldRef PO_HIST_KIND{2, 77};
inline constexpr FieldRef PO_HIST_QTY{2, 79};
inline constexpr FieldRef PO_HIST_DATE{2, 80};
// A terminated string, which can be put into a text field as it stands. The single-character
// constants need a two-byte text built first, as the order's bill status does.
inline constexpr char PO_HIST_KIND_ORDERED[] = "O";

// ---- PoAccount (file 6, record n = account n) ----
inline constexpr FieldRef PO_ACCT_HIGHEST{1, 3};
inline constexpr FieldRef PO_ACCT_PURCHASES{2, 84};
inline constexpr FieldRef PO_ACCT_PURCHASES_ACCUM{2, 86};

// ---- copy tables ----
struct FieldCopy {
  // A source may occur in several pairs of one table; customer 19 fills two header fields.
  int from;  // field number in the source record (group 2)
  // No table names a target twice, but the ship-to table writes header 13 to 17, 23, 26 and 30 to
  // 33, which the customer table also fills. Applied before the customer table, the ship-to's
  // values would be lost. Header 13 to 17 and 108 are not copied back to a customer added from an
  // order.
  int to;    // field number in the target record (group 2)
};

// Customer -> order header when a customer is chosen (28 pairs, in order).
inline constexpr FieldCopy OE_COPY_CUSTOMER_TO_HEADER[] = {
    {18, 6},   {19, 7},  {20, 8},  {21, 9},   {22, 10}, {23, 11},  {25, 12},
    {39, 24},  {40, 30}, {41, 31}, {42, 32},  {43, 33}, {44, 26},  {46, 25},
    {49, 107}, {58, 23}, {59, 40}, {60, 111}, {61, 41}, {62, 112}, {63, 42},
    {19, 13},  {20, 14}, {21, 15}, {22, 16},  {23, 17}, {25, 108}, {66, 22},
};

// Order header -> a customer added from an order (22 pairs, in order).
inline constexpr FieldCopy OE_COPY_HEADER_TO_CUSTOMER[] = {
    {6, 18},   {7, 19},  {8, 20},  {9, 21},   {10, 22},  {11, 23}, {12, 25}, {22, 66},
    {23, 58},  {24, 39}, {25, 46}, {26, 44},  {30, 40},  {31, 41}, {32, 42}, {33, 43},
    {107, 49}, {40, 59}, {41, 61}, {111, 60}, {112, 62}, {42, 63},
};

// Ship-to -> order header (11 pairs, in order).
inline constexpr FieldCopy OE_COPY_SHIP_TO_TO_HEADER[] = {
    {19, 13},  {20, 14},  {21, 15},  {22, 16}, {23, 17}, {154, 30},
    {155, 31}, {156, 32}, {157, 33}, {44, 26}, {58, 23},
};
