// The catalogue of the engine's findings: every issue kind with its stable
// code, its severity and its message template, declared once. A template holds
// ${name} placeholders that fillMessage fills by name, from the values a
// finding carries under the names its kind lists; a code may have more than
// one kind when its message differs by case.
// The texts that fill templates (hints, labels) sit beside the kinds.
#pragma once

#include <array>
#include <string_view>

#include "../model/messages.hpp"
#include "quillmere/severity.hpp"

namespace quillmere {

// One kind of finding.
struct IssueKind {
    // closeCounts() adds up omitted findings by this text, not by kind, and takes the severity of
    // the first kind it meets for a code. Kinds that share a code must therefore share a severity,
    // or the closing note could carry the wrong one.
    std::u16string_view code;  // stable upper-case identifier
    // Ranks the finding when IssueList::sort() runs: errors come before warnings and warnings
    // before infos, whatever their lines. It also decides under which severity found() counts the
    // finding, listed or omitted.
    Severity severity;
    // Kept unfilled while findings are collected: a listed finding holds only a pointer to its
    // kind and up to three encoded values, and the text is built each time IssueList::operator[]
    // is called.
    std::u16string_view message;  // template, with ${...} placeholders
    // The names of the values a finding of this kind carries, in the order
    // IssueList::add takes them: each fills the placeholder of its name.
    std::array<std::u16string_view, 3> values{};
};

namespace issue {
// The kinds below are a table, a kind to a line or two, kept as written.
// clang-format off

// Splitting.
inline constexpr IssueKind BOM{u"BOM", Severity::Warning,
    u"File starts with a Unicode byte-order mark (BOM). Many banks reject this; save the file as plain ASCII."};
// Being an inline variable, a kind is one object with one address in the whole program. Items
// point at it and countOmitted() compares addresses, so findings must be raised with the object
// itself, not a copy. That table is probed until the kind or an empty slot turns up, so the number
// of kinds must stay below kOmittedSlots.
inline constexpr IssueKind NO_LINE_BREAKS{u"NO_LINE_BREAKS", Severity::Info,
    u"File has no line breaks; records were split every 94 characters."};

// The walk.
inline constexpr IssueKind EMPTY{u"EMPTY", Severity::Error, u"The file is empty."};
// The hint stands directly after the full stop, so it has to bring its own leading space. An empty
// hint is a valid value: encode() stores it as length 0 and it decodes to nothing, which leaves
// "...must be exactly 94." as the end of the message.
inline constexpr IssueKind LINE_LENGTH{u"LINE_LENGTH", Severity::Error,
    u"Record is ${length} characters long; every record must be exactly 94.${hint}",
    {u"length", u"hint"}};
// Listed in fixedTexts() in issue.cpp, which finds texts by address and length. Passing this very
// view stores a small index; passing a copy of the same words would append them to the list's own
// texts again for each finding.
inline constexpr std::u16string_view LINE_LENGTH_HINT =
    u" Trailing spaces may have been stripped by a text editor or spreadsheet.";
// Uses all three value slots; IssueList::list() stops after the third value, so another
// placeholder could not be filled. With code 9, the tab text and position 12 the message reads
// "Invalid character (code 9, tab) at position 12."
inline constexpr IssueKind BAD_CHAR{u"BAD_CHAR", Severity::Error,
    u"Invalid character (code ${code}${tab}) at position ${position}. Only printable ASCII is allowed.",
    {u"code", u"tab", u"position"}};
// Starts with a comma because it follows the code number without a gap; for other characters an
// empty value leaves only the number inside the brackets.
inline constexpr std::u16string_view BAD_CHAR_TAB = u", tab";
inline constexpr IssueKind AFTER_FILE_CONTROL{u"AFTER_FILE_CONTROL", Severity::Error,
    u"Unexpected record after the File Control record (only 9-filled padding lines may follow)."};
// Shares its code with the kind below, so omitted findings of both are added into one closing
// note. Both are errors, as that sum requires.
inline constexpr IssueKind NO_FILE_HEADER_FIRST{u"NO_FILE_HEADER", Severity::Error,
    u"The first record must be a File Header (record type 1)."};
inline constexpr IssueKind NO_FILE_HEADER{u"NO_FILE_HEADER", Severity::Error, u"No File Header (record type 1) found."};
inline constexpr IssueKind DUP_FILE_HEADER{u"DUP_FILE_HEADER", Severity::Error, u"Duplicate File Header record."};
// The dot in "batch.line" has no meaning to the engine: it is part of a plain name, and the name
// in the list must equal the one in the template character for character.
inline constexpr IssueKind MISSING_BATCH_CONTROL_NEXT{u"MISSING_BATCH_CONTROL", Severity::Error,
    u"Batch starting on line ${batch.line} has no Batch Control record before the next Batch Header.",
    {u"batch.line"}};
inline constexpr IssueKind MISSING_BATCH_CONTROL{u"MISSING_BATCH_CONTROL", Severity::Error,
    u"Batch starting on line ${batch.line} has no Batch Control record.",
    {u"batch.line"}};
inline constexpr IssueKind ENTRY_OUTSIDE_BATCH{u"ENTRY_OUTSIDE_BATCH", Severity::Error,
    u"Entry Detail record is not inside a batch."};
inline constexpr IssueKind ADDENDA_ORPHAN{u"ADDENDA_ORPHAN", Severity::Error,
    u"Addenda record does not follow an Entry Detail record."};
inline constexpr IssueKind CONTROL_OUTSIDE_BATCH{u"CONTROL_OUTSIDE_BATCH", Severity::Error,
    u"Batch Control record without a matching Batch Header."};
inline constexpr IssueKind PADDING_BEFORE_CONTROL{u"PADDING_BEFORE_CONTROL", Severity::Error,
    u"Padding line (all 9s) appears before the File Control record."};
// The quotes keep a blank type visible in the message, where a bare space would look like a
// missing word.
inline constexpr IssueKind UNKNOWN_RECORD{u"UNKNOWN_RECORD", Severity::Error,
    u"Unknown record type \"${type}\". Records must start with 1, 5, 6, 7, 8 or 9.",
    {u"type"}};
inline constexpr IssueKind ADDENDA_MISSING{u"ADDENDA_MISSING", Severity::Error,
    u"Addenda Record Indicator is 1 but no addenda record follows this entry."};
inline constexpr IssueKind NO_FILE_CONTROL{u"NO_FILE_CONTROL", Severity::Error,
    u"No File Control (record type 9) found."};
// The wording covers a repeated number as well as a lower one: after batch 5, both 5 and 4 are
// "not greater".
inline constexpr IssueKind BATCH_ORDER{u"BATCH_ORDER", Severity::Warning,
    u"Batch number ${b.header.batchNumber} is not greater than the previous batch number; batch numbers should ascend.",
    {u"b.header.batchNumber"}};
// All the line numbers travel as one text value, since a finding has only three slots. A text
// composed for the finding lies neither in the analysed text nor among the fixed texts, so
// encode() copies it into the list's own storage.
inline constexpr IssueKind POSSIBLE_DUPLICATE{u"POSSIBLE_DUPLICATE", Severity::Warning,
    u"Possible duplicate payment: same routing, account, amount and transaction code on lines ${lines}.",
    {u"lines"}};

// The list of findings, past its limit.
inline constexpr std::u16string_view MORE_FINDINGS_TEXT =
    u"${count} more ${code} findings were found but are not listed: the list keeps the first ${limit} findings.";
// closeCounts() fills the three slots by position, without going through list(): count, then code,
// then limit. Changing the order here means changing it there too. If 7 findings of one kind and 5
// of another with the same code were omitted, a single note reports 12.
inline constexpr IssueKind MORE_FINDINGS_ERROR{u"MORE_FINDINGS", Severity::Error, MORE_FINDINGS_TEXT,
    {u"count", u"code", u"limit"}};
inline constexpr IssueKind MORE_FINDINGS_WARNING{u"MORE_FINDINGS", Severity::Warning, MORE_FINDINGS_TEXT,
    {u"count", u"code", u"limit"}};
// Also the fallback in closeCounts(): a severity that is neither Error nor Warning ends up here.
inline constexpr IssueKind MORE_FINDINGS_INFO{u"MORE_FINDINGS", Severity::Info, MORE_FINDINGS_TEXT,
    {u"count", u"code", u"limit"}};
// An analysis that could not get the memory it needed.
inline constexpr std::u16string_view OUT_OF_MEMORY = u"there is not enough memory to analyse this file.";

// File Header.
inline constexpr IssueKind PRIORITY_CODE{u"PRIORITY_CODE", Severity::Warning,
    u"Priority Code is \"${h.raw.priorityCode}\"; it is normally \"01\".",
    {u"h.raw.priorityCode"}};
inline constexpr IssueKind IMMEDIATE_DESTINATION{u"IMMEDIATE_DESTINATION", Severity::Error,
    u"Immediate Destination \"${dest}\" must be a 9-digit routing number (usually preceded by a space).",
    {u"dest"}};
// Takes the digits alone, unlike the kind above, which quotes the field so that stray spaces can
// be seen.
inline constexpr IssueKind IMMEDIATE_DESTINATION_CHECK{u"IMMEDIATE_DESTINATION_CHECK", Severity::Warning,
    u"Immediate Destination ${destDigits} fails the ABA routing check digit. Confirm it with your bank.",
    {u"destDigits"}};
inline constexpr IssueKind IMMEDIATE_DESTINATION_PAD{u"IMMEDIATE_DESTINATION_PAD", Severity::Warning,
    u"Immediate Destination is normally a space followed by the 9-digit routing number."};
inline constexpr IssueKind IMMEDIATE_ORIGIN{u"IMMEDIATE_ORIGIN", Severity::Error, u"Immediate Origin is blank."};
inline constexpr IssueKind FILE_DATE{u"FILE_DATE", Severity::Error,
    u"File Creation Date \"${h.raw.fileCreationDate}\" is not a valid YYMMDD date.",
    {u"h.raw.fileCreationDate"}};
inline constexpr IssueKind FILE_TIME{u"FILE_TIME", Severity::Error,
    u"File Creation Time \"${tm}\" is not a valid HHMM time.",
    {u"tm"}};
inline constexpr IssueKind FILE_ID_MODIFIER{u"FILE_ID_MODIFIER", Severity::Error,
    u"File ID Modifier \"${h.raw.fileIdModifier}\" must be an uppercase letter A\u2013Z or digit 0\u20139.",
    {u"h.raw.fileIdModifier"}};
inline constexpr IssueKind RECORD_SIZE{u"RECORD_SIZE", Severity::Error,
    u"Record Size must be \"094\" (found \"${h.raw.recordSize}\").",
    {u"h.raw.recordSize"}};
inline constexpr IssueKind BLOCKING_FACTOR{u"BLOCKING_FACTOR", Severity::Error,
    u"Blocking Factor must be \"10\" (found \"${h.raw.blockingFactor}\").",
    {u"h.raw.blockingFactor"}};
inline constexpr IssueKind FORMAT_CODE{u"FORMAT_CODE", Severity::Error,
    u"Format Code must be \"1\" (found \"${h.raw.formatCode}\").",
    {u"h.raw.formatCode"}};
// Labels of the fields in allLayouts() are among the fixed texts, so a label passed straight from
// its FieldDef is stored as an index and not copied.
inline constexpr IssueKind LOWERCASE{u"LOWERCASE", Severity::Warning,
    u"${fd.label} contains lowercase letters; some banks only accept uppercase.",
    {u"fd.label"}};

// Batch Header.
inline constexpr IssueKind SERVICE_CLASS{u"SERVICE_CLASS", Severity::Error,
    u"Service Class Code \"${h.raw.serviceClassCode}\" is invalid (expected 200, 220, 225 or 280).",
    {u"h.raw.serviceClassCode"}};
inline constexpr IssueKind COMPANY_NAME{u"COMPANY_NAME", Severity::Error, u"Company Name is blank."};
inline constexpr IssueKind COMPANY_ID{u"COMPANY_ID", Severity::Error, u"Company Identification is blank."};
inline constexpr IssueKind SEC_CODE{u"SEC_CODE", Severity::Error,
    u"Standard Entry Class code \"${h.raw.secCode}\" is not recognised.",
    {u"h.raw.secCode"}};
// The two literals are joined with nothing between them; the space before the closing quote of the
// first keeps "are" and "validated" apart. The other messages split over lines depend on the same
// trailing space.
inline constexpr IssueKind IAT_LIMITED{u"IAT_LIMITED", Severity::Info,
    u"IAT (international) batches use different record layouts; only structural checks and control totals are "
    u"validated for this batch."};
inline constexpr IssueKind ENTRY_DESCRIPTION{u"ENTRY_DESCRIPTION", Severity::Error,
    u"Company Entry Description is blank (e.g. PAYROLL, VENDOR PMT)."};
inline constexpr IssueKind EFFECTIVE_DATE{u"EFFECTIVE_DATE", Severity::Error,
    u"Effective Entry Date \"${h.raw.effectiveEntryDate}\" is not a valid YYMMDD date.",
    {u"h.raw.effectiveEntryDate"}};
inline constexpr IssueKind EFFECTIVE_WEEKEND{u"EFFECTIVE_WEEKEND", Severity::Warning,
    u"Effective Entry Date ${date} falls on a weekend; it will settle on the next banking day.",
    {u"date"}};
// The observed part follows the holiday's name directly and is empty on the holiday itself, giving
// "(Independence Day, observed)" or "(Independence Day)". With three values this kind is full.
inline constexpr IssueKind EFFECTIVE_HOLIDAY{u"EFFECTIVE_HOLIDAY", Severity::Warning,
    u"Effective Entry Date ${date} falls on a Federal Reserve holiday (${holiday}${observed}); it will settle on the "
    u"next banking day.",
    {u"date", u"holiday", u"observed"}};
// Not listed in fixedTexts(), so each listed finding that carries it adds its ten units to the
// list's own texts.
inline constexpr std::u16string_view EFFECTIVE_HOLIDAY_OBSERVED = u", observed";
// Measured against the file's own creation date, so the result does not change with the day of the
// analysis. The next kind compares with the current day, and the same file can gain that finding
// later.
inline constexpr IssueKind EFFECTIVE_PAST{u"EFFECTIVE_PAST", Severity::Warning,
    u"Effective Entry Date ${date} is before the file creation date; the bank will treat it as stale-dated.",
    {u"date"}};
inline constexpr IssueKind EFFECTIVE_BEFORE_TODAY{u"EFFECTIVE_BEFORE_TODAY", Severity::Warning,
    u"Effective Entry Date ${date} is in the past.",
    {u"date"}};
inline constexpr IssueKind SETTLEMENT_DATE_SET{u"SETTLEMENT_DATE_SET", Severity::Info,
    u"Settlement Date is filled in. It is normally left blank for the ACH operator to insert."};
inline constexpr IssueKind ORIGINATOR_STATUS{u"ORIGINATOR_STATUS", Severity::Error,
    u"Originator Status Code \"${h.raw.originatorStatusCode}\" must be 0, 1 or 2.",
    {u"h.raw.originatorStatusCode"}};
inline constexpr IssueKind ODFI_ID{u"ODFI_ID", Severity::Error,
    u"Originating DFI Identification \"${h.raw.originatingDfi}\" must be 8 digits.",
    {u"h.raw.originatingDfi"}};
inline constexpr IssueKind BATCH_NUMBER{u"BATCH_NUMBER", Severity::Error,
    u"Batch Number \"${h.raw.batchNumber}\" must be 7 digits.",
    {u"h.raw.batchNumber"}};

// Entry Detail.
inline constexpr IssueKind TRANSACTION_CODE{u"TRANSACTION_CODE", Severity::Error,
    u"Transaction Code \"${e.raw.transactionCode}\" is not valid.",
    {u"e.raw.transactionCode"}};
// This kind and the next mirror each other: 220 admits no debits and 225 no credits. The service
// class is written into each text, so the two cannot be merged without adding a value.
inline constexpr IssueKind DEBIT_IN_CREDIT_BATCH{u"DEBIT_IN_CREDIT_BATCH", Severity::Error,
    u"Debit entry (code ${e.transactionCode}) in a credits-only batch (service class 220).",
    {u"e.transactionCode"}};
inline constexpr IssueKind CREDIT_IN_DEBIT_BATCH{u"CREDIT_IN_DEBIT_BATCH", Severity::Error,
    u"Credit entry (code ${e.transactionCode}) in a debits-only batch (service class 225).",
    {u"e.transactionCode"}};
inline constexpr IssueKind CREDIT_NOT_ALLOWED{u"CREDIT_NOT_ALLOWED", Severity::Error,
    u"${sec} entries must be debits, but transaction code ${e.transactionCode} is a credit.",
    {u"sec", u"e.transactionCode"}};
inline constexpr IssueKind RETURN_CODE{u"RETURN_CODE", Severity::Info,
    u"Transaction code ${e.transactionCode} is a return/NOC code, which is normally created by a receiving bank, not "
    u"an originator.",
    {u"e.transactionCode"}};
// The two placeholders touch on purpose: eight digits of identification and one check digit read
// as a single number, 12345678 and 0 giving 123456780. The values must be passed in that order.
inline constexpr IssueKind RDFI_ID{u"RDFI_ID", Severity::Error,
    u"Receiving routing number \"${rdfi}${cd}\" must be 9 digits.",
    {u"rdfi", u"cd"}};
// The ABA rule weights the digits 3, 7, 1 in turn and wants a total divisible by 10. For 12345678
// the sum is 3+14+3+12+35+6+21+56 = 150, so the expected digit is 0, and 123456784 would be
// reported with "expected 0".
inline constexpr IssueKind ROUTING_CHECK_DIGIT{u"ROUTING_CHECK_DIGIT", Severity::Error,
    u"Routing number ${rdfi}${cd} fails the ABA check digit (expected ${expected}). This entry will be rejected.",
    {u"rdfi", u"cd", u"expected"}};
inline constexpr IssueKind ACCOUNT_BLANK{u"ACCOUNT_BLANK", Severity::Error, u"DFI Account Number is blank."};
inline constexpr IssueKind ACCOUNT_CHARS{u"ACCOUNT_CHARS", Severity::Warning,
    u"Account number contains unusual characters."};
inline constexpr IssueKind ACCOUNT_ALIGN{u"ACCOUNT_ALIGN", Severity::Warning,
    u"Account number should be left-justified."};
// The field holds whole cents without a point: $1,234.56 is written 0000123456. The message quotes
// the text as it stands, since a field that fails this test has no number to show.
inline constexpr IssueKind AMOUNT_FORMAT{u"AMOUNT_FORMAT", Severity::Error,
    u"Amount \"${e.raw.amount}\" must be 10 digits (cents, zero-padded, no decimal point).",
    {u"e.raw.amount"}};
// The label of a transaction code is one of the fixed texts, so passing the view from
// transactionCodes() costs no copy.
inline constexpr IssueKind PRENOTE_AMOUNT{u"PRENOTE_AMOUNT", Severity::Error,
    u"Transaction code ${e.transactionCode} (${tc.label}) must have a zero amount.",
    {u"e.transactionCode", u"tc.label"}};
// The dollar sign here is ordinary text; a placeholder begins with a dollar sign and an opening
// brace.
inline constexpr IssueKind ZERO_AMOUNT{u"ZERO_AMOUNT", Severity::Warning, u"Live entry has a $0.00 amount."};
inline constexpr IssueKind RECEIVER_NAME{u"RECEIVER_NAME", Severity::Warning, u"Receiver name is blank."};
inline constexpr IssueKind ADDENDA_INDICATOR{u"ADDENDA_INDICATOR", Severity::Error,
    u"Addenda Record Indicator \"${e.raw.addendaIndicator}\" must be 0 or 1.",
    {u"e.raw.addendaIndicator"}};
inline constexpr IssueKind ZERO_NEEDS_ADDENDA{u"ZERO_NEEDS_ADDENDA", Severity::Error,
    u"Zero-dollar remittance entries must carry an addenda record."};
inline constexpr IssueKind TRACE_FORMAT{u"TRACE_FORMAT", Severity::Error,
    u"Trace Number \"${trace}\" must be 15 digits.",
    {u"trace"}};
// The originating identification has 8 digits and a trace number 15, so the comparison concerns
// the first 8 and leaves 7 for the entry's sequence.
inline constexpr IssueKind TRACE_ODFI{u"TRACE_ODFI", Severity::Error,
    u"Trace Number should start with the Originating DFI ID ${batch.header.raw.originatingDfi} (found ${found}).",
    {u"batch.header.raw.originatingDfi", u"found"}};
inline constexpr IssueKind TRACE_ORDER{u"TRACE_ORDER", Severity::Error,
    u"Trace numbers must be in ascending order within a batch."};
// The second value points back to the earlier record, while the finding's own line is kept apart
// from the values, in the item.
inline constexpr IssueKind TRACE_DUPLICATE{u"TRACE_DUPLICATE", Severity::Error,
    u"Duplicate trace number ${trace} (also on line ${firstLine}).",
    {u"trace", u"firstLine"}};
// The label of the routing-number findings that widen the RDFI field to the check digit.
inline constexpr std::u16string_view ROUTING_NUMBER_LABEL = u"Routing Number";

// Addenda.
inline constexpr IssueKind UNEXPECTED_ADDENDA{u"UNEXPECTED_ADDENDA", Severity::Error,
    u"Addenda record follows an entry whose Addenda Record Indicator is 0."};
inline constexpr IssueKind TOO_MANY_ADDENDA{u"TOO_MANY_ADDENDA", Severity::Error,
    u"${sec} entries may carry only one addenda record.",
    {u"sec"}};
// The expected number is shown with four places. A number value carries its width to decode(),
// which zero-fills it: 3 with width 4 becomes 0003.
inline constexpr IssueKind ADDENDA_SEQUENCE{u"ADDENDA_SEQUENCE", Severity::Error,
    u"Addenda Sequence Number should be ${nnnn} (found \"${a.raw.addendaSequenceNumber}\").",
    {u"nnnn", u"a.raw.addendaSequenceNumber"}};
// For trace number 123456780000042 the expected value is 0000042, leading zeros included. A number
// value needs width 7 to show them, because encode() keeps only the number and the width.
inline constexpr IssueKind ADDENDA_ENTRY_SEQ{u"ADDENDA_ENTRY_SEQ", Severity::Error,
    u"Entry Detail Sequence Number should be ${expect} (last 7 digits of the entry's trace number), found "
    u"\"${a.raw.entryDetailSequenceNumber}\".",
    {u"expect", u"a.raw.entryDetailSequenceNumber"}};
// A type that exists but belongs to another kind of entry is a warning; a type that is not known
// at all is the error below.
inline constexpr IssueKind ADDENDA_TYPE_SEC{u"ADDENDA_TYPE_SEC", Severity::Warning,
    u"Addenda type ${a.addendaTypeCode} is only used with IAT entries.",
    {u"a.addendaTypeCode"}};
inline constexpr IssueKind ADDENDA_TYPE{u"ADDENDA_TYPE", Severity::Error,
    u"Addenda Type Code \"${a.raw.addendaTypeCode}\" is not recognised.",
    {u"a.raw.addendaTypeCode"}};
// Has the same code as CTX_ADDENDA_COUNT but carries only the declared number, as its text gives
// no final count. Callers must match their values to the kind they choose, not to the code.
inline constexpr IssueKind CTX_ADDENDA_MORE{u"CTX_ADDENDA_COUNT", Severity::Error,
    u"CTX entry declares ${declared} addenda but more follow.",
    {u"declared"}};

// Controls and blocking.
inline constexpr IssueKind CTX_ADDENDA_COUNT{u"CTX_ADDENDA_COUNT", Severity::Error,
    u"CTX entry declares ${declared} addenda records but has ${n}.",
    {u"declared", u"n"}};
inline constexpr IssueKind EMPTY_BATCH{u"EMPTY_BATCH", Severity::Warning, u"Batch contains no entries."};
// Values go control record first, header second, here and in the two kinds below that quote both
// records. Swapping them would still give a fluent message, but one that blames the wrong record,
// and nothing in the types would catch it.
inline constexpr IssueKind BC_SERVICE_CLASS{u"BC_SERVICE_CLASS", Severity::Error,
    u"Batch Control service class ${c.serviceClassCode} does not match the Batch Header (${h.serviceClassCode}).",
    {u"c.serviceClassCode", u"h.serviceClassCode"}};
inline constexpr IssueKind BC_COMPANY_ID{u"BC_COMPANY_ID", Severity::Error,
    u"Batch Control Company Identification \"${c.companyIdentification}\" does not match the Batch Header "
    u"(\"${h.companyIdentification}\").",
    {u"c.companyIdentification", u"h.companyIdentification"}};
inline constexpr IssueKind BC_ODFI{u"BC_ODFI", Severity::Error,
    u"Batch Control Originating DFI does not match the Batch Header."};
inline constexpr IssueKind BC_BATCH_NUMBER{u"BC_BATCH_NUMBER", Severity::Error,
    u"Batch Control batch number ${c.raw.batchNumber} does not match the Batch Header (${h.raw.batchNumber}).",
    {u"c.raw.batchNumber", u"h.raw.batchNumber"}};
// The names of the control figures in TOTAL_FORMAT and TOTAL_MISMATCH.
inline constexpr std::u16string_view LABEL_COUNT = u"Entry/Addenda Count";
// These labels are all in fixedTexts(), so the many findings about totals store them as indexes. A
// new label works without being added there, but is then copied for each finding.
inline constexpr std::u16string_view LABEL_HASH = u"Entry Hash";
inline constexpr std::u16string_view LABEL_DEBIT = u"Total Debit";
inline constexpr std::u16string_view LABEL_CREDIT = u"Total Credit";
inline constexpr std::u16string_view LABEL_BATCH_COUNT = u"Batch Count";
inline constexpr std::u16string_view LABEL_BLOCK_COUNT = u"Block Count";
// Shows the field as written, in quotes, because text that is not all digits cannot be turned into
// a figure for comparison.
inline constexpr std::u16string_view TOTAL_FORMAT = u"${label} \"${rawValue}\" must be numeric and zero-padded.";
// The written figure comes before the computed one: "Entry/Addenda Count is 12 but the records add
// up to 11."
inline constexpr std::u16string_view TOTAL_MISMATCH = u"${label} is ${v} but the records add up to ${computed}.";
inline constexpr std::array<std::u16string_view, 3> TOTAL_FORMAT_VALUES{u"label", u"rawValue"};
// Shared by all the mismatch kinds, so changing a name or the order here affects each batch and
// file total at once, and must go together with TOTAL_MISMATCH.
inline constexpr std::array<std::u16string_view, 3> TOTAL_MISMATCH_VALUES{u"label", u"v", u"computed"};
// The control figures: a field that is not all digits, or a figure that differs.
inline constexpr IssueKind BC_COUNT{u"BC_COUNT", Severity::Error, TOTAL_MISMATCH, TOTAL_MISMATCH_VALUES};
// The format failure has its own code, so omitted findings of the two sorts are counted in
// separate closing notes.
inline constexpr IssueKind BC_COUNT_FORMAT{u"BC_COUNT_FORMAT", Severity::Error, TOTAL_FORMAT, TOTAL_FORMAT_VALUES};
inline constexpr IssueKind BC_HASH{u"BC_HASH", Severity::Error, TOTAL_MISMATCH, TOTAL_MISMATCH_VALUES};
inline constexpr IssueKind BC_HASH_FORMAT{u"BC_HASH_FORMAT", Severity::Error, TOTAL_FORMAT, TOTAL_FORMAT_VALUES};
inline constexpr IssueKind BC_DEBIT{u"BC_DEBIT", Severity::Error, TOTAL_MISMATCH, TOTAL_MISMATCH_VALUES};
inline constexpr IssueKind BC_DEBIT_FORMAT{u"BC_DEBIT_FORMAT", Severity::Error, TOTAL_FORMAT, TOTAL_FORMAT_VALUES};
inline constexpr IssueKind BC_CREDIT{u"BC_CREDIT", Severity::Error, TOTAL_MISMATCH, TOTAL_MISMATCH_VALUES};
inline constexpr IssueKind BC_CREDIT_FORMAT{u"BC_CREDIT_FORMAT", Severity::Error, TOTAL_FORMAT, TOTAL_FORMAT_VALUES};
// The file-level kinds reuse the batch-level templates. The message names the figure only through
// the label value, so the caller has to pass the label that fits the kind.
inline constexpr IssueKind FC_BATCH_COUNT{u"FC_BATCH_COUNT", Severity::Error, TOTAL_MISMATCH, TOTAL_MISMATCH_VALUES};
inline constexpr IssueKind FC_BATCH_COUNT_FORMAT{u"FC_BATCH_COUNT_FORMAT", Severity::Error, TOTAL_FORMAT, TOTAL_FORMAT_VALUES};
inline constexpr IssueKind FC_BLOCK_COUNT{u"FC_BLOCK_COUNT", Severity::Error, TOTAL_MISMATCH, TOTAL_MISMATCH_VALUES};
inline constexpr IssueKind FC_BLOCK_COUNT_FORMAT{u"FC_BLOCK_COUNT_FORMAT", Severity::Error, TOTAL_FORMAT, TOTAL_FORMAT_VALUES};
// Count, hash, debit and credit have no separate file-level labels; a finding here reads like its
// batch counterpart and is told apart by its code and line.
inline constexpr IssueKind FC_COUNT{u"FC_COUNT", Severity::Error, TOTAL_MISMATCH, TOTAL_MISMATCH_VALUES};
inline constexpr IssueKind FC_COUNT_FORMAT{u"FC_COUNT_FORMAT", Severity::Error, TOTAL_FORMAT, TOTAL_FORMAT_VALUES};
inline constexpr IssueKind FC_HASH{u"FC_HASH", Severity::Error, TOTAL_MISMATCH, TOTAL_MISMATCH_VALUES};
inline constexpr IssueKind FC_HASH_FORMAT{u"FC_HASH_FORMAT", Severity::Error, TOTAL_FORMAT, TOTAL_FORMAT_VALUES};
inline constexpr IssueKind FC_DEBIT{u"FC_DEBIT", Severity::Error, TOTAL_MISMATCH, TOTAL_MISMATCH_VALUES};
inline constexpr IssueKind FC_DEBIT_FORMAT{u"FC_DEBIT_FORMAT", Severity::Error, TOTAL_FORMAT, TOTAL_FORMAT_VALUES};
inline constexpr IssueKind FC_CREDIT{u"FC_CREDIT", Severity::Error, TOTAL_MISMATCH, TOTAL_MISMATCH_VALUES};
inline constexpr IssueKind FC_CREDIT_FORMAT{u"FC_CREDIT_FORMAT", Severity::Error, TOTAL_FORMAT, TOTAL_FORMAT_VALUES};
inline constexpr IssueKind FC_RESERVED{u"FC_RESERVED", Severity::Warning,
    u"Reserved area of the File Control record should be blank."};
// A file of 23 records, for instance, needs 7 lines of nines to reach 30.
inline constexpr IssueKind NOT_BLOCKED{u"NOT_BLOCKED", Severity::Warning,
    u"File has ${totalLines} records, which is not a multiple of 10. Many banks require padding with lines of 94 "
    u"nines.",
    {u"totalLines"}};
// Filling the last block takes at most 9 lines, so ten or more padding lines include a whole block
// that could be dropped: 11 records need 9, and 19 would be one block too many.
inline constexpr IssueKind EXTRA_PADDING{u"EXTRA_PADDING", Severity::Warning,
    u"File contains a full block or more of unnecessary padding lines."};
// clang-format on
}  // namespace issue

}  // namespace quillmere
