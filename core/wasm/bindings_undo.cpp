// In-place changes and their undo steps for the page (undo_steps.hpp). The
// page keeps each step's number with the change it undoes, undoes it on the
// analysis of the text the change made, and releases a step it no longer
// keeps.
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "analyses.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/edits.hpp"
#include "quillmere/repair.hpp"
#include "../src/model/within_memory.hpp"
#include "bindings.hpp"
#include "registry.hpp"
#include "transfer.hpp"
#include "undo_steps.hpp"

namespace quillmere::wasm {

namespace {

// A step: what makes the text before a change from the text it made, and what makes it again.
struct Step {
    TextDelta back;
    TextDelta forth;
};

Registry<Step>& steps() {
    static Registry<Step> kept;
    return kept;
}

uint32_t keepStep(Step step) { return steps().put(std::move(step)); }

// Writes `go` over the text of analysis `handle` where it is held, and
// analyses it under a new handle. When there is no memory for the analysis,
// `back` writes the text as it was and it is analysed again under `handle`.
// Nothing is done (false) when the text cannot be written over.
bool overwrite(uint32_t handle, const TextDelta& go, const TextDelta& back, std::optional<CalendarDate> today,
               Carried& out) {
    const AnalysisResult* analysed = analysisByHandle(handle);
    if (analysed == nullptr || !analysed->text || !analysed->text->isAscii()) return false;
    TextBytes* room = const_cast<AchText&>(*analysed->text).bytesToRewrite();
    if (room == nullptr || go.size() > room->capacity()) return false;
    std::shared_ptr<AchText> text = releaseForRewrite(handle);
    if (!text) return false;
    // Shared still (nothing does so today), or no room after all: the analysis comes back as it was.
    if (text.use_count() != 1 || !writeOver(*text, go)) {
        keepAnalysis(text, today, handle);
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    out.analysis = keepAnalysis(text, today);
    out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (out.analysis != 0) return true;
    out.error = std::u16string(analysisOutOfMemoryMessage());
    writeOver(*text, back);
    keepAnalysis(text, today, handle);
    return true;
}

// Writes the text before the change of step `s` from the text of analysis
// `handle`: over it where it is held, else in new memory, held. False for a
// step of another text (its deltas read a source of another length).
bool restore(const Step& s, uint32_t handle, const AnalysisResult& analysed, std::optional<CalendarDate> today,
             Carried& c) {
    try {
        if (!s.forth.size() || !overwrite(handle, s.back, s.forth, today, c)) {
            c.length = holdText(written(*analysed.text, s.back));
        }
        return true;
    } catch (const std::out_of_range&) {
        return false;
    }
}

// ---- Warming the compiled code ------------------------------------------------

// A small file of `entries` entries in one batch, LF line ends (the controls'
// figures are not made to match: the edit recomputes them).
std::string warmUpFile(uint32_t entries) {
    std::string out;
    const auto line = [&](std::string_view record) { out.append(record).push_back('\n'); };
    line("101 02100002112345678902611270915A094101JPMORGAN CHASE         ACME WIDGETS INC               ");
    line("5220ACME WIDGETS INC                    1234567890PPDPAYROLL         261201   1021000020000001");
    for (uint32_t e = 0; e < entries; ++e) {
        line("622021000021000123456789     0000245075EMP0001        ALICE JOHNSON           0021000020000001");
    }
    line("822000000000000000000000000000000000000000001234567890                         021000020000001");
    line("9000001000001000000000000000000000000000000000000000000                                       ");
    return out;
}

}  // namespace

Carried carryOut(uint32_t handle, TextDelta change, TextDelta undo, std::optional<CalendarDate> today) {
    Carried c;
    const AnalysisResult* analysed = analysisByHandle(handle);
    if (analysed == nullptr || !analysed->text) throw std::invalid_argument("no analysis to change");
    if (!overwrite(handle, change, undo, today, c)) c.length = holdText(written(*analysed->text, change));
    if (!c.error) c.undo = keepStep(Step{std::move(undo), std::move(change)});
    return c;
}

void addCarried(json::Object& out, const Carried& c) {
    out.number(u"analysis", c.analysis)
        .number(u"ms", std::llround(c.ms))
        .number(u"length", c.length)
        .number(u"undo", c.undo);
}

// { step } -> the memory the step holds, in bytes; 0 for an unknown number.
Answer binding::undoCost(const CallArgs& args) {
    const Step* s = steps().find(args.count("step"));
    return Answer::number(s == nullptr ? 0 : static_cast<double>(s->back.cost() + s->forth.cost()));
}

// { step }: frees it.
Answer binding::undoRelease(const CallArgs& args) {
    steps().release(args.count("step"));
    return Answer::null();
}

// A step for a change that made none of its own (the reversal, a text given
// as a string): a copy of the text the analysis read, when it holds at most
// `limit` bytes: { analysis, limit } -> { step, empty }. "empty" for an empty
// text (nothing to go back to); "step" 0 when it holds more or there is no
// memory for it. A failure for an unknown analysis.
Answer binding::undoCopy(const CallArgs& args) {
    const AnalysisResult* analysed = analysisByHandle(args.count("analysis"));
    if (analysed == nullptr || !analysed->text) return Answer::failure(u"This analysis has been released.");
    const TextView text = TextView::of(*analysed->text);
    const auto answer = [](uint32_t step, bool empty) {
        return Answer::json(json::Object().number(u"step", step).boolean(u"empty", empty).close());
    };
    if (text.size() == 0) return answer(0, true);
    if (static_cast<double>(text.size()) * (text.ascii ? 1 : 2) > args.number("limit")) return answer(0, false);
    Within<uint32_t> step = tryWithin([&] {
        TextDeltaBuilder copy;
        if (text.ascii) copy.units(text.bytes);
        else copy.units(text.units);
        return keepStep(Step{copy.finish(0), TextDelta()});
    });
    return answer(step ? *step.value : 0, false);
}

// Undoes `step` on the analysis `handle` of the text its change made:
// written back over it where it is held, or in new memory and held, as a
// change is carried out: { step, analysis, now }. The value: a tool's answer
// (json::toolResult) with the members of addCarried. A failure when the step
// or the analysis is unknown or there is no memory. The step stays until the
// page releases it.
Answer binding::undoRestore(const CallArgs& args) {
    const uint32_t step = args.count("step"), handle = args.count("analysis");
    const std::optional<CalendarDate> today = args.date();
    Carried c;
    const Step* found = steps().find(step);
    const AnalysisResult* analysed = analysisByHandle(handle);
    const bool done =
        found != nullptr && analysed != nullptr && analysed->text &&
        tryWithin([&] { return restore(*found, handle, *analysed, today, c); }).valueOr([](auto) { return false; });
    if (!done) return Answer::failure(u"the earlier text could not be rebuilt.");
    json::Object out = json::toolResult(c.error, {});
    addCarried(out, c);
    return Answer::json(out.close());
}

// An edit planned, written over its text and undone again, and the repair's
// check and plan, on a small file: so that a first edit of a large file runs
// in optimised code (as analysisWarmUp does for the analysis; ach.js says
// when the page runs them).
Answer binding::changeWarmUp(const CallArgs&) {
    AchTextBuilder built;
    const std::string text = warmUpFile(200);
    built.reserve(text.size() * 2);
    built.appendUtf8(text);
    AnalysisAttempt a = tryAnalyzeAchText(built.finish(), std::nullopt);
    if (!a.result) return Answer::null();
    AnalysisResult& r = *a.result;
    AchText& held = const_cast<AchText&>(*r.text);  // a mutable object (analyzeAchText), shared by nothing else
    const std::vector<FieldPatch> patch{{55, 76, u"WARM", std::nullopt, Align::Left}};
    HeldEditResult edit = updateAchRawLine(held, r.lines, 3, patch);
    if (!edit.error && writeOver(held, edit.change)) {
        writeOver(held, edit.undo);
        (void)written(held, edit.change);
    }
    (void)autoFixWouldChange(r);
    (void)autoFixAch(held, r.lines, r.lineEnding);
    return Answer::null();
}

}  // namespace quillmere::wasm
