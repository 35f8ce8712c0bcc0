// The engine's issue codes and message texts, each declared once. A message
// holds ${...} placeholders that `fillMessage` replaces, in order, with the
// values given.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "quillmere/field_values.hpp"

namespace quillmere {

// Replaces each ${...} of `tmpl`, left to right, by the next of `values`.
std::u16string fillMessage(std::u16string_view tmpl, std::initializer_list<std::u16string_view> values);

namespace code {
// Splitting and the walk.
inline constexpr std::u16string_view BOM = u"BOM";
// Names in `code` and `msg` overlap, as here, so they need their namespace in front. The match is
// not one to one: some codes have two texts, and the control figures share two templates.
inline constexpr std::u16string_view NO_LINE_BREAKS = u"NO_LINE_BREAKS";
inline constexpr std::u16string_view EMPTY = u"EMPTY";
inline constexpr std::u16string_view LINE_LENGTH = u"LINE_LENGTH";
inline constexpr std::u16string_view BAD_CHAR = u"BAD_CHAR";
inline constexpr std::u16string_view AFTER_FILE_CONTROL = u"AFTER_FILE_CONTROL";
// Two texts belong to this subject: NO_FILE_HEADER_FIRST for a first record of another type,
// NO_FILE_HEADER for a file that has none.
inline constexpr std::u16string_view NO_FILE_HEADER = u"NO_FILE_HEADER";
inline constexpr std::u16string_view DUP_FILE_HEADER = u"DUP_FILE_HEADER";
// Worded in two ways: MISSING_BATCH_CONTROL_NEXT when another Batch Header follows,
// MISSING_BATCH_CONTROL without mention of a next one.
inline constexpr std::u16string_view MISSING_BATCH_CONTROL = u"MISSING_BATCH_CONTROL";
inline constexpr std::u16string_view ENTRY_OUTSIDE_BATCH = u"ENTRY_OUTSIDE_BATCH";
inline constexpr std::u16string_view ADDENDA_ORPHAN = u"ADDENDA_ORPHAN";
inline constexpr std::u16string_view CONTROL_OUTSIDE_BATCH = u"CONTROL_OUTSIDE_BATCH";
inline constexpr std::u16string_view PADDING_BEFORE_CONTROL = u"PADDING_BEFORE_CONTROL";
inline constexpr std::u16string_view UNKNOWN_RECORD = u"UNKNOWN_RECORD";
inline constexpr std::u16string_view ADDENDA_MISSING = u"ADDENDA_MISSING";
inline constexpr std::u16string_view NO_FILE_CONTROL = u"NO_FILE_CONTROL";
// The text speaks of a number not greater than the one before, so the same batch number twice in a
// row counts as well as a falling one.
inline constexpr std::u16string_view BATCH_ORDER = u"BATCH_ORDER";
inline constexpr std::u16string_view POSSIBLE_DUPLICATE = u"POSSIBLE_DUPLICATE";
// Headers.
inline constexpr std::u16string_view PRIORITY_CODE = u"PRIORITY_CODE";
// Three codes split the checks of one field: this one for a value that is not a 9-digit number,
// _CHECK for a failed check digit, _PAD for a form without the usual space in front.
inline constexpr std::u16string_view IMMEDIATE_DESTINATION = u"IMMEDIATE_DESTINATION";
inline constexpr std::u16string_view IMMEDIATE_DESTINATION_CHECK = u"IMMEDIATE_DESTINATION_CHECK";
inline constexpr std::u16string_view IMMEDIATE_DESTINATION_PAD = u"IMMEDIATE_DESTINATION_PAD";
inline constexpr std::u16string_view IMMEDIATE_ORIGIN = u"IMMEDIATE_ORIGIN";
inline constexpr std::u16string_view FILE_DATE = u"FILE_DATE";
inline constexpr std::u16string_view FILE_TIME = u"FILE_TIME";
inline constexpr std::u16string_view FILE_ID_MODIFIER = u"FILE_ID_MODIFIER";
inline constexpr std::u16string_view RECORD_SIZE = u"RECORD_SIZE";
inline constexpr std::u16string_view BLOCKING_FACTOR = u"BLOCKING_FACTOR";
inline constexpr std::u16string_view FORMAT_CODE = u"FORMAT_CODE";
// checkLowercase raises this at most once per record, for the first field that holds a-z, so a
// finding does not mean the record's other fields are upper-case.
inline constexpr std::u16string_view LOWERCASE = u"LOWERCASE";
inline constexpr std::u16string_view SERVICE_CLASS = u"SERVICE_CLASS";
inline constexpr std::u16string_view COMPANY_NAME = u"COMPANY_NAME";
inline constexpr std::u16string_view COMPANY_ID = u"COMPANY_ID";
inline constexpr std::u16string_view SEC_CODE = u"SEC_CODE";
inline constexpr std::u16string_view IAT_LIMITED = u"IAT_LIMITED";
inline constexpr std::u16string_view ENTRY_DESCRIPTION = u"ENTRY_DESCRIPTION";
// Of the four EFFECTIVE_ texts this one quotes the raw field, since there is no valid date to
// show; the other three take a ${date}.
inline constexpr std::u16string_view EFFECTIVE_DATE = u"EFFECTIVE_DATE";
inline constexpr std::u16string_view EFFECTIVE_WEEKEND = u"EFFECTIVE_WEEKEND";
inline constexpr std::u16string_view EFFECTIVE_PAST = u"EFFECTIVE_PAST";
// Measured against today's local date, where EFFECTIVE_PAST measures against the file creation
// date, so a date can fail one and pass the other. validateBatchHeader makes no such check when it
// is given no `today`.
inline constexpr std::u16string_view EFFECTIVE_BEFORE_TODAY = u"EFFECTIVE_BEFORE_TODAY";
inline constexpr std::u16string_view SETTLEMENT_DATE_SET = u"SETTLEMENT_DATE_SET";
inline constexpr std::u16string_view ORIGINATOR_STATUS = u"ORIGINATOR_STATUS";
inline constexpr std::u16string_view ODFI_ID = u"ODFI_ID";
inline constexpr std::u16string_view BATCH_NUMBER = u"BATCH_NUMBER";
// Entries and addenda.
inline constexpr std::u16string_view TRANSACTION_CODE = u"TRANSACTION_CODE";
// Mirrors CREDIT_IN_DEBIT_BATCH: service class 220 takes credits only and 225 debits only, which
// is why a reversal in merge.cpp swaps the two classes along with the transaction codes.
inline constexpr std::u16string_view DEBIT_IN_CREDIT_BATCH = u"DEBIT_IN_CREDIT_BATCH";
inline constexpr std::u16string_view CREDIT_IN_DEBIT_BATCH = u"CREDIT_IN_DEBIT_BATCH";
inline constexpr std::u16string_view CREDIT_NOT_ALLOWED = u"CREDIT_NOT_ALLOWED";
inline constexpr std::u16string_view RETURN_CODE = u"RETURN_CODE";
inline constexpr std::u16string_view RDFI_ID = u"RDFI_ID";
inline constexpr std::u16string_view ROUTING_CHECK_DIGIT = u"ROUTING_CHECK_DIGIT";
inline constexpr std::u16string_view ACCOUNT_BLANK = u"ACCOUNT_BLANK";
inline constexpr std::u16string_view ACCOUNT_CHARS = u"ACCOUNT_CHARS";
inline constexpr std::u16string_view ACCOUNT_ALIGN = u"ACCOUNT_ALIGN";
inline constexpr std::u16string_view AMOUNT_FORMAT = u"AMOUNT_FORMAT";
inline constexpr std::u16string_view PRENOTE_AMOUNT = u"PRENOTE_AMOUNT";
inline constexpr std::u16string_view ZERO_AMOUNT = u"ZERO_AMOUNT";
inline constexpr std::u16string_view RECEIVER_NAME = u"RECEIVER_NAME";
inline constexpr std::u16string_view ADDENDA_INDICATOR = u"ADDENDA_INDICATOR";
inline constexpr std::u16string_view ZERO_NEEDS_ADDENDA = u"ZERO_NEEDS_ADDENDA";
inline constexpr std::u16string_view TRACE_FORMAT = u"TRACE_FORMAT";
inline constexpr std::u16string_view TRACE_ODFI = u"TRACE_ODFI";
inline constexpr std::u16string_view TRACE_ORDER = u"TRACE_ORDER";
// mergeAchFiles numbers all entries anew when two of them share a trace number, whichever batches
// they are in.
inline constexpr std::u16string_view TRACE_DUPLICATE = u"TRACE_DUPLICATE";
inline constexpr std::u16string_view UNEXPECTED_ADDENDA = u"UNEXPECTED_ADDENDA";
inline constexpr std::u16string_view TOO_MANY_ADDENDA = u"TOO_MANY_ADDENDA";
inline constexpr std::u16string_view ADDENDA_SEQUENCE = u"ADDENDA_SEQUENCE";
// An addenda record is tied to its entry by the last seven digits of the trace number; renumbering
// in merge.cpp rewrites both, or the link would break.
inline constexpr std::u16string_view ADDENDA_ENTRY_SEQ = u"ADDENDA_ENTRY_SEQ";
inline constexpr std::u16string_view ADDENDA_TYPE_SEC = u"ADDENDA_TYPE_SEC";
inline constexpr std::u16string_view ADDENDA_TYPE = u"ADDENDA_TYPE";
inline constexpr std::u16string_view CTX_ADDENDA_COUNT = u"CTX_ADDENDA_COUNT";
// Controls and blocking.
inline constexpr std::u16string_view EMPTY_BATCH = u"EMPTY_BATCH";
inline constexpr std::u16string_view BC_SERVICE_CLASS = u"BC_SERVICE_CLASS";
// `msg` has no text under this name, nor under those of the other figures: TOTAL_MISMATCH with a
// LABEL_ text words a difference, and TOTAL_FORMAT goes with the _FORMAT codes.
inline constexpr std::u16string_view BC_COUNT = u"BC_COUNT";
inline constexpr std::u16string_view BC_COUNT_FORMAT = u"BC_COUNT_FORMAT";
inline constexpr std::u16string_view BC_HASH = u"BC_HASH";
inline constexpr std::u16string_view BC_HASH_FORMAT = u"BC_HASH_FORMAT";
inline constexpr std::u16string_view BC_DEBIT = u"BC_DEBIT";
inline constexpr std::u16string_view BC_DEBIT_FORMAT = u"BC_DEBIT_FORMAT";
inline constexpr std::u16string_view BC_CREDIT = u"BC_CREDIT";
inline constexpr std::u16string_view BC_CREDIT_FORMAT = u"BC_CREDIT_FORMAT";
inline constexpr std::u16string_view BC_COMPANY_ID = u"BC_COMPANY_ID";
inline constexpr std::u16string_view BC_ODFI = u"BC_ODFI";
inline constexpr std::u16string_view BC_BATCH_NUMBER = u"BC_BATCH_NUMBER";
// Batch count and block count exist for the File Control alone; the other four figures, count,
// hash, debit and credit, have codes under both BC_ and FC_.
inline constexpr std::u16string_view FC_BATCH_COUNT = u"FC_BATCH_COUNT";
inline constexpr std::u16string_view FC_BATCH_COUNT_FORMAT = u"FC_BATCH_COUNT_FORMAT";
inline constexpr std::u16string_view FC_BLOCK_COUNT = u"FC_BLOCK_COUNT";
inline constexpr std::u16string_view FC_BLOCK_COUNT_FORMAT = u"FC_BLOCK_COUNT_FORMAT";
inline constexpr std::u16string_view FC_COUNT = u"FC_COUNT";
inline constexpr std::u16string_view FC_COUNT_FORMAT = u"FC_COUNT_FORMAT";
inline constexpr std::u16string_view FC_HASH = u"FC_HASH";
inline constexpr std::u16string_view FC_HASH_FORMAT = u"FC_HASH_FORMAT";
inline constexpr std::u16string_view FC_DEBIT = u"FC_DEBIT";
inline constexpr std::u16string_view FC_DEBIT_FORMAT = u"FC_DEBIT_FORMAT";
inline constexpr std::u16string_view FC_CREDIT = u"FC_CREDIT";
inline constexpr std::u16string_view FC_CREDIT_FORMAT = u"FC_CREDIT_FORMAT";
inline constexpr std::u16string_view FC_RESERVED = u"FC_RESERVED";
inline constexpr std::u16string_view NOT_BLOCKED = u"NOT_BLOCKED";
inline constexpr std::u16string_view EXTRA_PADDING = u"EXTRA_PADDING";
}  // namespace code

namespace msg {
// Splitting.
inline constexpr std::u16string_view BOM =
    u"File starts with a Unicode byte-order mark (BOM). Many banks reject this; save the file as plain ASCII.";
// Texts without ${...}, like this one, suit the IssueSink::add that takes no values; that overload
// would show a placeholder unfilled.
inline constexpr std::u16string_view NO_LINE_BREAKS = u"File has no line breaks; records were split every 94 characters.";

// The walk.
inline constexpr std::u16string_view EMPTY = u"The file is empty.";
// The hint follows the full stop directly, so an empty value ends the text there and
// LINE_LENGTH_HINT brings its own leading blank. A length of 90 without a hint gives "Record is 90
// characters long; every record must be exactly 94."
inline constexpr std::u16string_view LINE_LENGTH =
    u"Record is ${length} characters long; every record must be exactly 94.${hint}";
inline constexpr std::u16string_view LINE_LENGTH_HINT =
    u" Trailing spaces may have been stripped by a text editor or spreadsheet.";
// Three values: code, tab note, position. Code 9 with BAD_CHAR_TAB at position 12 gives "(code 9,
// tab) at position 12". For other characters the second value must be empty, not left out, or the
// position would slip into its place.
inline constexpr std::u16string_view BAD_CHAR =
    u"Invalid character (code ${code}${tab}) at position ${position}. Only printable ASCII is allowed.";
inline constexpr std::u16string_view BAD_CHAR_TAB = u", tab";
inline constexpr std::u16string_view AFTER_FILE_CONTROL =
    u"Unexpected record after the File Control record (only 9-filled padding lines may follow).";
inline constexpr std::u16string_view NO_FILE_HEADER_FIRST = u"The first record must be a File Header (record type 1).";
inline constexpr std::u16string_view NO_FILE_HEADER = u"No File Header (record type 1) found.";
inline constexpr std::u16string_view DUP_FILE_HEADER = u"Duplicate File Header record.";
inline constexpr std::u16string_view MISSING_BATCH_CONTROL_NEXT =
    u"Batch starting on line ${batch.line} has no Batch Control record before the next Batch Header.";
inline constexpr std::u16string_view MISSING_BATCH_CONTROL =
    u"Batch starting on line ${batch.line} has no Batch Control record.";
inline constexpr std::u16string_view ENTRY_OUTSIDE_BATCH = u"Entry Detail record is not inside a batch.";
inline constexpr std::u16string_view ADDENDA_ORPHAN = u"Addenda record does not follow an Entry Detail record.";
inline constexpr std::u16string_view CONTROL_OUTSIDE_BATCH = u"Batch Control record without a matching Batch Header.";
inline constexpr std::u16string_view PADDING_BEFORE_CONTROL =
    u"Padding line (all 9s) appears before the File Control record.";
inline constexpr std::u16string_view UNKNOWN_RECORD =
    u"Unknown record type \"${type}\". Records must start with 1, 5, 6, 7, 8 or 9.";
inline constexpr std::u16string_view ADDENDA_MISSING =
    u"Addenda Record Indicator is 1 but no addenda record follows this entry.";
inline constexpr std::u16string_view NO_FILE_CONTROL = u"No File Control (record type 9) found.";
inline constexpr std::u16string_view BATCH_ORDER =
    u"Batch number ${b.header.batchNumber} is not greater than the previous batch number; batch numbers should ascend.";
// One placeholder stands for all lines, so the line numbers must be joined into a single value
// first; a second value would be ignored.
inline constexpr std::u16string_view POSSIBLE_DUPLICATE =
    u"Possible duplicate payment: same routing, account, amount and transaction code on lines ${lines}.";

// File Header.
inline constexpr std::u16string_view PRIORITY_CODE = u"Priority Code is \"${h.raw.priorityCode}\"; it is normally \"01\".";
// The quotes make the field's blanks visible, which matters here because the usual form starts
// with one.
inline constexpr std::u16string_view IMMEDIATE_DESTINATION =
    u"Immediate Destination \"${dest}\" must be a 9-digit routing number (usually preceded by a space).";
inline constexpr std::u16string_view IMMEDIATE_DESTINATION_CHECK =
    u"Immediate Destination ${destDigits} fails the ABA routing check digit. Confirm it with your bank.";
inline constexpr std::u16string_view IMMEDIATE_DESTINATION_PAD =
    u"Immediate Destination is normally a space followed by the 9-digit routing number.";
inline constexpr std::u16string_view IMMEDIATE_ORIGIN = u"Immediate Origin is blank.";
// Quotes the raw field, so 251301, with its month 13, appears just as the file has it.
inline constexpr std::u16string_view FILE_DATE =
    u"File Creation Date \"${h.raw.fileCreationDate}\" is not a valid YYMMDD date.";
inline constexpr std::u16string_view FILE_TIME = u"File Creation Time \"${tm}\" is not a valid HHMM time.";
// U+2013 is an en dash, so message texts are not pure ASCII and whatever writes them out must be
// able to encode it.
inline constexpr std::u16string_view FILE_ID_MODIFIER =
    u"File ID Modifier \"${h.raw.fileIdModifier}\" must be an uppercase letter A\u2013Z or digit 0\u20139.";
inline constexpr std::u16string_view RECORD_SIZE = u"Record Size must be \"094\" (found \"${h.raw.recordSize}\").";
inline constexpr std::u16string_view BLOCKING_FACTOR =
    u"Blocking Factor must be \"10\" (found \"${h.raw.blockingFactor}\").";
inline constexpr std::u16string_view FORMAT_CODE = u"Format Code must be \"1\" (found \"${h.raw.formatCode}\").";
inline constexpr std::u16string_view LOWERCASE =
    u"${fd.label} contains lowercase letters; some banks only accept uppercase.";

// Batch Header.
inline constexpr std::u16string_view SERVICE_CLASS =
    u"Service Class Code \"${h.raw.serviceClassCode}\" is invalid (expected 200, 220, 225 or 280).";
inline constexpr std::u16string_view COMPANY_NAME = u"Company Name is blank.";
inline constexpr std::u16string_view COMPANY_ID = u"Company Identification is blank.";
inline constexpr std::u16string_view SEC_CODE = u"Standard Entry Class code \"${h.raw.secCode}\" is not recognised.";
// The two literals form one string, so the blank at the end of the first must stay, or two words
// would run together.
inline constexpr std::u16string_view IAT_LIMITED =
    u"IAT (international) batches use different record layouts; only structural checks and control totals are "
    u"validated for this batch.";
inline constexpr std::u16string_view ENTRY_DESCRIPTION =
    u"Company Entry Description is blank (e.g. PAYROLL, VENDOR PMT).";
inline constexpr std::u16string_view EFFECTIVE_DATE =
    u"Effective Entry Date \"${h.raw.effectiveEntryDate}\" is not a valid YYMMDD date.";
inline constexpr std::u16string_view EFFECTIVE_WEEKEND =
    u"Effective Entry Date ${date} falls on a weekend; it will settle on the next banking day.";
inline constexpr std::u16string_view EFFECTIVE_PAST =
    u"Effective Entry Date ${date} is before the file creation date; the bank will treat it as stale-dated.";
inline constexpr std::u16string_view EFFECTIVE_BEFORE_TODAY = u"Effective Entry Date ${date} is in the past.";
inline constexpr std::u16string_view SETTLEMENT_DATE_SET =
    u"Settlement Date is filled in. It is normally left blank for the ACH operator to insert.";
inline constexpr std::u16string_view ORIGINATOR_STATUS =
    u"Originator Status Code \"${h.raw.originatorStatusCode}\" must be 0, 1 or 2.";
// Eight digits, without the check digit; a trace number is expected to start with the same eight.
inline constexpr std::u16string_view ODFI_ID =
    u"Originating DFI Identification \"${h.raw.originatingDfi}\" must be 8 digits.";
inline constexpr std::u16string_view BATCH_NUMBER = u"Batch Number \"${h.raw.batchNumber}\" must be 7 digits.";

// Entry Detail.
inline constexpr std::u16string_view TRANSACTION_CODE = u"Transaction Code \"${e.raw.transactionCode}\" is not valid.";
inline constexpr std::u16string_view DEBIT_IN_CREDIT_BATCH =
    u"Debit entry (code ${e.transactionCode}) in a credits-only batch (service class 220).";
inline constexpr std::u16string_view CREDIT_IN_DEBIT_BATCH =
    u"Credit entry (code ${e.transactionCode}) in a debits-only batch (service class 225).";
// The entry class comes first, then the transaction code. fillMessage goes by order and not by
// name, so swapped values would go unnoticed.
inline constexpr std::u16string_view CREDIT_NOT_ALLOWED =
    u"${sec} entries must be debits, but transaction code ${e.transactionCode} is a credit.";
inline constexpr std::u16string_view RETURN_CODE =
    u"Transaction code ${e.transactionCode} is a return/NOC code, which is normally created by a receiving bank, not "
    u"an originator.";
// The two placeholders stand side by side, so the identification and the check digit read as one
// number: 12345678 and 0 give 123456780.
inline constexpr std::u16string_view RDFI_ID = u"Receiving routing number \"${rdfi}${cd}\" must be 9 digits.";
// The third value is the digit that would fit. By the ABA rule, the weights 3, 7, 1 repeated over
// 12345678 give a sum of 150, already a multiple of 10, so the expected digit is 0.
inline constexpr std::u16string_view ROUTING_CHECK_DIGIT =
    u"Routing number ${rdfi}${cd} fails the ABA check digit (expected ${expected}). This entry will be rejected.";
inline constexpr std::u16string_view ACCOUNT_BLANK = u"DFI Account Number is blank.";
inline constexpr std::u16string_view ACCOUNT_CHARS = u"Account number contains unusual characters.";
inline constexpr std::u16string_view ACCOUNT_ALIGN = u"Account number should be left-justified.";
// The field counts cents: $1,234.56 is written 0000123456.
inline constexpr std::u16string_view AMOUNT_FORMAT =
    u"Amount \"${e.raw.amount}\" must be 10 digits (cents, zero-padded, no decimal point).";
inline constexpr std::u16string_view PRENOTE_AMOUNT =
    u"Transaction code ${e.transactionCode} (${tc.label}) must have a zero amount.";
inline constexpr std::u16string_view ZERO_AMOUNT = u"Live entry has a $0.00 amount.";
inline constexpr std::u16string_view RECEIVER_NAME = u"Receiver name is blank.";
inline constexpr std::u16string_view ADDENDA_INDICATOR =
    u"Addenda Record Indicator \"${e.raw.addendaIndicator}\" must be 0 or 1.";
inline constexpr std::u16string_view ZERO_NEEDS_ADDENDA = u"Zero-dollar remittance entries must carry an addenda record.";
inline constexpr std::u16string_view TRACE_FORMAT = u"Trace Number \"${trace}\" must be 15 digits.";
// The expected value from the Batch Header comes first, then what the trace starts with.
// Renumbering in merge.cpp keeps a trace's first eight units, so it neither causes nor cures this
// finding.
inline constexpr std::u16string_view TRACE_ODFI =
    u"Trace Number should start with the Originating DFI ID ${batch.header.raw.originatingDfi} (found ${found}).";
inline constexpr std::u16string_view TRACE_ORDER = u"Trace numbers must be in ascending order within a batch.";
// The second value is the line that had the number first, so a finding on the later entry leads
// back to the earlier one.
inline constexpr std::u16string_view TRACE_DUPLICATE = u"Duplicate trace number ${trace} (also on line ${firstLine}).";
// The label of the routing-number findings that widen the RDFI field to the check digit.
inline constexpr std::u16string_view ROUTING_NUMBER_LABEL = u"Routing Number";

// Addenda.
inline constexpr std::u16string_view UNEXPECTED_ADDENDA =
    u"Addenda record follows an entry whose Addenda Record Indicator is 0.";
inline constexpr std::u16string_view TOO_MANY_ADDENDA = u"${sec} entries may carry only one addenda record.";
// Expected number first, found one second; ADDENDA_ENTRY_SEQ keeps the same order.
inline constexpr std::u16string_view ADDENDA_SEQUENCE =
    u"Addenda Sequence Number should be ${nnnn} (found \"${a.raw.addendaSequenceNumber}\").";
// An entry with trace number 123456780000012 expects 0000012 here, leading zeros included.
inline constexpr std::u16string_view ADDENDA_ENTRY_SEQ =
    u"Entry Detail Sequence Number should be ${expect} (last 7 digits of the entry's trace number), found "
    u"\"${a.raw.entryDetailSequenceNumber}\".";
// For a type that is known but in the wrong kind of batch; ADDENDA_TYPE is for one that is not
// known at all.
inline constexpr std::u16string_view ADDENDA_TYPE_SEC = u"Addenda type ${a.addendaTypeCode} is only used with IAT entries.";
inline constexpr std::u16string_view ADDENDA_TYPE = u"Addenda Type Code \"${a.raw.addendaTypeCode}\" is not recognised.";
// Gives only the declared number, as the real one is not final while more records follow;
// CTX_ADDENDA_COUNT gives both and fits once the entry is complete.
inline constexpr std::u16string_view CTX_ADDENDA_MORE = u"CTX entry declares ${declared} addenda but more follow.";

// Controls and blocking.
inline constexpr std::u16string_view CTX_ADDENDA_COUNT = u"CTX entry declares ${declared} addenda records but has ${n}.";
inline constexpr std::u16string_view EMPTY_BATCH = u"Batch contains no entries.";
// The control's value comes first, the Batch Header's second, as in BC_COMPANY_ID and
// BC_BATCH_NUMBER. The wrong way round, the text would send the reader to the wrong record.
inline constexpr std::u16string_view BC_SERVICE_CLASS =
    u"Batch Control service class ${c.serviceClassCode} does not match the Batch Header (${h.serviceClassCode}).";
inline constexpr std::u16string_view BC_COMPANY_ID =
    u"Batch Control Company Identification \"${c.companyIdentification}\" does not match the Batch Header "
    u"(\"${h.companyIdentification}\").";
// Shows no values, unlike its three neighbours, so the two identifications have to be looked up in
// the records.
inline constexpr std::u16string_view BC_ODFI = u"Batch Control Originating DFI does not match the Batch Header.";
inline constexpr std::u16string_view BC_BATCH_NUMBER =
    u"Batch Control batch number ${c.raw.batchNumber} does not match the Batch Header (${h.raw.batchNumber}).";
// The names of the control figures in TOTAL_FORMAT and TOTAL_MISMATCH.
inline constexpr std::u16string_view LABEL_COUNT = u"Entry/Addenda Count";
inline constexpr std::u16string_view LABEL_HASH = u"Entry Hash";
inline constexpr std::u16string_view LABEL_DEBIT = u"Total Debit";
inline constexpr std::u16string_view LABEL_CREDIT = u"Total Credit";
inline constexpr std::u16string_view LABEL_BATCH_COUNT = u"Batch Count";
inline constexpr std::u16string_view LABEL_BLOCK_COUNT = u"Block Count";
// Takes a LABEL_ text and then the field as it stands in the record, so that blanks or letters in
// it show between the quotes.
inline constexpr std::u16string_view TOTAL_FORMAT = u"${label} \"${rawValue}\" must be numeric and zero-padded.";
// Three values: LABEL_COUNT, 5 and 6 give "Entry/Addenda Count is 5 but the records add up to 6."
inline constexpr std::u16string_view TOTAL_MISMATCH = u"${label} is ${v} but the records add up to ${computed}.";
inline constexpr std::u16string_view FC_RESERVED = u"Reserved area of the File Control record should be blank.";
// A block is 10 records: a file of 23 needs 7 lines of nines to reach 30, while one of 30 needs
// none.
inline constexpr std::u16string_view NOT_BLOCKED =
    u"File has ${totalLines} records, which is not a multiple of 10. Many banks require padding with lines of 94 "
    u"nines.";
// Filling the last block takes at most 9 lines, so 10 or more padding lines include a block that
// nothing needs.
inline constexpr std::u16string_view EXTRA_PADDING = u"File contains a full block or more of unnecessary padding lines.";
}  // namespace msg

}  // namespace quillmere
