// The order-entry module's data: its ten files, the fields of its records by
// group and number, the status letters and values, and the quantity rule.
//
// Files "%s%4s%2s%02d.DAT" (directory, "KXOE", company, file number), opened
// by number through the module's dictionary (lib/dd.h). Record 0 of each file
// starts with the RecordFileHeader (lib/rec.h).
//
//   FILE CONSTANT                  CONTENT
//   1    OE_FILE_ORDER_HEADERS     OrderHeader per order (group 2)
//   2    OE_FILE_ORDER_LINES       OrderLine per line (group 2); record 0 OeControl (group 1)
//   3    OE_IDX_ORDER_NUMBER       key index of file 1 on header field 5
//   4    OE_IDX_LINE_ITEM          key index of file 2 on line field 68
//   5    OE_IDX_CUSTOMER_PO        key index of file 1 on header field 46
//   6    OE_IDX_CUSTOMER_NUMBER    key index of file 1 on header field 6
//   7    OE_IDX_CUSTOMER_NAME      key index of file 1 on header field 7
//   8    OE_FILE_BOXES             OrderBox per box of an order, a line or a serial record
//   9    OE_FILE_LINE_SERIALS      OrderSerial per serial or lot number shipped on a line
//   10   OE_IDX_SALESPERSON        key index of file 1 on header field 24
//
// Every field is a FieldRef {group, number}: group 1 the control record
// (record 0), group 2 a data record. Types and lengths are the dictionary's
// (kit/dict/KXOE.toml); no code depends on a field's byte position.
//
// Quantity rule of a line: ordered (73) = billed to date (74) + picked not yet
// billed (92) + back-ordered (83). A new line starts with 83 = 73 and
// 74 = 92 = 0; each change of 73 adds the same difference to 83 (and, for a
// stock line, to 122). A line whose field 71 is ITEM_REC_DELETED_LINE keeps its
// record and its place in the chain until Update Inventory or a deletion
// removes it; listing, printing, picking, posting and transfer pass over it.
//
// Chains: an order owns its lines (header 44/45) and boxes (header 47/48), a
// line its boxes (line 47/48) and serial records (line 87/88), a serial record
// its boxes (serial 47/48); each member holds next (66) and previous (67),
// 0 ending the chain. They are changed through OrderChain (oe/oe_chain.h).
#pragma once

#include <cstdint>

#include "lib/dd.h"  // FieldRef

inline constexpr int OE_GROUP_CONTROL = 1;
inline constexpr int OE_GROUP_DATA = 2;

inline constexpr char OE_MODULE[] = "KXOE";

// ---- files ----
inline constexpr int OE_FILE_ORDER_HEADERS = 1;
inline constexpr int OE_FILE_ORDER_LINES = 2;
inline constexpr int OE_IDX_ORDER_NUMBER = 3;
inline constexpr int OE_IDX_LINE_ITEM = 4;
inline constexpr int OE_IDX_CUSTOMER_PO = 5;
inline constexpr int OE_IDX_CUSTOMER_NUMBER = 6;
inline constexpr int OE_IDX_CUSTOMER_NAME = 7;
inline constexpr int OE_FILE_BOXES = 8;
inline constexpr int OE_FILE_LINE_SERIALS = 9;
inline constexpr int OE_IDX_SALESPERSON = 10;
inline constexpr int OE_FILE_COUNT = 10;

