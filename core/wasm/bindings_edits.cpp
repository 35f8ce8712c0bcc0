// The edits and the reversal for the page. Values cross as
// transfer.hpp describes: the small arguments as one object read by name
// (call_args.hpp), the file's text as the text sent, or, when "analysis" is not
// 0, the text that analysis read (already in the core: the page sends an empty
// text). The new text is held back
// while the small parts go out as JSON. An edit of an analysed text reads it
// where it is held (a record at a time, nothing widened as a whole) and is
// carried out as undo_steps.hpp says: written over the text where it can be.
#include <cmath>
#include <string>
#include <vector>

#include "analyses.hpp"
#include "quillmere/edits.hpp"
#include "quillmere/reversal.hpp"
#include "quillmere/result_json.hpp"
#include "bindings.hpp"
#include "transfer.hpp"
#include "undo_steps.hpp"

namespace quillmere::wasm {

namespace {

// The analysis behind a non-zero handle, when it holds a text.
const AnalysisResult* analysed(uint32_t handle) {
    const AnalysisResult* a = handle != 0 ? analysisByHandle(handle) : nullptr;
    return a != nullptr && a->text ? a : nullptr;
}

// A tool's answer (json::toolResult) with "length", "unchanged", "undo",
// "analysis" and "ms". An edit of a text sent holds the new text (unless it
// failed); an edit of an analysed text is carried out (undo_steps.hpp):
// written over the text where it is and analysed there ("analysis", "ms"), or
// held ("length"), with its undo step.
Answer editOut(EditResult r) {
    const uint32_t length = r.error ? 0 : holdText(std::move(r.text));
    return Answer::json(json::toolResult(r.error, r.warnings)
                            .number(u"length", length)
                            .boolean(u"unchanged", false)
                            .number(u"undo", 0)
                            .number(u"analysis", 0)
                            .close());
}

Answer editOut(uint32_t handle, HeldEditResult r, std::optional<CalendarDate> today) {
    Carried c;
    if (!r.error && !r.unchanged) c = carryOut(handle, std::move(r.change), std::move(r.undo), today);
    if (r.error) c.error = r.error;
    json::Object out = json::toolResult(c.error, r.warnings);
    out.boolean(u"unchanged", r.unchanged);
    addCarried(out, c);
    return Answer::json(out.close());
}

// A line or batch number of the call's arguments (a number that is not finite reads as 0).
int64_t wholeOf(const CallArgs& args, std::string_view key) {
    const double n = args.number(key);
    return std::isfinite(n) ? static_cast<int64_t>(n) : 0;
}

// Member "entry": the members given of an entry patch, by name.
EntryPatch entryPatch(const CallArgs& args) {
    const CallArgs e = args.object("entry");
    EntryPatch p;
    p.transactionCode = e.optionalText("transactionCode");
    p.routing = e.optionalText("routing");
    p.account = e.optionalText("account");
    p.receiverName = e.optionalText("receiverName");
    p.identificationNumber = e.optionalText("identificationNumber");
    if (e.has("amountCents")) p.amountCents = e.number("amountCents");
    return p;
}

// Runs an edit of the call's analysis, on the text the core holds for it
// (edit(text, lines)), or, without one, of the text sent (edit(text)).
template <class Edit>
Answer runEdit(const CallArgs& args, Edit&& edit) {
    const std::u16string text = takeText();
    const uint32_t handle = args.count("analysis");
    if (const AnalysisResult* a = analysed(handle)) return editOut(handle, edit(*a->text, a->lines), args.date());
    return editOut(edit(text));
}

// A field patch: { start, end, value, padChar, alignRight }.
FieldPatch fieldPatch(const CallArgs& f) {
    FieldPatch p;
    p.start = static_cast<int>(wholeOf(f, "start"));
    p.end = static_cast<int>(wholeOf(f, "end"));
    p.align = f.flag("alignRight") ? Align::Right : Align::Left;
    p.value = f.text("value");
    const std::u16string fill = f.text("padChar");
    if (!fill.empty()) p.padChar = fill[0];
    return p;
}

// The File Creation Date (YYMMDD) and Time (HHMM) a reversal wrote, or nulls.
void addCreated(json::Object& out, const std::optional<LocalMoment>& created) {
    std::optional<std::u16string> date, time;
    if (created) {
        date = yymmdd(created->date);
        time = hhmm(*created);
    }
    out.stringOrNull(u"creationDate", date).stringOrNull(u"creationTime", time);
}

}  // namespace

// { analysis, line, entry, now }
Answer binding::updateAchEntryText(const CallArgs& args) {
    const EntryPatch patch = entryPatch(args);
    const int64_t line = wholeOf(args, "line");
    return runEdit(args, [&](const auto&... text) { return updateAchEntry(text..., line, patch); });
}

// { analysis, entry, batch, now }
Answer binding::addAchEntryText(const CallArgs& args) {
    const EntryPatch entry = entryPatch(args);
    const int64_t batch = wholeOf(args, "batch");
    return runEdit(args, [&](const auto&... text) { return addAchEntry(text..., entry, batch); });
}

// { analysis, line, patches, now }
Answer binding::updateAchRawLineText(const CallArgs& args) {
    std::vector<FieldPatch> patches;
    for (const CallArgs& f : args.objects("patches")) patches.push_back(fieldPatch(f));
    const int64_t line = wholeOf(args, "line");
    return runEdit(args, [&](const auto&... text) { return updateAchRawLine(text..., line, patches); });
}

// { analysis, line, now }
Answer binding::deleteAchEntryText(const CallArgs& args) {
    const int64_t line = wholeOf(args, "line");
    return runEdit(args, [&](const auto&... text) { return deleteAchEntry(text..., line); });
}

// { analysis, now } -> a tool's answer (json::toolResult) with "flippedCount",
// "creationDate" and "creationTime" (addCreated) and the members of
// addCarried: the File Header takes the page's moment, and the reversal is
// held (for the page to analyse it where it is) unless it was refused (the
// page keeps the text it has). It rewrites nearly every record, so no
// description over the text is kept: its undo is a copy of the text the page
// asks for (undoCopy). The reversal of an analysed text reads it where it is
// held, nothing widened as a whole.
Answer binding::reverseAchText(const CallArgs& args) {
    const uint32_t handle = args.count("analysis");
    const std::optional<PageMoment> moment = args.moment();
    const std::optional<LocalMoment> now = moment ? std::optional<LocalMoment>(moment->local) : std::nullopt;
    TextArgs texts = takeTexts();
    Carried c;
    // `hold()` holds the reversed text and gives its length.
    const auto answer = [&c](const auto& r, auto hold) {
        if (!r.error) c.length = hold();
        else c.error = r.error;
        json::Object out = json::toolResult(c.error, r.warnings);
        out.number(u"flippedCount", r.flippedCount);
        addCreated(out, r.created);
        addCarried(out, c);
        return Answer::json(out.close());
    };
    const AnalysisResult* a = analysed(handle);
    if (a != nullptr && a->lineCount > 0) {
        HeldReversalResult r = reverseAchFile(*a->text, a->lines, now);
        return answer(r, [&] { return holdText(std::move(*r.text)); });
    }
    ReversalResult r = reverseAchFile(a != nullptr ? std::u16string_view(a->text->str()) : texts[0], now);
    return answer(r, [&] { return holdText(std::move(r.text)); });
}

// REVERSAL_TX_MAP as one JSON object.
Answer binding::reversalTxMapJson(const CallArgs&) {
    json::Object out;
    for (const auto& [from, to] : REVERSAL_TX_MAP) out.string(from, to);
    return Answer::json(out.close());
}

}  // namespace quillmere::wasm
