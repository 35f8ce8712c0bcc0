// The NACHA record model: record width, blocking factor, the ten field
// layouts of the six record kinds and the operations that pick a layout for a
// record, cut a record into field values and find a field by key. Besides
// the standard and the CTX entry, an IAT batch's entries have a layout of
// their own: the foreign receiver's account stands in columns 40-74.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere {

inline constexpr int RECORD_LENGTH = 94;
inline constexpr int BLOCKING_FACTOR = 10;

enum class FieldType { N, AN, ID, DATE, TIME, AMOUNT, TTTTAAAA };

// "N", "AN", "ID", "DATE", "TIME", "AMOUNT" or "TTTTAAAA".
std::u16string_view fieldTypeName(FieldType type);

// One field of a fixed-width record; columns are 1-based and inclusive.
struct FieldDef {
    std::u16string_view key;
    std::u16string_view label;
    int start;
    int end;
    FieldType type;

    int width() const { return end - start + 1; }
};

// The ordered field definitions of one record kind, covering columns 1 to 94.
struct RecordLayout {
    std::u16string_view name;  // "FILE_HEADER", "ENTRY_DETAIL_CTX", ...
    std::vector<FieldDef> fields;
};

extern const RecordLayout FILE_HEADER;
extern const RecordLayout BATCH_HEADER;
extern const RecordLayout ENTRY_DETAIL;
extern const RecordLayout ENTRY_DETAIL_CTX;
extern const RecordLayout ENTRY_DETAIL_IAT;
extern const RecordLayout ADDENDA_05;
extern const RecordLayout ADDENDA_RETURN;
extern const RecordLayout ADDENDA_GENERIC;
extern const RecordLayout BATCH_CONTROL;
extern const RecordLayout FILE_CONTROL;

// All ten layouts, in the order above.
const std::vector<const RecordLayout*>& allLayouts();
// The layout at `index` of allLayouts(), or nullptr outside it.
const RecordLayout* layoutAt(int32_t index);

// RECORD_NAMES: the display name of a record kind by its first character
// ("File Header", ...), or nothing for any other character.
std::optional<std::u16string_view> recordName(char16_t firstChar);

// The layout that describes one record, or nullptr. `secCode` is the SEC code
// of the batch holding the record (no trimming; read as entryLayout reads it).
const RecordLayout* layoutForLine(std::u16string_view line, std::optional<std::u16string_view> secCode = std::nullopt);

// The layout of an Entry Detail in a batch of the SEC code `secCode`:
// ENTRY_DETAIL_CTX for "CTX" (compared exactly), ENTRY_DETAIL_IAT for "IAT" in
// any letter case (isIatSec), else ENTRY_DETAIL.
const RecordLayout& entryLayout(std::u16string_view secCode);

// Whether a SEC code reads "ADV", in any case (the repair upper-cases it).
bool isAdvSec(std::u16string_view sec);
// Whether a SEC code reads "IAT", in any case: an international batch, whose
// entries hold the foreign receiver's account in columns 40-74.
bool isIatSec(std::u16string_view sec);

// Each field's untrimmed columns of `line` by key, in layout order. Fields that
// lie beyond the end of `line` give what exists (possibly empty text).
using FieldValues = std::vector<std::pair<std::u16string_view, std::u16string_view>>;
FieldValues extract(std::u16string_view line, const RecordLayout& layout);

// The columns of one field of `line` (clipped like `extract`).
std::u16string_view fieldText(std::u16string_view line, const FieldDef& field);

// A field key as a template argument, for field<Layout, u"key">().
template <size_t N>
struct FieldKey {
    char16_t text[N]{};
    constexpr FieldKey(const char16_t (&key)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = key[i];
    }
    constexpr std::u16string_view view() const { return {text, N - 1}; }
};

// The field of `Layout` with `Key`, looked up on first use and kept: for code
// that reads a known field of a known layout on every record. The key must exist.
template <const RecordLayout& Layout, FieldKey Key>
const FieldDef& field() {
    static const FieldDef& f = *fieldDef(Layout, Key.view());
    return f;
}

// A record of one or more "9" characters and nothing else: layoutForLine gives
// it no layout, and the repair takes such lines after the File Control for padding.
inline bool isNinesOnly(std::u16string_view record) {
    if (record.empty()) return false;
    for (char16_t c : record)
        if (c != u'9') return false;
    return true;
}
// A line of "9" characters and blanks, at least one "9" (a run of nines that
// was blank-filled, or cut short): after the File Control the repair, the
// edits and the reversal take it for padding and rebuild it.
inline bool isNinesAndBlanks(std::u16string_view line) {
    bool nine = false;
    for (char16_t c : line) {
        if (c != u'9' && c != u' ') return false;
        nine = nine || c == u'9';
    }
    return nine;
}
// A padding record: exactly 94 "9" characters. A record that begins with "9"
// and is not one is a File Control. The engine, the repair and the edits agree on this.
inline bool isPaddingRecord(std::u16string_view record) {
    return record.size() == static_cast<size_t>(RECORD_LENGTH) && isNinesOnly(record);
}
inline bool isFileControlRecord(std::u16string_view record) {
    return !record.empty() && record[0] == u'9' && !isPaddingRecord(record);
}

// The first field of `layout` whose key equals `key`, or nullptr.
const FieldDef* fieldDef(const RecordLayout& layout, std::u16string_view key);
// The same for a key that must exist, looked up on every call (field<Layout, u"key">()
// keeps a fixed one).
inline const FieldDef& field(const RecordLayout& layout, std::u16string_view key) { return *fieldDef(layout, key); }

}  // namespace quillmere
