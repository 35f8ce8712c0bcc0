// Checks of the File Header and the Batch Headers, and the lower-case check.
#include "validate_headers.hpp"

#include "engine_util.hpp"
#include "quillmere/banking_days.hpp"

namespace quillmere {

namespace {

// The length and digit test comes first, so the four index reads below stay in bounds and each
// subtraction gives 0 to 9. "0000" to "2359" pass; "2400" fails on the hour and "1260" on the
// minute.
bool isValidHhmm(std::u16string_view t) {
    if (!isDigitsN(t, 4)) return false;
    const int hh = (t[0] - u'0') * 10 + (t[1] - u'0');
    const int mm = (t[2] - u'0') * 10 + (t[3] - u'0');
    return hh < 24 && mm < 60;
}

bool isUpperOrDigit(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

// Immediate Destination: at most one of the three findings.
void checkDestination(const ParsedRecord& h, int32_t line, IssueSink& add) {
    // The tests run from form to check digit to alignment, each relying on the one before. Ten
    // digits pass once the form is right: the check digit and the leading blank are asked only of
    // nine.
    const FieldDef& f = field<FILE_HEADER, u"immediateDestination">();
    const std::u16string_view raw = h.raw(f);
    const std::u16string_view digits = trimAll(raw);
    if (!isDigits(digits) || (digits.size() != 9 && digits.size() != 10)) {
        add.add(issue::IMMEDIATE_DESTINATION, {raw}, line, &f);
    } else if (digits.size() == 9 && !isValidRouting(digits)) {
        add.add(issue::IMMEDIATE_DESTINATION_CHECK, {digits}, line, &f);
    } else if (digits.size() == 9 && raw.front() != u' ') {
        // Nine valid digits that start in the field's first column, so that the padding follows
        // them. Taking the front is in bounds because the trimmed text already holds nine units.
        add.add(issue::IMMEDIATE_DESTINATION_PAD, line, &f);
    }
}

// A field as written that must equal `expected`, quoted in the message when it does not.
void expectExact(const ParsedRecord& h, int32_t line, IssueSink& add, std::u16string_view key,
                 std::u16string_view expected, const IssueKind& kind) {
    // The key is looked up at run time since it arrives as an argument. The comparison is with the
    // untrimmed field, so a record size written " 94" does not match "094".
    const FieldDef& f = def(FILE_HEADER, key);
    const std::u16string_view raw = h.raw(f);
    if (raw != expected) add.add(kind, {raw}, line, &f);
}

// An unreadable date gives one finding and ends the check. A readable one can gather up to three:
// weekend or holiday, earlier than the file's creation, and earlier than today.
void checkEffectiveDate(const ParsedRecord& header, int32_t line, IssueSink& add, const AnalysisResult& result,
                        std::optional<CalendarDate> today) {
    const FieldDef& f = field<BATCH_HEADER, u"effectiveEntryDate">();
    const std::u16string_view raw = header.raw(f);
    const std::optional<CalendarDate> date = parseYYMMDD(raw);
    if (!date) {
        add.add(issue::EFFECTIVE_DATE, {raw}, line, &f);
        return;
    }
    const std::u16string text = isoDate(*date);
    const int wd = weekday(*date);
    // Days 0 and 6 are the weekend. A holiday that falls on one is reported as a weekend only.
    if (wd == 0 || wd == 6) {
        add.add(issue::EFFECTIVE_WEEKEND, {text}, line, &f);
    } else if (const std::optional<FedHoliday> holiday = federalReserveHoliday(*date)) {
        const std::u16string_view observed = holiday->observed ? issue::EFFECTIVE_HOLIDAY_OBSERVED : u"";
        add.add(issue::EFFECTIVE_HOLIDAY, {text, holiday->name, observed}, line, &f);
    }
    // Needs the File Header to be in the result already; without it, or when its creation date
    // cannot be read, the comparison is skipped. An effective date equal to the creation date
    // passes.
    if (result.fileHeader) {
        const auto created = parseYYMMDD(result.fileHeader->raw(field<FILE_HEADER, u"fileCreationDate">()));
        if (created && *date < *created) {
            add.add(issue::EFFECTIVE_PAST, {text}, line, &f);
        }
    }
    // With no `today` given, the findings depend on the file alone.
    if (today && *date < *today) {
        add.add(issue::EFFECTIVE_BEFORE_TODAY, {text}, line, &f);
    }
}

}  // namespace

void validateFileHeader(const ParsedRecord& h, int32_t line, IssueSink& add) {
    const FieldDef& priority = field<FILE_HEADER, u"priorityCode">();
    if (h.value(priority) != u"01") {
        add.add(issue::PRIORITY_CODE, {h.raw(priority)}, line, &priority);
    }
    checkDestination(h, line, add);
    const FieldDef& origin = field<FILE_HEADER, u"immediateOrigin">();
    if (h.value(origin).empty()) {
        add.add(issue::IMMEDIATE_ORIGIN, line, &origin);
    }
    const FieldDef& date = field<FILE_HEADER, u"fileCreationDate">();
    if (!parseYYMMDD(h.raw(date))) {
        add.add(issue::FILE_DATE, {h.raw(date)}, line, &date);
    }
    const FieldDef& time = field<FILE_HEADER, u"fileCreationTime">();
    const std::u16string_view tm = h.raw(time);
    // A blank time is accepted, but a partly filled one such as "930 " is not, because the
    // untrimmed field goes to the test.
    if (!trimAll(tm).empty() && !isValidHhmm(tm)) {
        add.add(issue::FILE_TIME, {tm}, line, &time);
    }
    const FieldDef& modifier = field<FILE_HEADER, u"fileIdModifier">();
    const std::u16string_view mod = h.raw(modifier);
    // The size test must stay first, since it keeps front() from being called on an empty view.
    if (mod.size() != 1 || !isUpperOrDigit(mod.front())) {
        add.add(issue::FILE_ID_MODIFIER, {mod}, line, &modifier);
    }
    expectExact(h, line, add, u"recordSize", u"094", issue::RECORD_SIZE);
    expectExact(h, line, add, u"blockingFactor", u"10", issue::BLOCKING_FACTOR);
    expectExact(h, line, add, u"formatCode", u"1", issue::FORMAT_CODE);
    checkLowercase(h, FILE_HEADER, line, add);
}

void validateBatchHeader(const ParsedRecord& h, int32_t line, IssueSink& add, const AnalysisResult& result,
                         std::optional<CalendarDate> today) {
    const FieldDef& serviceClass = field<BATCH_HEADER, u"serviceClassCode">();
    // A class that is neither "220" nor "225" sets no direction flag in batchContext, so an
    // unlisted one is reported here and not again on each entry.
    if (!serviceClassDescription(h.value(serviceClass))) {
        add.add(issue::SERVICE_CLASS, {h.raw(serviceClass)}, line, &serviceClass);
    }
    const FieldDef& secField = field<BATCH_HEADER, u"secCode">();
    const std::u16string_view sec = h.value(secField);
    // In an IAT Batch Header these columns hold the IAT Indicator, blank by rule.
    const FieldDef& companyName = field<BATCH_HEADER, u"companyName">();
    if (h.value(companyName).empty() && sec != u"IAT") {
        add.add(issue::COMPANY_NAME, line, &companyName);
    }
    const FieldDef& companyId = field<BATCH_HEADER, u"companyIdentification">();
    if (h.value(companyId).empty()) {
        add.add(issue::COMPANY_ID, line, &companyId);
    }
    // An unlisted code and the IAT notice exclude each other.
    if (!secDescription(sec)) {
        add.add(issue::SEC_CODE, {h.raw(secField)}, line, &secField);
    } else if (sec == u"IAT") {
        add.add(issue::IAT_LIMITED, line, &secField);
    }
    const FieldDef& description = field<BATCH_HEADER, u"companyEntryDescription">();
    if (h.value(description).empty()) {
        add.add(issue::ENTRY_DESCRIPTION, line, &description);
    }
    checkEffectiveDate(h, line, add, result, today);
    const FieldDef& settlement = field<BATCH_HEADER, u"settlementDate">();
    // The reverse of the checks around it: here a filled field raises the finding and a blank one
    // passes.
    if (!h.value(settlement).empty()) {
        add.add(issue::SETTLEMENT_DATE_SET, line, &settlement);
    }
    const FieldDef& status = field<BATCH_HEADER, u"originatorStatusCode">();
    const std::u16string_view st = h.raw(status);
    if (st != u"0" && st != u"1" && st != u"2") {
        add.add(issue::ORIGINATOR_STATUS, {st}, line, &status);
    }
    const FieldDef& odfi = field<BATCH_HEADER, u"originatingDfi">();
    // The same test as in batchContext, which leaves its `odfi` empty when it fails. The entries'
    // trace prefixes are then not compared, so this finding stands for the whole batch.
    if (!isDigitsN(h.raw(odfi), 8)) {
        add.add(issue::ODFI_ID, {h.raw(odfi)}, line, &odfi);
    }
    const FieldDef& number = field<BATCH_HEADER, u"batchNumber">();
    if (!isDigitsN(h.raw(number), 7)) {
        add.add(issue::BATCH_NUMBER, {h.raw(number)}, line, &number);
    }
    checkLowercase(h, BATCH_HEADER, line, add);
}

// Gives at most one finding per record, naming the first offending AN field in the layout's order.
// Fields in `passOver` are matched by key, so one key serves for different layouts of the same
// record.
void checkLowercase(const ParsedRecord& record, const RecordLayout& layout, int32_t line, IssueSink& add,
                    std::initializer_list<std::u16string_view> passOver) {
    // A hit here is not yet a finding: the lower-case letter may lie in a field of another type or
    // in one passed over, and then the loop ends without raising anything.
    if (!hasLowerAscii(record.text())) return;  // the common case: one pass over the whole record
    for (const FieldDef& f : layout.fields) {
        if (f.type != FieldType::AN) continue;
        bool skipped = false;
        for (std::u16string_view key : passOver) skipped = skipped || key == f.key;
        if (skipped || !hasLowerAscii(record.raw(f))) continue;
        add.add(issue::LOWERCASE, {f.label}, line, &f);
        return;
    }
}

}  // namespace quillmere
