// The record model and code tables for the page: the tables go out once as
// JSON; layoutForLine and extract run here on short record texts. A layout is
// named by its index in allLayouts(). Values cross as transfer.hpp describes.
#include <emscripten/bind.h>

#include <optional>
#include <string>

#include "quillmere/codes.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/result_json.hpp"
#include "transfer.hpp"

namespace quillmere::wasm {

namespace {

using json::appendString;

void appendMember(std::u16string& out, std::u16string_view key, std::u16string_view value, bool first = false) {
    if (!first) out.push_back(u',');
    appendString(out, key);
    out.push_back(u':');
    appendString(out, value);
}

// [{"name":..,"fields":[{"key","label","start","end","type"},..]},..] in allLayouts() order.
uint32_t layoutsTable() {
    std::u16string out = u"[";
    for (const RecordLayout* layout : allLayouts()) {
        if (out.size() > 1) out.push_back(u',');
        out.push_back(u'{');
        appendMember(out, u"name", layout->name, true);
        out.append(u",\"fields\":[");
        for (size_t i = 0; i < layout->fields.size(); ++i) {
            const FieldDef& f = layout->fields[i];
            out.append(i ? u",{" : u"{");
            appendMember(out, u"key", f.key, true);
            appendMember(out, u"label", f.label);
            out.append(u",\"start\":");
            appendDecimal(out, f.start);
            out.append(u",\"end\":");
            appendDecimal(out, f.end);
            appendMember(out, u"type", fieldTypeName(f.type));
            out.push_back(u'}');
        }
        out.append(u"]}");
    }
    out.push_back(u']');
    return textOut(std::move(out));
}

uint32_t recordNamesTable() {
    std::u16string out = u"{";
    for (char16_t c : std::u16string_view(u"156789")) appendMember(out, std::u16string(1, c), *recordName(c), out.size() == 1);
    out.push_back(u'}');
    return textOut(std::move(out));
}

// The index of the layout for the record sent (and, when `hasSec`, the SEC
// code sent after it), or -1 for none.
int32_t layoutIndexForLine(bool hasSec) {
    TextArgs texts = takeTexts();
    std::optional<std::u16string_view> sec;
    if (hasSec) sec = texts[1];
    const RecordLayout* layout = layoutForLine(texts[0], sec);
    const auto& all = allLayouts();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == layout) return static_cast<int32_t>(i);
    return -1;
}

// The untrimmed field values of the record sent, in layout order, as a JSON array.
uint32_t extractFields(int32_t layoutIndex) {
    const std::u16string line = takeText();
    const RecordLayout* layout = layoutAt(layoutIndex);
    std::vector<std::u16string_view> values;
    if (layout)
        for (const auto& [key, value] : extract(line, *layout)) values.push_back(value);
    return textOut(json::strings(values));
}

bool ninesOnly() { return isNinesOnly(takeText()); }

void appendCodeTable(std::u16string& out, std::u16string_view name, const CodeTable& table) {
    out.push_back(u',');
    appendString(out, name);
    out.append(u":[");
    bool first = true;
    for (const auto& [code, description] : table) {
        out.append(first ? u"[" : u",[");
        first = false;
        appendString(out, code);
        out.push_back(u',');
        appendString(out, description);
        out.push_back(u']');
    }
    out.push_back(u']');
}

uint32_t codeTables() {
    std::u16string out = u"{\"transactionCodes\":[";
    bool first = true;
    for (const TransactionCode& row : transactionCodes()) {
        out.append(first ? u"{" : u",{");
        first = false;
        appendMember(out, u"code", row.code, true);
        appendMember(out, u"label", row.info.label);
        appendMember(out, u"account", row.info.account);
        appendMember(out, u"direction", directionName(row.info.direction));
        appendMember(out, u"kind", kindName(row.info.kind));
        out.push_back(u'}');
    }
    out.push_back(u']');
    appendCodeTable(out, u"serviceClassCodes", serviceClassCodes());
    appendCodeTable(out, u"secCodes", secCodes());
    appendCodeTable(out, u"returnReasonCodes", returnReasonCodes());
    out.append(u",\"singleAddendaSec\":");
    out.append(json::strings(singleAddendaSec()));
    out.append(u",\"debitOnlySec\":");
    out.append(json::strings(debitOnlySec()));
    out.push_back(u'}');
    return textOut(std::move(out));
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_model) {
    emscripten::constant("RECORD_LENGTH", RECORD_LENGTH);
    emscripten::constant("BLOCKING_FACTOR", BLOCKING_FACTOR);
    emscripten::function("layoutsTable", &layoutsTable);
    emscripten::function("recordNamesTable", &recordNamesTable);
    emscripten::function("layoutIndexForLine", &layoutIndexForLine);
    emscripten::function("extractFields", &extractFields);
    emscripten::function("isNinesOnly", &ninesOnly);
    emscripten::function("codeTables", &codeTables);
}

}  // namespace quillmere::wasm
