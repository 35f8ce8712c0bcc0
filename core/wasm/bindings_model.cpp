// The record model and code tables for the page: tables come across once as
// plain objects; layoutForLine and extract run here on short record texts.
#include <emscripten/bind.h>

#include <optional>
#include <string>

#include "quillmere/codes.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/text.hpp"
#include "transfer.hpp"

using emscripten::val;

namespace quillmere::wasm {

namespace {

val str(std::u16string_view s) { return val(encodeUtf8(s)); }

val fieldObject(const FieldDef& f) {
    val o = val::object();
    o.set("key", str(f.key));
    o.set("label", str(f.label));
    o.set("start", f.start);
    o.set("end", f.end);
    o.set("type", str(fieldTypeName(f.type)));
    return o;
}

val layoutsTable() {
    val out = val::array();
    for (const RecordLayout* layout : allLayouts()) {
        val fields = val::array();
        for (const FieldDef& f : layout->fields) fields.call<void>("push", fieldObject(f));
        val o = val::object();
        o.set("name", str(layout->name));
        o.set("fields", fields);
        out.call<void>("push", o);
    }
    return out;
}

val recordNamesTable() {
    val o = val::object();
    for (char16_t c : std::u16string_view(u"156789"))
        o.set(encodeUtf8(std::u16string(1, c)), str(*recordName(c)));
    return o;
}

// The name of the layout for a record ("" for none).
std::string layoutNameForLine(uintptr_t ptr, uint32_t len, uintptr_t secPtr, uint32_t secLen, bool hasSec) {
    const std::u16string line = textArg(ptr, len);
    std::optional<std::u16string> sec;
    if (hasSec) sec = textArg(secPtr, secLen);
    std::optional<std::u16string_view> secView;
    if (sec) secView = *sec;
    const RecordLayout* layout = layoutForLine(line, secView);
    return layout ? encodeUtf8(layout->name) : std::string();
}

const RecordLayout* layoutByName(const std::string& name) {
    for (const RecordLayout* layout : allLayouts())
        if (encodeUtf8(layout->name) == name) return layout;
    return nullptr;
}

// The untrimmed field values of a record, in layout order.
val extractFields(uintptr_t ptr, uint32_t len, const std::string& layoutName) {
    val out = val::array();
    const RecordLayout* layout = layoutByName(layoutName);
    if (!layout) return out;
    const std::u16string line = textArg(ptr, len);
    for (const auto& [key, value] : extract(line, *layout)) out.call<void>("push", str(value));
    return out;
}

val codeTable(const CodeTable& table) {
    val out = val::array();
    for (const auto& [code, description] : table) {
        val pair = val::array();
        pair.call<void>("push", str(code));
        pair.call<void>("push", str(description));
        out.call<void>("push", pair);
    }
    return out;
}

val codeSet(const std::vector<std::u16string_view>& set) {
    val out = val::array();
    for (auto code : set) out.call<void>("push", str(code));
    return out;
}

val codeTables() {
    val tx = val::array();
    for (const TransactionCode& row : transactionCodes()) {
        val o = val::object();
        o.set("code", str(row.code));
        o.set("label", str(row.info.label));
        o.set("account", str(row.info.account));
        o.set("direction", str(directionName(row.info.direction)));
        o.set("kind", str(kindName(row.info.kind)));
        tx.call<void>("push", o);
    }
    val o = val::object();
    o.set("transactionCodes", tx);
    o.set("serviceClassCodes", codeTable(serviceClassCodes()));
    o.set("secCodes", codeTable(secCodes()));
    o.set("returnReasonCodes", codeTable(returnReasonCodes()));
    o.set("singleAddendaSec", codeSet(singleAddendaSec()));
    o.set("debitOnlySec", codeSet(debitOnlySec()));
    return o;
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_model) {
    emscripten::constant("RECORD_LENGTH", RECORD_LENGTH);
    emscripten::constant("BLOCKING_FACTOR", BLOCKING_FACTOR);
    emscripten::function("layoutsTable", &layoutsTable);
    emscripten::function("recordNamesTable", &recordNamesTable);
    emscripten::function("layoutNameForLine", &layoutNameForLine);
    emscripten::function("extractFields", &extractFields);
    emscripten::function("codeTables", &codeTables);
}

}  // namespace quillmere::wasm
