// The repair and its text helpers for the page. Values cross as transfer.hpp
// describes: a repaired text is held back while its counts and messages go out
// as JSON; a short text comes back as the value.
#include <string>
#include <vector>

#include "analyses.hpp"
#include "quillmere/ascii.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/result_json.hpp"
#include "bindings.hpp"
#include "transfer.hpp"
#include "undo_steps.hpp"

namespace quillmere::wasm {

namespace {

// A tool's answer (json::toolResult) with "length", "changed" and "fixes"; the repaired text is held.
Answer fixOut(FixResult r) {
    const uint32_t length = holdText(std::move(r.text));
    return Answer::json(json::toolResult(std::nullopt, r.warnings)
                            .number(u"length", length)
                            .boolean(u"changed", r.changed)
                            .strings(u"fixes", r.fixes)
                            .close());
}

const std::u16string_view RELEASED = u"This analysis has been released.";

// The records of `joined`, `count` of them joined by line feeds.
std::vector<std::u16string> splitJoined(const std::u16string& joined, uint32_t count) {
    std::vector<std::u16string> records;
    records.reserve(count);
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t end = i + 1 < count ? joined.find(u'\n', at) : joined.size();
        records.emplace_back(joined.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at));
        at = end == std::u16string::npos ? joined.size() : end + 1;
    }
    return records;
}

}  // namespace

// The repair of the text sent.
Answer binding::autoFixText(const CallArgs&) { return fixOut(autoFixAch(takeText())); }

// The repair of the text an analysis read, where it is held (a record at a
// time, nothing widened as a whole): the page sends nothing. When it changed
// the text, the repair is carried out as undo_steps.hpp says (written over
// the text where it can be): a tool's answer (json::toolResult, the error that
// of the new analysis) with "changed", "fixes" and the members of addCarried.
// A failure for a released or unknown handle. { analysis, now }.
Answer binding::analysisAutoFix(const CallArgs& args) {
    const uint32_t handle = args.count("analysis");
    const AnalysisResult* r = analysisByHandle(handle);
    if (r == nullptr || !r->text) return Answer::failure(RELEASED);
    HeldFixResult fix = autoFixAch(*r->text, r->lines, r->lineEnding);
    Carried c;
    if (fix.changed) c = carryOut(handle, std::move(fix.change), std::move(fix.undo), args.date());
    json::Object out = json::toolResult(c.error, fix.warnings);
    out.boolean(u"changed", fix.changed).strings(u"fixes", fix.fixes);
    addCarried(out, c);
    return Answer::json(out.close());
}

// Whether the repair would change the text sent; nothing is built.
Answer binding::autoFixWouldChangeText(const CallArgs&) { return Answer::boolean(autoFixWouldChange(takeText())); }

// The same for the text an analysis read: { analysis }. False for a released or unknown handle.
Answer binding::analysisAutoFixWouldChange(const CallArgs& args) {
    const AnalysisResult* r = analysisByHandle(args.count("analysis"));
    return Answer::boolean(r != nullptr && autoFixWouldChange(*r));
}

// ---- Short texts -------------------------------------------------------------

// The text sent, folded to printable ASCII.
Answer binding::toAsciiSafeText(const CallArgs&) { return Answer::text(toAsciiSafe(takeText())); }

// The text sent, blank-filled and cut to { n }.
Answer binding::padText(const CallArgs& args) { return Answer::text(pad(takeText(), args.integer("n"))); }

// { value, n }: the value's digits zero-filled on the left to n.
Answer binding::zpText(const CallArgs& args) { return Answer::text(zp(args.number("value"), args.integer("n"))); }

// The record with columns first..last replaced by the value: { record, first, last, value }.
Answer binding::setSliceText(const CallArgs& args) {
    return Answer::text(setSlice(args.text("record"), args.integer("first"), args.integer("last"), args.text("value")));
}

// { record, layout, skip } -> { line, changed }; a failure for an unknown layout.
Answer binding::uppercaseLayoutFieldsOf(const CallArgs& args) {
    const RecordLayout* layout = layoutAt(args.integer("layout", -1));
    if (layout == nullptr) return Answer::failure(u"Unknown record layout");
    const std::vector<std::u16string> keys = args.texts("skip");
    const std::vector<std::u16string_view> skip(keys.begin(), keys.end());
    const UppercaseResult r = uppercaseLayoutFields(args.text("record"), *layout, skip);
    return Answer::json(json::Object().string(u"line", r.line).boolean(u"changed", r.changed).close());
}

// { count, stripTrailingPadFirst }, and `count` records joined by line feeds
// sent: the body joined by line feeds is held, and a tool's answer
// (json::toolResult) with "length", "count", "batchFixed", "fileControlFixed"
// and "padAdded" is the value.
Answer binding::recalcControlsAndPadText(const CallArgs& args) {
    const uint32_t count = args.count("count");
    const RecalcResult r = recalcControlsAndPad(splitJoined(takeText(), count), args.flag("stripTrailingPadFirst"));
    std::u16string body;
    body.reserve(r.body.size() * (RECORD_LENGTH + 1));
    for (size_t i = 0; i < r.body.size(); ++i) {
        if (i > 0) body.push_back(u'\n');
        body += r.body[i];
    }
    const uint32_t length = holdText(std::move(body));
    return Answer::json(json::toolResult(std::nullopt, r.warnings)
                            .number(u"length", length)
                            .number(u"count", static_cast<int64_t>(r.body.size()))
                            .number(u"batchFixed", r.batchFixed)
                            .boolean(u"fileControlFixed", r.fileControlFixed)
                            .number(u"padAdded", r.padAdded)
                            .close());
}

}  // namespace quillmere::wasm
