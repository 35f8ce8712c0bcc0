// Writing the fields of one 94-unit record by their layout keys.
//
// Every write is checked against the field's width: a value wider than its
// field is refused and the record is left as it was; nothing is ever cut.
// Numbers are written as decimal digits zero-filled on the left, text is
// written left-aligned and blank-filled on the right.
//
//     std::u16string r = blankRecord(BATCH_HEADER);        // "5" and 93 blanks
//     if (auto w = setText(r, BATCH_HEADER, u"companyName", name); !w)
//         return fieldWriteMessage(w, name);               // too wide: nothing written
//     setNumber(r, BATCH_HEADER, u"batchNumber", 1);       // "0000001"
//     setField(r, BATCH_HEADER, u"serviceClassCode", u"220");
//
// A record shorter than RECORD_LENGTH is blank-filled to RECORD_LENGTH before
// a write; a longer one keeps its tail (the writer never removes characters).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quillmere/layouts.hpp"

namespace quillmere {

enum class WriteError {
    None,
    UnknownField,  // the layout has no field with that key
    TooWide,       // the value needs more columns than the field has
    NotANumber,    // setField on a numeric field with a value that is not digits; setNumber below 0
};

// The outcome of one write: true when the value was written.
struct FieldWrite {
    WriteError error = WriteError::None;
    const FieldDef* field = nullptr;  // the field written or refused; null when unknown

    explicit operator bool() const { return error == WriteError::None; }
};

// A record of the layout's kind: its record type code in column 1, blanks elsewhere.
std::u16string blankRecord(const RecordLayout& layout);

// `text` left-aligned in the field, blank-filled on the right.
FieldWrite setText(std::u16string& record, const RecordLayout& layout, std::u16string_view key,
                   std::u16string_view text);

// `value` in decimal digits, zero-filled on the left. Negative values are refused.
FieldWrite setNumber(std::u16string& record, const RecordLayout& layout, std::u16string_view key, int64_t value);

// By the field's type: a field of type "N" or "AMOUNT" takes ASCII digits only
// and zero-fills them on the left (an empty value is refused); every other
// type is written as setText writes it.
FieldWrite setField(std::u16string& record, const RecordLayout& layout, std::u16string_view key,
                    std::u16string_view value);

// The same three writes for a field definition already at hand (any FieldDef
// with columns inside 1..RECORD_LENGTH).
FieldWrite setText(std::u16string& record, const FieldDef& field, std::u16string_view text);
FieldWrite setNumber(std::u16string& record, const FieldDef& field, int64_t value);
FieldWrite setField(std::u16string& record, const FieldDef& field, std::u16string_view value);

// A sentence naming a refused write, for messages shown to the user, e.g.
// `Company Name "ACME HOLDINGS INTERNATIONAL" does not fit in 16 characters.`
// `value` is what the caller tried to write (for setNumber, its digits).
std::u16string fieldWriteMessage(const FieldWrite& write, std::u16string_view value);

}  // namespace quillmere
