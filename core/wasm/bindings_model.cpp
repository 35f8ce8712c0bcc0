// The record model and code tables for the page: the tables go out once as
// JSON; layoutForLine and extract run here on short record texts. A layout is
// named by its index in allLayouts(). Values cross as transfer.hpp describes.
#include <emscripten/bind.h>

#include <optional>
#include <string>

#include "quillmere/codes.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/result_json.hpp"
#include "call_args.hpp"
#include "transfer.hpp"

namespace quillmere::wasm {

namespace {

// A JSON array of the items of `items`, each written by `write` as JSON text.
template <class Items, class Write>
std::u16string array(const Items& items, Write write) {
    std::u16string out = u"[";
    for (const auto& item : items) {
        if (out.size() > 1) out.push_back(u',');
        out.append(write(item));
    }
    out.push_back(u']');
    return out;
}

// [{"name":..,"fields":[{"key","label","start","end","type"},..]},..] in allLayouts() order.
uint32_t layoutsTable() {
    return textOut(array(allLayouts(), [](const RecordLayout* layout) {
        return json::Object()
            .string(u"name", layout->name)
            .raw(u"fields", array(layout->fields,
                                  [](const FieldDef& f) {
                                      return json::Object()
                                          .string(u"key", f.key)
                                          .string(u"label", f.label)
                                          .number(u"start", f.start)
                                          .number(u"end", f.end)
                                          .string(u"type", fieldTypeName(f.type))
                                          .close();
                                  }))
            .close();
    }));
}

uint32_t recordNamesTable() {
    json::Object names;
    for (char16_t c : std::u16string_view(u"156789")) names.string(std::u16string_view(&c, 1), *recordName(c));
    return textOut(names.close());
}

// The index of the layout for a record and, when given, its batch's SEC code:
// { line, sec }; -1 for none.
int32_t layoutIndexForLine(const std::string& json) {
    const CallArgs args = CallArgs::parse(json);
    const std::optional<std::u16string> secText = args.optionalText("sec");
    std::optional<std::u16string_view> sec;
    if (secText) sec = *secText;
    const RecordLayout* layout = layoutForLine(args.text("line"), sec);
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

// [[code, description], ..]
std::u16string pairs(const CodeTable& table) {
    return array(table, [](const auto& row) {
        std::u16string pair = u"[";
        json::appendString(pair, row.first);
        pair.push_back(u',');
        json::appendString(pair, row.second);
        pair.push_back(u']');
        return pair;
    });
}

uint32_t codeTables() {
    const std::u16string tx = array(transactionCodes(), [](const TransactionCode& row) {
        return json::Object()
            .string(u"code", row.code)
            .string(u"label", row.info.label)
            .string(u"account", row.info.account)
            .string(u"direction", directionName(row.info.direction))
            .string(u"kind", kindName(row.info.kind))
            .close();
    });
    return textOut(json::Object()
                       .raw(u"transactionCodes", tx)
                       .raw(u"serviceClassCodes", pairs(serviceClassCodes()))
                       .raw(u"secCodes", pairs(secCodes()))
                       .raw(u"returnReasonCodes", pairs(returnReasonCodes()))
                       .strings(u"singleAddendaSec", singleAddendaSec())
                       .strings(u"debitOnlySec", debitOnlySec())
                       .close());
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
