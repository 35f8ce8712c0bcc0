// The repair and its text helpers for the page. Short texts come in as UTF-8
// pointer and length; a whole file comes through the text builder (the page
// encodes each chunk straight into wasm memory, and it is decoded as it comes). Texts go back
// through the out slot; counts and messages as a small plain object.
#include <emscripten/bind.h>

#include <string>
#include <vector>

#include "quillmere/ascii.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/repair_offer.hpp"
#include "quillmere/text.hpp"
#include "analyses.hpp"
#include "transfer.hpp"

using emscripten::val;

namespace quillmere::wasm {

namespace {

val str(std::u16string_view s) { return val(encodeUtf8(s)); }

val strings(const std::vector<std::u16string>& items) {
    val out = val::array();
    for (const auto& s : items) out.call<void>("push", str(s));
    return out;
}

// ---- A whole text, sent through the text builder (transfer.hpp) ------------

// { length, fixes, changed, warnings }; the repaired text is in the out slot.
val autoFixBuilt() {
    FixResult r = autoFixAch(takeBuiltText());
    val out = val::object();
    out.set("fixes", strings(r.fixes));
    out.set("changed", r.changed);
    out.set("warnings", strings(r.warnings));
    out.set("length", setTextOut(std::move(r.text)));
    return out;
}

// Whether the repair would change the sent text; nothing is built.
bool autoFixWouldChangeBuilt() { return autoFixWouldChange(takeBuiltText()); }

// The same for the text an analysis read, which is already in the core: the
// page sends nothing. False for a released or unknown handle.
bool autoFixWouldChangeAnalysis(uint32_t handle) {
    const AnalysisResult* r = analysisByHandle(handle);
    return r != nullptr && autoFixWouldChange(*r);
}

// ---- Short texts -------------------------------------------------------------

uint32_t toAsciiSafeOf(uintptr_t ptr, uint32_t len) { return setTextOut(toAsciiSafe(textArg(ptr, len))); }

uint32_t padOf(uintptr_t ptr, uint32_t len, int n) { return setTextOut(pad(textArg(ptr, len), n)); }

uint32_t zpOf(double value, int n) { return setTextOut(zp(value, n)); }

uint32_t setSliceOf(uintptr_t ptr, uint32_t len, int first, int last, uintptr_t valuePtr, uint32_t valueLen) {
    return setTextOut(setSlice(textArg(ptr, len), first, last, textArg(valuePtr, valueLen)));
}

const RecordLayout* layoutNamed(const std::string& name) {
    const std::u16string wanted = widen(name);
    for (const RecordLayout* layout : allLayouts())
        if (layout->name == wanted) return layout;
    return nullptr;
}

// { line, changed }, or null for an unknown layout name.
val uppercaseLayoutFieldsOf(uintptr_t ptr, uint32_t len, std::string layoutName, val skipKeys) {
    const RecordLayout* layout = layoutNamed(layoutName);
    if (layout == nullptr) return val::null();
    std::vector<std::u16string> keys;
    const unsigned count = skipKeys["length"].as<unsigned>();
    for (unsigned i = 0; i < count; ++i) keys.push_back(widen(skipKeys[i].as<std::string>()));
    const std::vector<std::u16string_view> skip(keys.begin(), keys.end());
    const UppercaseResult r = uppercaseLayoutFields(textArg(ptr, len), *layout, skip);
    val out = val::object();
    out.set("line", str(r.line));
    out.set("changed", r.changed);
    return out;
}

// `count` records joined by line feeds in; the body joined by line feeds in the
// out slot, and { length, batchFixed, fileControlFixed, padAdded, warnings }.
val recalcControlsAndPadOf(uintptr_t ptr, uint32_t len, uint32_t count, bool stripTrailingPadFirst) {
    const std::u16string joined = textArg(ptr, len);
    std::vector<std::u16string> records;
    records.reserve(count);
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t end = i + 1 < count ? joined.find(u'\n', at) : joined.size();
        records.emplace_back(joined.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at));
        at = end == std::u16string::npos ? joined.size() : end + 1;
    }
    const RecalcResult r = recalcControlsAndPad(std::move(records), stripTrailingPadFirst);
    std::u16string body;
    body.reserve(r.body.size() * (RECORD_LENGTH + 1));
    for (size_t i = 0; i < r.body.size(); ++i) {
        if (i > 0) body.push_back(u'\n');
        body += r.body[i];
    }
    val out = val::object();
    out.set("count", static_cast<uint32_t>(r.body.size()));
    out.set("batchFixed", static_cast<double>(r.batchFixed));
    out.set("fileControlFixed", r.fileControlFixed);
    out.set("padAdded", static_cast<double>(r.padAdded));
    out.set("warnings", strings(r.warnings));
    out.set("length", setTextOut(std::move(body)));
    return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_repair) {
    using emscripten::function;
    function("autoFixBuilt", &autoFixBuilt);
    function("autoFixWouldChangeBuilt", &autoFixWouldChangeBuilt);
    function("analysisAutoFixWouldChange", &autoFixWouldChangeAnalysis);
    function("toAsciiSafeText", &toAsciiSafeOf);
    function("padText", &padOf);
    function("zpText", &zpOf);
    function("setSliceText", &setSliceOf);
    function("uppercaseLayoutFieldsOf", &uppercaseLayoutFieldsOf);
    function("recalcControlsAndPadText", &recalcControlsAndPadOf);
}

}  // namespace quillmere::wasm
