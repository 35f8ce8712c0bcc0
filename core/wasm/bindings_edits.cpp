// The edits, the merge and the reversal for the page. Values cross as
// transfer.hpp describes. Every call takes the file's text as its first text
// argument, or, when `handle` is not 0, the text that analysis read (already in
// the core: the page sends an empty first text). The new text is held back
// while the small parts go out as JSON. An edit of an analysed text reads it
// where it is held (a record at a time, nothing widened as a whole) and is
// carried out as undo_steps.hpp says: written over the text where it can be.
#include <emscripten/bind.h>

#include <cmath>
#include <string>
#include <vector>

#include "analyses.hpp"
#include "quillmere/edits.hpp"
#include "quillmere/merge.hpp"
#include "quillmere/result_json.hpp"
#include "transfer.hpp"
#include "undo_steps.hpp"

using emscripten::val;

namespace quillmere::wasm {

namespace {

// The analysis behind a non-zero handle, when it holds a text.
const AnalysisResult* analysed(uint32_t handle) {
    const AnalysisResult* a = handle != 0 ? analysisByHandle(handle) : nullptr;
    return a != nullptr && a->text ? a : nullptr;
}

// {"length","error","unchanged","warnings","undo","analysis","ms"}. An edit of a
// text sent holds the new text (unless it failed); an edit of an analysed text
// is carried out (undo_steps.hpp): written over the text where it is and
// analysed there ("analysis", "ms"), or held ("length"), with its undo step.
uint32_t editOut(EditResult r) {
    const uint32_t length = r.error ? 0 : holdText(std::move(r.text));
    return textOut(json::Object()
                       .number(u"length", length)
                       .stringOrNull(u"error", r.error)
                       .boolean(u"unchanged", false)
                       .strings(u"warnings", r.warnings)
                       .number(u"undo", 0)
                       .number(u"analysis", 0)
                       .close());
}

uint32_t editOut(uint32_t handle, HeldEditResult r, int32_t localYmd) {
    Carried c;
    if (!r.error && !r.unchanged) c = carryOut(handle, std::move(r.change), std::move(r.undo), localYmd);
    json::Object out;
    out.boolean(u"unchanged", r.unchanged).strings(u"warnings", r.warnings);
    if (r.error) c.error = r.error;
    addCarried(out, c);
    return textOut(out.close());
}

int64_t lineNumberOf(double n) { return std::isfinite(n) ? static_cast<int64_t>(n) : 0; }

// Texts after the file's: code, routing, account, name, identification; `present`
// has bit i set for the i-th of them and bit 5 for the amount.
EntryPatch entryPatch(TextArgs& texts, uint32_t present, double amountCents) {
    EntryPatch p;
    std::optional<std::u16string>* members[] = {&p.transactionCode, &p.routing, &p.account, &p.receiverName,
                                                &p.identificationNumber};
    for (size_t i = 0; i < 5; ++i)
        if (present & (1u << i)) *members[i] = std::move(texts[i + 1]);
    if (present & (1u << 5)) p.amountCents = amountCents;
    return p;
}

uint32_t updateEntry(uint32_t handle, double lineNumber, uint32_t present, double amountCents, int32_t localYmd) {
    TextArgs texts = takeTexts();
    const EntryPatch patch = entryPatch(texts, present, amountCents);
    const int64_t line = lineNumberOf(lineNumber);
    if (const AnalysisResult* a = analysed(handle))
        return editOut(handle, updateAchEntry(*a->text, a->lines, line, patch), localYmd);
    return editOut(updateAchEntry(texts[0], line, patch));
}

uint32_t addEntry(uint32_t handle, uint32_t present, double amountCents, double batchIndex, int32_t localYmd) {
    TextArgs texts = takeTexts();
    const EntryPatch entry = entryPatch(texts, present, amountCents);
    const int64_t batch = lineNumberOf(batchIndex);
    if (const AnalysisResult* a = analysed(handle))
        return editOut(handle, addAchEntry(*a->text, a->lines, entry, batch), localYmd);
    return editOut(addAchEntry(texts[0], entry, batch));
}

// Texts after the file's: each patch's value and fill; `columns` holds
// [start, end, alignRight] for each patch.
uint32_t updateRawLine(uint32_t handle, double lineNumber, val columns, int32_t localYmd) {
    TextArgs texts = takeTexts();
    const std::vector<double> numbers = emscripten::vecFromJSArray<double>(columns);
    std::vector<FieldPatch> patches;
    for (size_t i = 0; i + 2 < numbers.size(); i += 3) {
        FieldPatch p;
        p.start = std::isfinite(numbers[i]) ? static_cast<int>(numbers[i]) : 0;
        p.end = std::isfinite(numbers[i + 1]) ? static_cast<int>(numbers[i + 1]) : 0;
        p.align = numbers[i + 2] != 0 ? Align::Right : Align::Left;
        const size_t k = i / 3;
        p.value = std::move(texts[1 + 2 * k]);
        const std::u16string& fill = texts[2 + 2 * k];
        if (!fill.empty()) p.padChar = fill[0];
        patches.push_back(std::move(p));
    }
    const int64_t line = lineNumberOf(lineNumber);
    if (const AnalysisResult* a = analysed(handle))
        return editOut(handle, updateAchRawLine(*a->text, a->lines, line, patches), localYmd);
    return editOut(updateAchRawLine(texts[0], line, patches));
}

uint32_t deleteEntry(uint32_t handle, double lineNumber, int32_t localYmd) {
    TextArgs texts = takeTexts();
    const int64_t line = lineNumberOf(lineNumber);
    if (const AnalysisResult* a = analysed(handle)) return editOut(handle, deleteAchEntry(*a->text, a->lines, line), localYmd);
    return editOut(deleteAchEntry(texts[0], line));
}

// Every text sent is one file: {"length","batchCount","errors","warnings"}.
uint32_t mergeTexts() {
    TextArgs texts = takeTexts();
    std::vector<std::u16string_view> views;
    for (size_t i = 0; i < texts.size(); ++i) views.push_back(texts[i]);
    MergeResult r = mergeAchFiles(views);
    const uint32_t length = holdText(std::move(r.text));
    return textOut(json::Object()
                       .number(u"length", length)
                       .number(u"batchCount", r.batchCount)
                       .strings(u"errors", r.errors)
                       .strings(u"warnings", r.warnings)
                       .close());
}

// {"flippedCount","warnings", and the members of addCarried}: the reversal is
// held (for the page to analyse it where it is) unless it was refused (the
// page keeps the text it has). It rewrites nearly every record, so no
// description over the text is kept: its undo is a copy of the text the page
// asks for (undoCopy). The reversal of an analysed text reads it where it is
// held, nothing widened as a whole.
uint32_t reverseText(uint32_t handle) {
    TextArgs texts = takeTexts();
    json::Object out;
    Carried c;
    const AnalysisResult* a = analysed(handle);
    if (a != nullptr && a->lineCount > 0) {
        HeldReversalResult r = reverseAchFile(*a->text, a->lines);
        if (!r.error) c.length = holdText(std::move(*r.text));
        else c.error = r.error;
        out.number(u"flippedCount", r.flippedCount).strings(u"warnings", r.warnings);
    } else {
        ReversalResult r = reverseAchFile(a != nullptr ? std::u16string_view(a->text->str()) : texts[0]);
        if (!r.error) c.length = holdText(std::move(r.text));
        else c.error = r.error;
        out.number(u"flippedCount", r.flippedCount).strings(u"warnings", r.warnings);
    }
    addCarried(out, c);
    return textOut(out.close());
}

// REVERSAL_TX_MAP as one JSON object.
uint32_t reversalTxMap() {
    json::Object out;
    for (const auto& [from, to] : REVERSAL_TX_MAP) out.string(from, to);
    return textOut(out.close());
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_edits) {
    using emscripten::function;
    function("updateAchEntryText", &updateEntry);
    function("addAchEntryText", &addEntry);
    function("updateAchRawLineText", &updateRawLine);
    function("deleteAchEntryText", &deleteEntry);
    function("mergeAchTexts", &mergeTexts);
    function("reverseAchText", &reverseText);
    function("reversalTxMapJson", &reversalTxMap);
}

}  // namespace quillmere::wasm
