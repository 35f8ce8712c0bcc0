// A record of an analysis read in place from its held text: fields are cut
// from the bytes (ASCII road) or the units (UTF-16 road) at the record's start,
// without the 94-unit copy a ParsedRecord makes. The readers that go over every
// entry of a large file (entry search, entries CSV) read entries this way; the
// values are those the record's ParsedRecord gives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quillmere/analyze.hpp"
#include "quillmere/layouts.hpp"

namespace quillmere {

class HeldRecord {
public:
    // The record on `line` (1-based; a line of the file).
    HeldRecord(const AnalysisResult& result, int32_t line);

    // The field trimmed, as ParsedRecord::value gives it: a view into the held
    // units on the UTF-16 road, else into `scratch` (overwritten).
    std::u16string_view value(const FieldDef& f, std::u16string& scratch) const;
    // The same, appended to `out`.
    void appendValue(std::u16string& out, const FieldDef& f) const;
    // Whether the text is held as ASCII bytes, where valueBytes reads fields.
    bool heldAsBytes() const { return text_.isAscii(); }
    // The field trimmed, as a view of the held bytes (only when heldAsBytes()).
    std::string_view valueBytes(const FieldDef& f) const;
    // Whether the field as written lies whole in the held bytes (the text is
    // held as bytes and the record reaches the field's end), and that view.
    bool holdsRawBytes(const FieldDef& f) const { return text_.isAscii() && length_ >= static_cast<uint32_t>(f.end); }
    std::string_view rawBytes(const FieldDef& f) const {
        return text_.bytes().substr(start_ + static_cast<size_t>(f.start - 1), static_cast<size_t>(f.width()));
    }
    // The field as written, blank-filled to its width past the record's end,
    // as ParsedRecord::raw gives it, appended to `out`.
    void appendRaw(std::u16string& out, const FieldDef& f) const;
    // The layout an addenda record is cut with (addendaLayout of its first units).
    const RecordLayout& addendaLayout() const;

private:
    struct Span {
        size_t from;   // units into the text
        size_t count;  // units of the field inside the record
    };
    Span columns(const FieldDef& f) const;
    Span trimmed(const FieldDef& f) const;

    const AchText& text_;
    uint32_t start_;
    uint32_t length_;  // the record's units, at most 94
};

// The entry's routing number: columns 4-12 as written (the Receiving DFI
// Identification and its check digit), for appendRaw.
inline constexpr FieldDef ENTRY_ROUTING{u"routing", u"Routing", 4, 12, FieldType::AN};

// The field of `Layout` with `Key`, or, when the layout has none (an IAT
// entry has no receiver name), a field of no columns, which reads as empty.
template <const RecordLayout& Layout, FieldKey Key>
const FieldDef& fieldOrNone() {
    static const FieldDef none{Key.view(), u"", RECORD_LENGTH + 1, RECORD_LENGTH, FieldType::AN};
    static const FieldDef& f = fieldDef(Layout, Key.view()) ? *fieldDef(Layout, Key.view()) : none;
    return f;
}

// A field of an entry's own layout (ENTRY_DETAIL, ENTRY_DETAIL_CTX in a CTX
// batch, ENTRY_DETAIL_IAT in an IAT batch).
template <FieldKey Key>
const FieldDef& entryField(const ParsedEntry& e) {
    if (e.iat) return fieldOrNone<ENTRY_DETAIL_IAT, Key>();
    return e.ctx ? field<ENTRY_DETAIL_CTX, Key>() : field<ENTRY_DETAIL, Key>();
}

}  // namespace quillmere
