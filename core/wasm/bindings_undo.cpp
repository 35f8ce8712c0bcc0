// The undo steps for the page (undo_steps.hpp). The page keeps each step's
// number with the change it undoes, rebuilds the earlier text from the text
// an analysis holds (the text the change made), and releases a step it no
// longer keeps.
#include <emscripten/bind.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "analyses.hpp"
#include "transfer.hpp"
#include "undo_steps.hpp"

namespace quillmere::wasm {

namespace {

std::unordered_map<uint32_t, TextDelta>& steps() {
    static std::unordered_map<uint32_t, TextDelta> map;
    return map;
}

// The memory a step holds, in bytes; 0 for an unknown number.
double undoCost(uint32_t step) {
    auto it = steps().find(step);
    return it == steps().end() ? 0 : static_cast<double>(it->second.cost());
}

void undoRelease(uint32_t step) { steps().erase(step); }

// A step for a change that made none of its own (the reversal, a text sent):
// a copy of the text the analysis `handle` read, when it holds at most `limit`
// bytes. -1 for an empty text (nothing to go back to); 0 when it holds more,
// for an unknown analysis, or when there is no memory for it.
double undoCopy(uint32_t handle, double limit) {
    const AnalysisResult* analysed = analysisByHandle(handle);
    if (analysed == nullptr || !analysed->text) return 0;
    const TextView text = TextView::of(*analysed->text);
    if (text.size() == 0) return -1;
    if (static_cast<double>(text.size()) * (text.ascii ? 1 : 2) > limit) return 0;
    try {
        TextDeltaBuilder copy(text);
        copy.stood(0, text.size());
        return keepUndo(copy.finish(0));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Holds the text before the change that `step` undoes, rebuilt from the text
// the analysis `handle` read; gives its length, or -1 when the step or the
// analysis is unknown, the analysis did not read the text the change made,
// or there is no memory for it. The step stays until the page releases it.
double undoRestore(uint32_t step, uint32_t handle) {
    auto it = steps().find(step);
    const AnalysisResult* analysed = analysisByHandle(handle);
    if (it == steps().end() || analysed == nullptr || !analysed->text) return -1;
    try {
        return holdText(rebuildEarlier(*analysed->text, it->second));
    } catch (const std::bad_alloc&) {
    } catch (const std::out_of_range&) {
    } catch (const std::length_error&) {
    }
    return -1;
}

}  // namespace

uint32_t keepUndo(TextDelta undo) {
    static uint32_t last = 0;
    steps().emplace(++last, std::move(undo));
    return last;
}

EMSCRIPTEN_BINDINGS(quillmere_undo) {
    emscripten::function("undoCost", &undoCost);
    emscripten::function("undoRelease", &undoRelease);
    emscripten::function("undoCopy", &undoCopy);
    emscripten::function("undoRestore", &undoRestore);
}

}  // namespace quillmere::wasm