// ---- OrderHeader (file 1, group 2) ----
inline constexpr FieldRef OE_HDR_ORDER_NUMBER{2, 5};
inline constexpr FieldRef OE_HDR_CUSTOMER_NUMBER{2, 6};
inline constexpr FieldRef OE_HDR_CUSTOMER_NAME{2, 7};
inline constexpr FieldRef OE_HDR_BILL_ADDR1{2, 8};
inline constexpr FieldRef OE_HDR_BILL_ADDR2{2, 9};
inline constexpr FieldRef OE_HDR_BILL_ADDR3{2, 10};
inline constexpr FieldRef OE_HDR_BILL_ZIP{2, 11};
inline constexpr FieldRef OE_HDR_BILL_PHONE{2, 12};
inline constexpr FieldRef OE_HDR_SHIP_NAME{2, 13};
inline constexpr FieldRef OE_HDR_SHIP_ADDR1{2, 14};
inline constexpr FieldRef OE_HDR_SHIP_ADDR2{2, 15};
inline constexpr FieldRef OE_HDR_SHIP_ADDR3{2, 16};
inline constexpr FieldRef OE_HDR_SHIP_ZIP{2, 17};
inline constexpr FieldRef OE_HDR_ORDER_DATE{2, 18};
inline constexpr FieldRef OE_HDR_BILLED_DATE{2, 19};
inline constexpr FieldRef OE_HDR_SHIP_DATE{2, 20};
inline constexpr FieldRef OE_HDR_TERMS{2, 22};
inline constexpr FieldRef OE_HDR_CARRIER{2, 23};
inline constexpr FieldRef OE_HDR_SALESPERSON{2, 24};
inline constexpr FieldRef OE_HDR_PRICE_CLASS{2, 25};
inline constexpr FieldRef OE_HDR_SHIP_VIA{2, 26};
inline constexpr FieldRef OE_HDR_FOB{2, 27};
inline constexpr FieldRef OE_HDR_WEIGHT{2, 28};
inline constexpr FieldRef OE_HDR_SHIP_COMPLETE{2, 29};
inline constexpr FieldRef OE_HDR_TAX_AREA1{2, 30};
inline constexpr FieldRef OE_HDR_TAX_AREA2{2, 31};
inline constexpr FieldRef OE_HDR_TAX_AREA3{2, 32};
inline constexpr FieldRef OE_HDR_TAX_AREA4{2, 33};
inline constexpr FieldRef OE_HDR_MERCH_TOTAL{2, 34};
inline constexpr FieldRef OE_HDR_DISCOUNT_TOTAL{2, 35};
inline constexpr FieldRef OE_HDR_TAX_TOTAL{2, 36};
inline constexpr FieldRef OE_HDR_FREIGHT_TOTAL{2, 37};
inline constexpr FieldRef OE_HDR_ORDER_TOTAL{2, 38};
inline constexpr FieldRef OE_HDR_RESALE{2, 39};
inline constexpr FieldRef OE_HDR_DUE_DAYS{2, 40};
inline constexpr FieldRef OE_HDR_DISCOUNT_DAYS{2, 41};
inline constexpr FieldRef OE_HDR_DISCOUNT_PCT{2, 42};
inline constexpr FieldRef OE_HDR_REFERENCE{2, 43};
inline constexpr FieldRef OE_HDR_FIRST_LINE{2, 44};
inline constexpr FieldRef OE_HDR_LAST_LINE{2, 45};
inline constexpr FieldRef OE_HDR_CUSTOMER_PO{2, 46};
inline constexpr FieldRef OE_HDR_FIRST_BOX{2, 47};
inline constexpr FieldRef OE_HDR_LAST_BOX{2, 48};
inline constexpr FieldRef OE_HDR_SHIP_TO_NUMBER{2, 49};
inline constexpr FieldRef OE_HDR_BILL_STATUS{2, 50};
inline constexpr FieldRef OE_HDR_DROP_SHIP{2, 51};
inline constexpr FieldRef OE_HDR_PRINT_FLAG{2, 52};
inline constexpr FieldRef OE_HDR_MISC_CHARGE{2, 53};
inline constexpr FieldRef OE_HDR_COD{2, 105};
inline constexpr FieldRef OE_HDR_TAX_EXEMPT{2, 107};
inline constexpr FieldRef OE_HDR_SHIP_PHONE{2, 108};
inline constexpr FieldRef OE_HDR_DUE_DAY_OF_MONTH{2, 111};
inline constexpr FieldRef OE_HDR_DISCOUNT_DAY_OF_MONTH{2, 112};
inline constexpr FieldRef OE_HDR_TAXABLE_TOTAL{2, 116};
inline constexpr FieldRef OE_HDR_TAX_ON_TOTAL{2, 121};
inline constexpr FieldRef OE_HDR_IN_UPDATE_PENDING{2, 123};
inline constexpr FieldRef OE_HDR_PAYMENT_KIND{2, 130};
inline constexpr FieldRef OE_HDR_PAYMENT_AMOUNT{2, 131};
inline constexpr FieldRef OE_HDR_PAYMENT_REF{2, 132};
inline constexpr FieldRef OE_HDR_EXTRA_CHARGE{2, 148};
inline constexpr FieldRef OE_HDR_INSURED{2, 149};
inline constexpr FieldRef OE_HDR_LINE_TAX_TOTAL{2, 186};
inline constexpr FieldRef OE_HDR_AREA_TAX1{2, 190};
inline constexpr FieldRef OE_HDR_AREA_TAX2{2, 191};
inline constexpr FieldRef OE_HDR_AREA_TAX3{2, 192};
inline constexpr FieldRef OE_HDR_AREA_TAX4{2, 193};

