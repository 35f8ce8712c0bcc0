// The record model and code tables for the page: the tables go out once as
// JSON; layoutForLine and extract run here on record texts. A layout is named
// by its index in allLayouts(). Values cross as transfer.hpp describes.
#include <optional>
#include <string>

#include "quillmere/codes.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/result_json.hpp"
#include "bindings.hpp"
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

// The layouts in allLayouts() order, with the record's length and the blocking
// factor: {"recordLength","blockingFactor","layouts":[{"name":..,"fields":[{"key",
// "label","start","end","type"},..]},..]}.
std::u16string layoutsJson() {
    const std::u16string layouts = array(allLayouts(), [](const RecordLayout* layout) {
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
    });
    return json::Object()
        .number(u"recordLength", RECORD_LENGTH)
        .number(u"blockingFactor", BLOCKING_FACTOR)
        .raw(u"layouts", layouts)
        .close();
}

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

std::u16string codeTablesJson() {
    const std::u16string tx = array(transactionCodes(), [](const TransactionCode& row) {
        return json::Object()
            .string(u"code", row.code)
            .string(u"label", row.info.label)
            .string(u"account", row.info.account)
            .string(u"direction", directionName(row.info.direction))
            .string(u"kind", kindName(row.info.kind))
            .close();
    });
    return json::Object()
        .raw(u"transactionCodes", tx)
        .raw(u"serviceClassCodes", pairs(serviceClassCodes()))
        .raw(u"secCodes", pairs(secCodes()))
        .raw(u"returnReasonCodes", pairs(returnReasonCodes()))
        .strings(u"singleAddendaSec", singleAddendaSec())
        .strings(u"debitOnlySec", debitOnlySec())
        .close();
}

}  // namespace

Answer binding::layoutsTable(const CallArgs&) { return Answer::json(layoutsJson()); }

// {"1":"File Header",..}: the name of each record type.
Answer binding::recordNamesTable(const CallArgs&) {
    json::Object names;
    for (char16_t c : std::u16string_view(u"156789")) names.string(std::u16string_view(&c, 1), *recordName(c));
    return Answer::json(names.close());
}

// { line, sec } -> the index of the layout for a record and, when "sec" is
// given, its batch's SEC code; null for none.
Answer binding::layoutIndexForLine(const CallArgs& args) {
    const std::optional<std::u16string> secText = args.optionalText("sec");
    std::optional<std::u16string_view> sec;
    if (secText) sec = *secText;
    const RecordLayout* layout = layoutForLine(args.text("line"), sec);
    const auto& all = allLayouts();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == layout) return Answer::number(static_cast<double>(i));
    return Answer::null();
}

// { layout } and the record sent -> its untrimmed field values in layout
// order (none for an index that names no layout).
Answer binding::extractFields(const CallArgs& args) {
    const std::u16string line = takeText();
    const RecordLayout* layout = layoutAt(args.integer("layout", -1));
    std::vector<std::u16string_view> values;
    if (layout)
        for (const auto& [key, value] : extract(line, *layout)) values.push_back(value);
    return Answer::json(json::strings(values));
}

// The record sent -> whether it holds nothing but "9" characters (at least one).
Answer binding::isNinesOnly(const CallArgs&) { return Answer::boolean(quillmere::isNinesOnly(takeText())); }

Answer binding::codeTables(const CallArgs&) { return Answer::json(codeTablesJson()); }

}  // namespace quillmere::wasm
