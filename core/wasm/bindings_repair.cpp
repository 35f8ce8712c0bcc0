// The repair and its text helpers for the page. Values cross as transfer.hpp
// describes: a repaired text is held back while its counts and messages go out
// as JSON.
#include <emscripten/bind.h>

#include <string>
#include <vector>

#include "analyses.hpp"
#include "quillmere/ascii.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/result_json.hpp"
#include "call_args.hpp"
#include "transfer.hpp"
#include "undo_steps.hpp"

namespace quillmere::wasm {

namespace {

// A tool's answer (json::toolResult) with "length", "changed" and "fixes"; the repaired text is held.
uint32_t fixOut(FixResult r) {
    const uint32_t length = holdText(std::move(r.text));
    return textOut(json::toolResult(std::nullopt, r.warnings)
                       .number(u"length", length)
                       .boolean(u"changed", r.changed)
                       .strings(u"fixes", r.fixes)
                       .close());
}

// The repair of the text sent.
uint32_t autoFixText() { return fixOut(autoFixAch(takeText())); }

// The repair of the text an analysis read, where it is held (a record at a
// time, nothing widened as a whole): the page sends nothing. When it changed
// the text, the repair is carried out as undo_steps.hpp says (written over
// the text where it can be): a tool's answer (json::toolResult, the error that
// of the new analysis) with "changed", "fixes" and the members of addCarried.
// Null for a released or unknown handle. { analysis, now }.
uint32_t autoFixAnalysis(const std::string& json) {
    const CallArgs args = CallArgs::parse(json);
    const uint32_t handle = args.count("analysis");
    const AnalysisResult* r = analysisByHandle(handle);
    if (r == nullptr || !r->text) return textOut(u"null");
    HeldFixResult fix = autoFixAch(*r->text, r->lines, r->lineEnding);
    Carried c;
    if (fix.changed) c = carryOut(handle, std::move(fix.change), std::move(fix.undo), args.date());
    json::Object out = json::toolResult(c.error, fix.warnings);
    out.boolean(u"changed", fix.changed).strings(u"fixes", fix.fixes);
    addCarried(out, c);
    return textOut(out.close());
}

// Whether the repair would change the text sent; nothing is built.
bool autoFixWouldChangeText() { return autoFixWouldChange(takeText()); }

// The same for the text an analysis read. False for a released or unknown handle.
bool autoFixWouldChangeAnalysis(uint32_t handle) {
    const AnalysisResult* r = analysisByHandle(handle);
    return r != nullptr && autoFixWouldChange(*r);
}

// ---- Short texts -------------------------------------------------------------

uint32_t toAsciiSafeOf() { return textOut(toAsciiSafe(takeText())); }

uint32_t padOf(int n) { return textOut(pad(takeText(), n)); }

uint32_t zpOf(double value, int n) { return textOut(zp(value, n)); }

// The record with columns first..last replaced by the value: { record, first, last, value }.
uint32_t setSliceOf(const std::string& json) {
    const CallArgs args = CallArgs::parse(json);
    return textOut(setSlice(args.text("record"), args.integer("first"), args.integer("last"), args.text("value")));
}

// { record, layout, skip }: {"line","changed"}, or null for an unknown layout.
uint32_t uppercaseLayoutFieldsOf(const std::string& json) {
    const CallArgs args = CallArgs::parse(json);
    const RecordLayout* layout = layoutAt(args.integer("layout", -1));
    if (layout == nullptr) return textOut(u"null");
    const std::vector<std::u16string> keys = args.texts("skip");
    const std::vector<std::u16string_view> skip(keys.begin(), keys.end());
    const UppercaseResult r = uppercaseLayoutFields(args.text("record"), *layout, skip);
    return textOut(json::Object().string(u"line", r.line).boolean(u"changed", r.changed).close());
}

// `count` records joined by line feeds in; the body joined by line feeds is
// held, and a tool's answer (json::toolResult) with "length", "count",
// "batchFixed", "fileControlFixed" and "padAdded" goes out.
uint32_t recalcControlsAndPadOf(uint32_t count, bool stripTrailingPadFirst) {
    const std::u16string joined = takeText();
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
    const uint32_t length = holdText(std::move(body));
    return textOut(json::toolResult(std::nullopt, r.warnings)
                       .number(u"length", length)
                       .number(u"count", static_cast<int64_t>(r.body.size()))
                       .number(u"batchFixed", r.batchFixed)
                       .boolean(u"fileControlFixed", r.fileControlFixed)
                       .number(u"padAdded", r.padAdded)
                       .close());
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_repair) {
    using emscripten::function;
    function("autoFixText", &autoFixText);
    function("analysisAutoFix", &autoFixAnalysis);
    function("autoFixWouldChangeText", &autoFixWouldChangeText);
    function("analysisAutoFixWouldChange", &autoFixWouldChangeAnalysis);
    function("toAsciiSafeText", &toAsciiSafeOf);
    function("padText", &padOf);
    function("zpText", &zpOf);
    function("setSliceText", &setSliceOf);
    function("uppercaseLayoutFieldsOf", &uppercaseLayoutFieldsOf);
    function("recalcControlsAndPadText", &recalcControlsAndPadOf);
}

}  // namespace quillmere::wasm