// ---- OrderLine (file 2, group 2) ----
inline constexpr FieldRef OE_LINE_DATE{2, 18};
inline constexpr FieldRef OE_LINE_SALESPERSON{2, 24};
inline constexpr FieldRef OE_LINE_FIRST_BOX{2, 47};
inline constexpr FieldRef OE_LINE_LAST_BOX{2, 48};
inline constexpr FieldRef OE_LINE_DROP_SHIP_TO{2, 49};
inline constexpr FieldRef OE_LINE_ORDER_REC{2, 65};
inline constexpr FieldRef OE_LINE_NEXT{2, 66};
inline constexpr FieldRef OE_LINE_PREV{2, 67};
inline constexpr FieldRef OE_LINE_ITEM_NUMBER{2, 68};
inline constexpr FieldRef OE_LINE_DESCRIPTION{2, 69};
inline constexpr FieldRef OE_LINE_SERIALIZED{2, 70};
inline constexpr FieldRef OE_LINE_ITEM_REC{2, 71};
inline constexpr FieldRef OE_LINE_QTY_ORDERED{2, 73};
inline constexpr FieldRef OE_LINE_QTY_BILLED{2, 74};
inline constexpr FieldRef OE_LINE_PRICE{2, 75};
inline constexpr FieldRef OE_LINE_DISCOUNT_PCT{2, 76};
inline constexpr FieldRef OE_LINE_EXTENSION{2, 77};
inline constexpr FieldRef OE_LINE_TAX_FLAG{2, 78};
inline constexpr FieldRef OE_LINE_COST{2, 79};
inline constexpr FieldRef OE_LINE_UNIT_WEIGHT{2, 80};
inline constexpr FieldRef OE_LINE_SALES_ACCOUNT{2, 81};
inline constexpr FieldRef OE_LINE_SALES_CODE{2, 82};
inline constexpr FieldRef OE_LINE_QTY_BACKORDERED{2, 83};
inline constexpr FieldRef OE_LINE_AR_CODE{2, 84};
inline constexpr FieldRef OE_LINE_LIST_PRICE{2, 86};
inline constexpr FieldRef OE_LINE_FIRST_SERIAL{2, 87};
inline constexpr FieldRef OE_LINE_LAST_SERIAL{2, 88};
inline constexpr FieldRef OE_LINE_SHIP_DATE{2, 89};
inline constexpr FieldRef OE_LINE_POSTING_STATUS{2, 90};  // blank in order entry
inline constexpr FieldRef OE_LINE_WAREHOUSE{2, 91};
inline constexpr FieldRef OE_LINE_QTY_PICKED{2, 92};
inline constexpr FieldRef OE_LINE_DROP_SHIP{2, 93};
inline constexpr FieldRef OE_LINE_ITEM_CODE2{2, 104};
inline constexpr FieldRef OE_LINE_VENDOR{2, 106};
inline constexpr FieldRef OE_LINE_QTY_TO_COMMIT{2, 122};
inline constexpr FieldRef OE_LINE_TAX_CODE{2, 188};
inline constexpr FieldRef OE_LINE_TAX{2, 189};

// ---- OeControl (file 2, record 0, group 1); fields 1-4 the RecordFileHeader ----
inline constexpr FieldRef OE_CTL_NEXT_FREE{1, 1};
inline constexpr FieldRef OE_CTL_IN_USE{1, 2};
inline constexpr FieldRef OE_CTL_CAPACITY{1, 3};
inline constexpr FieldRef OE_CTL_HIGHEST{1, 4};
inline constexpr FieldRef OE_CTL_NEXT_ORDER_NUMBER{1, 54};
inline constexpr FieldRef OE_CTL_AR_COMPANY{1, 55};
inline constexpr FieldRef OE_CTL_BL_COMPANY{1, 56};
inline constexpr FieldRef OE_CTL_IN_COMPANY{1, 57};
inline constexpr FieldRef OE_CTL_FREIGHT_TAXABLE{1, 58};
inline constexpr FieldRef OE_CTL_DECIMALS1{1, 59};
inline constexpr FieldRef OE_CTL_DECIMALS2{1, 60};
inline constexpr FieldRef OE_CTL_DECIMALS3{1, 61};
inline constexpr FieldRef OE_CTL_DECIMALS4{1, 62};
inline constexpr FieldRef OE_CTL_USE_BOXES{1, 63};
inline constexpr FieldRef OE_CTL_PO_COMPANY{1, 64};
inline constexpr FieldRef OE_CTL_DEFAULT_WAREHOUSE{1, 109};
inline constexpr FieldRef OE_CTL_SHIP_DAYS{1, 110};
inline constexpr FieldRef OE_CTL_NI_ITEM{1, 117};
inline constexpr FieldRef OE_CTL_NI_DESCRIPTION{1, 118};
inline constexpr FieldRef OE_CTL_NI_ACCOUNT{1, 119};
inline constexpr FieldRef OE_CTL_NI_TAX_FLAG{1, 120};
inline constexpr FieldRef OE_CTL_COST_EDIT{1, 133};
inline constexpr FieldRef OE_CTL_COST_ON_LINES{1, 181};
inline constexpr FieldRef OE_CTL_TAX_TOTALS{1, 187};

