/*
 * Builds fixed-width records in place, one field at a time. The overloads taking a key look up its
 * FieldDef and pass it to the overloads taking a definition; these check the columns and the
 * value, then leave the padding and copying to one shared routine. A refusal comes back as a
 * FieldWrite before the record is touched, and fieldWriteMessage turns that result into a
 * sentence, given the same value again because the result doesn't hold it.
 */
#include "record_writer.hpp"

#include <algorithm>
#include <string>

#include "quillmere/field_values.hpp"

namespace quillmere {

namespace {

// Layouts are told apart by address, not by content, so a copy of a layout gets a blank instead of
// its code.
char16_t recordTypeCode(const RecordLayout& layout) {
    if (&layout == &FILE_HEADER) return u'1';
    if (&layout == &BATCH_HEADER) return u'5';
    if (&layout == &ENTRY_DETAIL || &layout == &ENTRY_DETAIL_CTX || &layout == &ENTRY_DETAIL_IAT) return u'6';
    if (&layout == &ADDENDA_05 || &layout == &ADDENDA_RETURN || &layout == &ADDENDA_GENERIC) return u'7';
    if (&layout == &BATCH_CONTROL) return u'8';
    if (&layout == &FILE_CONTROL) return u'9';
    return u' ';
}

// True for empty text as well, which is why setField tests for that separately.
bool allDigits(std::u16string_view s) {
    for (char16_t c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

FieldWrite refused(WriteError error, const FieldDef* field) { return FieldWrite{error, field}; }

// Writes `units` (already checked to fit) at the field's columns, `filler` on the side given.
FieldWrite put(std::u16string& record, const FieldDef& field, std::u16string_view units, char16_t filler,
               bool alignRight) {
    const size_t width = static_cast<size_t>(field.width());
    // Tested before the resize below, so a refused write leaves even a short record at its old
    // length.
    if (units.size() > width) return refused(WriteError::TooWide, &field);
    if (record.size() < static_cast<size_t>(RECORD_LENGTH)) record.resize(RECORD_LENGTH, u' ');
    // Columns count from 1, string positions from 0.
    const size_t from = static_cast<size_t>(field.start - 1);
    const size_t fill = width - units.size();
    // Taken only after the resize, which may move the record's storage.
    char16_t* at = record.data() + from;
    // The number 1 in a field 7 wide has `fill` 6: six zeros, then the digit, giving "0000001".
    if (alignRight) {
        std::fill_n(at, fill, filler);
        std::copy(units.begin(), units.end(), at + fill);
    } else {
        std::copy(units.begin(), units.end(), at);
        std::fill_n(at + units.size(), fill, filler);
    }
    return FieldWrite{WriteError::None, &field};
}

bool isNumeric(const FieldDef& field) { return field.type == FieldType::N || field.type == FieldType::AMOUNT; }

// Must pass before `put`, which writes through a bare pointer and relies on the columns lying
// within RECORD_LENGTH.
bool insideRecord(const FieldDef& field) {
    return field.start >= 1 && field.start <= field.end && field.end <= RECORD_LENGTH;
}

}  // namespace

std::u16string blankRecord(const RecordLayout& layout) {
    std::u16string record(RECORD_LENGTH, u' ');
    record[0] = recordTypeCode(layout);
    return record;
}

FieldWrite setText(std::u16string& record, const FieldDef& field, std::u16string_view text) {
    if (!insideRecord(field)) return refused(WriteError::UnknownField, nullptr);
    return put(record, field, text, u' ', false);
}

FieldWrite setNumber(std::u16string& record, const FieldDef& field, int64_t value) {
    if (!insideRecord(field)) return refused(WriteError::UnknownField, nullptr);
    // Refused here because a minus sign would otherwise be written as one of the digits, behind
    // the zeros.
    if (value < 0) return refused(WriteError::NotANumber, &field);
    const std::u16string digits = decimal(value);
    return put(record, field, digits, u'0', true);
}

FieldWrite setField(std::u16string& record, const FieldDef& field, std::u16string_view value) {
    if (!insideRecord(field)) return refused(WriteError::UnknownField, nullptr);
    if (!isNumeric(field)) return put(record, field, value, u' ', false);
    // Without the test for empty, a missing value would be written as a field full of zeros.
    // Leading zeros in `value` count towards its width: "0012" is too wide for three columns.
    if (value.empty() || !allDigits(value)) return refused(WriteError::NotANumber, &field);
    return put(record, field, value, u'0', true);
}

FieldWrite setText(std::u16string& record, const RecordLayout& layout, std::u16string_view key,
                   std::u16string_view text) {
    const FieldDef* field = fieldDef(layout, key);
    return field ? setText(record, *field, text) : refused(WriteError::UnknownField, nullptr);
}

FieldWrite setNumber(std::u16string& record, const RecordLayout& layout, std::u16string_view key, int64_t value) {
    const FieldDef* field = fieldDef(layout, key);
    return field ? setNumber(record, *field, value) : refused(WriteError::UnknownField, nullptr);
}

FieldWrite setField(std::u16string& record, const RecordLayout& layout, std::u16string_view key,
                    std::u16string_view value) {
    const FieldDef* field = fieldDef(layout, key);
    return field ? setField(record, *field, value) : refused(WriteError::UnknownField, nullptr);
}

std::u16string fieldWriteMessage(const FieldWrite& write, std::u16string_view value) {
    if (write.error == WriteError::None) return {};
    // Must precede any use of the field: an unknown key or columns outside the record leave it
    // null.
    if (write.field == nullptr) return u"The record has no such field.";
    const std::u16string label(write.field->label);
    std::u16string quoted;
    quoted.reserve(value.size() + 2);
    quoted.append(1, u'"').append(value).append(1, u'"');
    const std::u16string width = decimal(write.field->width());
    if (write.error == WriteError::TooWide) {
        const bool digits = isNumeric(*write.field);
        return label + u" " + quoted + u" does not fit in " + width + (digits ? u" digits." : u" characters.");
    }
    // Only NotANumber gets this far, the other outcomes having returned above.
    return label + u" " + quoted + u" must be a whole number of at most " + width + u" digits.";
}

}  // namespace quillmere
