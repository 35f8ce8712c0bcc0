// The analyses the page holds, by handle (kept by bindings_analysis.cpp), for
// the other bindings that work on an analysed text without receiving it again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/analyze.hpp"

namespace quillmere::wasm {

// The analysis behind `handle`, or null when there is none (never made or released).
const AnalysisResult* analysisByHandle(uint32_t handle);

// The text of analysis `handle` for a change written over it where it is:
// the analysis is released (its tables freed) and the text handed over. Null
// when there is none.
std::shared_ptr<AchText> releaseForRewrite(uint32_t handle);

// Analyses `text`, which the caller keeps too (so it still has it when
// memory runs out), on the page's local date `today`, under `handle` (a new
// one when 0). The handle, or 0 when memory ran out (the sentence that says so
// is in the out slot).
uint32_t keepAnalysis(std::shared_ptr<const AchText> text, std::optional<CalendarDate> today, uint32_t handle = 0);

}  // namespace quillmere::wasm