// ---- OrderBox (file 8, group 2) ----
inline constexpr FieldRef OE_BOX_WEIGHT{2, 28};
inline constexpr FieldRef OE_BOX_OWNER_REC{2, 65};
inline constexpr FieldRef OE_BOX_NEXT{2, 66};
inline constexpr FieldRef OE_BOX_PREV{2, 67};
inline constexpr FieldRef OE_BOX_NUMBER{2, 94};
inline constexpr FieldRef OE_BOX_FREIGHT{2, 95};
inline constexpr FieldRef OE_BOX_VALUE{2, 96};
inline constexpr FieldRef OE_BOX_QTY{2, 97};
inline constexpr FieldRef OE_BOX_OWNER_KIND{2, 98};
inline constexpr FieldRef OE_BOX_MIN_WEIGHT{2, 150};

// ---- OrderSerial (file 9, group 2) ----
inline constexpr FieldRef OE_SER_FIRST_BOX{2, 47};
inline constexpr FieldRef OE_SER_LAST_BOX{2, 48};
inline constexpr FieldRef OE_SER_LINE_REC{2, 65};
inline constexpr FieldRef OE_SER_NEXT{2, 66};
inline constexpr FieldRef OE_SER_PREV{2, 67};
inline constexpr FieldRef OE_SER_NUMBER{2, 99};
inline constexpr FieldRef OE_SER_FIELD100{2, 100};  // never set by the system
inline constexpr FieldRef OE_SER_COST{2, 101};
inline constexpr FieldRef OE_SER_PRICE{2, 102};
inline constexpr FieldRef OE_SER_QTY{2, 103};
inline constexpr FieldRef OE_SER_QTY_POSTED{2, 113};
inline constexpr FieldRef OE_SER_FIELD114{2, 114};  // never set by the system
inline constexpr FieldRef OE_SER_PICK_QTY{2, 115};  // never set by the system

// ---- status letters and values ----
inline constexpr char OE_BILL_STATUS_OPEN = 'N';
inline constexpr char OE_BILL_STATUS_PARTIAL = 'P';
inline constexpr char OE_BILL_STATUS_COMPLETE = 'Y';
inline constexpr char OE_DROP_SHIP_NONE = 'N';
inline constexpr char OE_DROP_SHIP_PENDING = 'Y';
inline constexpr char OE_DROP_SHIP_ORDERED = 'C';
inline constexpr std::int32_t ITEM_REC_TEXT_LINE = 0;
inline constexpr std::int32_t ITEM_REC_NON_INVENTORY = -1;
inline constexpr std::int32_t ITEM_REC_DELETED_LINE = -2;
inline constexpr char BOX_OWNER_HEADER = 'M';
inline constexpr char BOX_OWNER_LINE = 'D';
inline constexpr char BOX_OWNER_SERIAL = 'S';
inline constexpr char AUTO_NUMBER_TEXT[] = "    AUTO";
inline constexpr char OE_TAX_FLAG_YES = 'Y';
inline constexpr char OE_TAX_FLAG_AREAS_ONLY = 'I';
inline constexpr char OE_TAX_FLAG_NO = 'N';

// ---- decimals settings ----
inline constexpr int OE_DEC_COST = 0;
inline constexpr int OE_DEC_PRICE = 1;
inline constexpr int OE_DEC_QUANTITY = 2;
inline constexpr int OE_DEC_WEIGHT = 3;
inline constexpr int OE_DEC_PERCENT = 4;  // settings 4-9: four places
inline constexpr int OE_DEC_MONEY = 10;   // two places
inline constexpr int OE_DEC_SETTINGS = 11;
