/*
 * Describes the fixed-width records of an ACH file as tables of columns and cuts lines into fields
 * by them. Columns count from 1 and include both ends, up to 94. layoutForLine picks the table
 * from a line's first character, helped by the SEC code for entries and by the type digits for
 * addenda; extract then walks that table and takes each field with fieldText. The CTX and IAT
 * entry tables are built from the standard entry by field position, so the order of its fields
 * matters beyond its own table.
 */
#include "quillmere/layouts.hpp"

namespace quillmere {

namespace {

constexpr FieldDef field(std::u16string_view key, std::u16string_view label, int start, int end, FieldType type) {
    return FieldDef{key, label, start, end, type};
}

using T = FieldType;
constexpr FieldDef RECORD_TYPE = field(u"recordType", u"Record Type Code", 1, 1, T::N);

// The CTX entry shares the standard entry's definitions except the receiver
// name, which it replaces with three fields of its own.
RecordLayout deriveEntryDetailCtx(const RecordLayout& entry) {
    RecordLayout ctx{u"ENTRY_DETAIL_CTX", {}};
    // The first seven fields, record type to identification number, cover columns 1-54. A field
    // added among them in ENTRY_DETAIL would shift this cut.
    ctx.fields.assign(entry.fields.begin(), entry.fields.begin() + 7);
    ctx.fields.push_back(field(u"numberOfAddenda", u"Number of Addenda Records", 55, 58, T::N));
    ctx.fields.push_back(field(u"receiverName", u"Receiving Company Name", 59, 74, T::AN));
    ctx.fields.push_back(field(u"reserved", u"Reserved", 75, 76, T::AN));
    // Discretionary data, addenda indicator and trace number, columns 77-94. The three fields
    // pushed above fill 55-76, so the record stays without gaps.
    ctx.fields.insert(ctx.fields.end(), entry.fields.end() - 3, entry.fields.end());
    return ctx;
}

// The IAT entry shares the standard entry's routing, amount, indicator and
// trace definitions. Its columns 13-29 hold the number of addenda records,
// and the foreign receiver's account takes columns 40-74, under the key every
// reader of a parsed entry finds the account by.
RecordLayout deriveEntryDetailIat(const RecordLayout& entry) {
    RecordLayout iat{u"ENTRY_DETAIL_IAT", {}};
    // Record type to check digit, columns 1-12.
    iat.fields.assign(entry.fields.begin(), entry.fields.begin() + 4);
    iat.fields.push_back(field(u"numberOfAddenda", u"Number of Addenda Records", 13, 16, T::N));
    iat.fields.push_back(field(u"reserved", u"Reserved", 17, 29, T::AN));
    // Index 5 steps over the standard account number at index 4, whose columns 13-29 were given
    // new fields above.
    iat.fields.push_back(entry.fields[5]);  // the Amount, 30-39
    iat.fields.push_back(field(u"dfiAccountNumber", u"Foreign Receiver's Account Number", 40, 74, T::AN));
    // Needs a key other than "reserved", because fieldDef returns the first match and would never
    // reach a second field of that name.
    iat.fields.push_back(field(u"reserved2", u"Reserved", 75, 76, T::AN));
    iat.fields.push_back(field(u"gatewayOfacIndicator", u"Gateway Operator OFAC Screening Indicator", 77, 77, T::AN));
    iat.fields.push_back(field(u"secondaryOfacIndicator", u"Secondary OFAC Screening Indicator", 78, 78, T::AN));
    // Just the last two, addenda indicator and trace number: the two screening indicators have
    // taken the discretionary data's columns 77-78.
    iat.fields.insert(iat.fields.end(), entry.fields.end() - 2, entry.fields.end());
    return iat;
}

}  // namespace

std::u16string_view fieldTypeName(FieldType type) {
    switch (type) {
        case T::N: return u"N";
        case T::AN: return u"AN";
        case T::ID: return u"ID";
        case T::DATE: return u"DATE";
        case T::TIME: return u"TIME";
        case T::AMOUNT: return u"AMOUNT";
        case T::TTTTAAAA: return u"TTTTAAAA";
    }
    // Reached when the value is none of the enumerators. Leaving out a default lets a compiler
    // warn when a new type has no case.
    return u"AN";
}

// The layouts below are tables, a field to a line, kept as written.
// clang-format off
const RecordLayout FILE_HEADER{u"FILE_HEADER", {
    RECORD_TYPE,
    field(u"priorityCode", u"Priority Code", 2, 3, T::N),
    field(u"immediateDestination", u"Immediate Destination", 4, 13, T::ID),
    field(u"immediateOrigin", u"Immediate Origin", 14, 23, T::ID),
    field(u"fileCreationDate", u"File Creation Date", 24, 29, T::DATE),
    field(u"fileCreationTime", u"File Creation Time", 30, 33, T::TIME),
    field(u"fileIdModifier", u"File ID Modifier", 34, 34, T::AN),
    field(u"recordSize", u"Record Size", 35, 37, T::N),
    field(u"blockingFactor", u"Blocking Factor", 38, 39, T::N),
    field(u"formatCode", u"Format Code", 40, 40, T::N),
    field(u"immediateDestinationName", u"Immediate Destination Name", 41, 63, T::AN),
    field(u"immediateOriginName", u"Immediate Origin Name", 64, 86, T::AN),
    field(u"referenceCode", u"Reference Code", 87, 94, T::AN),
}};

// The SEC code in columns 51-53 has no counterpart in an entry record, which is why layoutForLine
// must be handed it separately. The descriptive date is typed as text, unlike the effective entry
// date.
const RecordLayout BATCH_HEADER{u"BATCH_HEADER", {
    RECORD_TYPE,
    field(u"serviceClassCode", u"Service Class Code", 2, 4, T::N),
    field(u"companyName", u"Company Name", 5, 20, T::AN),
    field(u"companyDiscretionaryData", u"Company Discretionary Data", 21, 40, T::AN),
    field(u"companyIdentification", u"Company Identification", 41, 50, T::AN),
    field(u"secCode", u"Standard Entry Class Code", 51, 53, T::AN),
    field(u"companyEntryDescription", u"Company Entry Description", 54, 63, T::AN),
    field(u"companyDescriptiveDate", u"Company Descriptive Date", 64, 69, T::AN),
    field(u"effectiveEntryDate", u"Effective Entry Date", 70, 75, T::DATE),
    field(u"settlementDate", u"Settlement Date (Julian)", 76, 78, T::AN),
    field(u"originatorStatusCode", u"Originator Status Code", 79, 79, T::AN),
    field(u"originatingDfi", u"Originating DFI Identification", 80, 87, T::TTTTAAAA),
    field(u"batchNumber", u"Batch Number", 88, 94, T::N),
}};

// The derived layouts take these fields by index and by distance from either end. After adding,
// removing or moving one, recheck the counts in deriveEntryDetailCtx and deriveEntryDetailIat.
const RecordLayout ENTRY_DETAIL{u"ENTRY_DETAIL", {
    RECORD_TYPE,
    field(u"transactionCode", u"Transaction Code", 2, 3, T::N),
    field(u"rdfiId", u"Receiving DFI Identification", 4, 11, T::TTTTAAAA),
    field(u"checkDigit", u"Check Digit", 12, 12, T::N),
    field(u"dfiAccountNumber", u"DFI Account Number", 13, 29, T::AN),
    field(u"amount", u"Amount", 30, 39, T::AMOUNT),
    field(u"identificationNumber", u"Identification Number", 40, 54, T::AN),
    field(u"receiverName", u"Receiver Name", 55, 76, T::AN),
    field(u"discretionaryData", u"Discretionary Data", 77, 78, T::AN),
    field(u"addendaIndicator", u"Addenda Record Indicator", 79, 79, T::N),
    field(u"traceNumber", u"Trace Number", 80, 94, T::N),
}};

// Must stay below ENTRY_DETAIL: globals in one source file are initialised in the order they are
// defined, and the derivation reads its finished field list.
const RecordLayout ENTRY_DETAIL_CTX = deriveEntryDetailCtx(ENTRY_DETAIL);
const RecordLayout ENTRY_DETAIL_IAT = deriveEntryDetailIat(ENTRY_DETAIL);

const RecordLayout ADDENDA_05{u"ADDENDA_05", {
    RECORD_TYPE,
    field(u"addendaTypeCode", u"Addenda Type Code", 2, 3, T::N),
    field(u"paymentRelatedInfo", u"Payment Related Information", 4, 83, T::AN),
    field(u"addendaSequenceNumber", u"Addenda Sequence Number", 84, 87, T::N),
    field(u"entryDetailSequenceNumber", u"Entry Detail Sequence Number", 88, 94, T::N),
}};

// Serves both type 98 and type 99, so reasonCode holds a change code or a return code depending on
// addendaTypeCode.
const RecordLayout ADDENDA_RETURN{u"ADDENDA_RETURN", {
    RECORD_TYPE,
    field(u"addendaTypeCode", u"Addenda Type Code", 2, 3, T::N),
    field(u"reasonCode", u"Return / Change Reason Code", 4, 6, T::AN),
    field(u"originalTraceNumber", u"Original Entry Trace Number", 7, 21, T::N),
    field(u"detail", u"Detail", 22, 79, T::AN),
    field(u"traceNumber", u"Trace Number", 80, 94, T::N),
}};

// The fallback for addenda types without a table of their own; everything after the type code
// stays one field.
const RecordLayout ADDENDA_GENERIC{u"ADDENDA_GENERIC", {
    RECORD_TYPE,
    field(u"addendaTypeCode", u"Addenda Type Code", 2, 3, T::N),
    field(u"content", u"Addenda Content", 4, 94, T::AN),
}};

// Totals take twelve columns here, against ten for a single entry's amount.
const RecordLayout BATCH_CONTROL{u"BATCH_CONTROL", {
    RECORD_TYPE,
    field(u"serviceClassCode", u"Service Class Code", 2, 4, T::N),
    field(u"entryAddendaCount", u"Entry/Addenda Count", 5, 10, T::N),
    field(u"entryHash", u"Entry Hash", 11, 20, T::N),
    field(u"totalDebit", u"Total Debit Entry Dollar Amount", 21, 32, T::AMOUNT),
    field(u"totalCredit", u"Total Credit Entry Dollar Amount", 33, 44, T::AMOUNT),
    field(u"companyIdentification", u"Company Identification", 45, 54, T::AN),
    field(u"messageAuthenticationCode", u"Message Authentication Code", 55, 73, T::AN),
    field(u"reserved", u"Reserved", 74, 79, T::AN),
    field(u"originatingDfi", u"Originating DFI Identification", 80, 87, T::TTTTAAAA),
    field(u"batchNumber", u"Batch Number", 88, 94, T::N),
}};

// Shares several keys with BATCH_CONTROL at other columns, and the entry/addenda count is eight
// wide instead of six. A field definition from one must not be used on a line of the other.
const RecordLayout FILE_CONTROL{u"FILE_CONTROL", {
    RECORD_TYPE,
    field(u"batchCount", u"Batch Count", 2, 7, T::N),
    field(u"blockCount", u"Block Count", 8, 13, T::N),
    field(u"entryAddendaCount", u"Entry/Addenda Count", 14, 21, T::N),
    field(u"entryHash", u"Entry Hash", 22, 31, T::N),
    field(u"totalDebit", u"Total Debit Entry Dollar Amount", 32, 43, T::AMOUNT),
    field(u"totalCredit", u"Total Credit Entry Dollar Amount", 44, 55, T::AMOUNT),
    field(u"reserved", u"Reserved", 56, 94, T::AN),
}};

// clang-format on

const std::vector<const RecordLayout*>& allLayouts() {
    // Built on the first call and kept from then on. It holds addresses of the globals above and
    // owns nothing. The order sets the numbers layoutAt understands, so inserting in the middle
    // renumbers what follows.
    static const std::vector<const RecordLayout*> all{
        &FILE_HEADER, &BATCH_HEADER,   &ENTRY_DETAIL,    &ENTRY_DETAIL_CTX, &ENTRY_DETAIL_IAT,
        &ADDENDA_05,  &ADDENDA_RETURN, &ADDENDA_GENERIC, &BATCH_CONTROL,    &FILE_CONTROL};
    return all;
}

const RecordLayout* layoutAt(int32_t index) {
    const auto& all = allLayouts();
    // The sign is tested before the cast, which would turn -1 into a huge index. Out of range
    // gives null.
    return index >= 0 && static_cast<size_t>(index) < all.size() ? all[static_cast<size_t>(index)] : nullptr;
}

// Sees one character, so a filler line of nines is also named File Control here, while
// layoutForLine gives it no layout.
std::optional<std::u16string_view> recordName(char16_t firstChar) {
    switch (firstChar) {
        case u'1': return u"File Header";
        case u'5': return u"Batch Header";
        case u'6': return u"Entry Detail";
        case u'7': return u"Addenda";
        case u'8': return u"Batch Control";
        case u'9': return u"File Control";
        default: return std::nullopt;
    }
}

// Null means the line has no fields to show: it is empty, starts with an unknown character or is
// nines filler.
const RecordLayout* layoutForLine(std::u16string_view line, std::optional<std::u16string_view> secCode) {
    if (line.empty()) return nullptr;
    switch (line[0]) {
        case u'1': return &FILE_HEADER;
        case u'5': return &BATCH_HEADER;
        // Without a SEC code the entry is read by the standard layout.
        case u'6': return &entryLayout(secCode.value_or(u""));
        case u'7': {
            // The line is not empty, so position 1 is valid for substr. A lone "7" gives an empty
            // type and ends at the generic layout.
            const std::u16string_view type = line.substr(1, 2);
            if (type == u"05") return &ADDENDA_05;
            if (type == u"98" || type == u"99") return &ADDENDA_RETURN;
            return &ADDENDA_GENERIC;
        }
        case u'8': return &BATCH_CONTROL;
        case u'9': return isNinesOnly(line) ? nullptr : &FILE_CONTROL;
        default: return nullptr;
    }
}

namespace {

// Whether `sec` reads `code` (upper-case letters) in any case.
bool readsInAnyCase(std::u16string_view sec, std::u16string_view code) {
    // Equal lengths are required before the loop, which indexes both texts by code's size.
    if (sec.size() != code.size()) return false;
    for (size_t i = 0; i < code.size(); ++i)
        if ((sec[i] & ~0x20) != code[i]) return false;  // ASCII letters in either case
    return true;
}

}  // namespace

bool isAdvSec(std::u16string_view sec) { return readsInAnyCase(sec, u"ADV"); }

bool isIatSec(std::u16string_view sec) { return readsInAnyCase(sec, u"IAT"); }

// Any other code, an empty one included, gets the standard entry.
const RecordLayout& entryLayout(std::u16string_view secCode) {
    if (secCode == u"CTX") return ENTRY_DETAIL_CTX;
    if (isIatSec(secCode)) return ENTRY_DETAIL_IAT;  // in any case, as the repair reads it
    return ENTRY_DETAIL;
}

std::u16string_view fieldText(std::u16string_view line, const FieldDef& f) {
    const size_t from = static_cast<size_t>(f.start - 1);
    // substr throws when it starts beyond the end, so a field past a short line is returned as
    // empty. One that is cut off gives what is there: on a 60-character line, columns 55-76 yield
    // six characters.
    if (from >= line.size()) return {};
    return line.substr(from, static_cast<size_t>(f.width()));
}

// Yields one value per field in layout order, even for a short line, so positions match
// layout.fields.
FieldValues extract(std::u16string_view line, const RecordLayout& layout) {
    FieldValues values;
    values.reserve(layout.fields.size());
    for (const FieldDef& f : layout.fields) values.emplace_back(f.key, fieldText(line, f));
    return values;
}

// The pointer leads into layout's own field list, so it must not outlive the layout or a change to
// that list. An unknown key gives null.
const FieldDef* fieldDef(const RecordLayout& layout, std::u16string_view key) {
    for (const FieldDef& f : layout.fields)
        if (f.key == key) return &f;
    return nullptr;
}

}  // namespace quillmere
