// The analyses the page holds, by handle (kept by bindings_analysis.cpp), for
// the other bindings that work on an analysed text without receiving it again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quillmere/analyze.hpp"

namespace quillmere::wasm {

// The analysis behind `handle`, or null when there is none (never made or released).
const AnalysisResult* analysisByHandle(uint32_t handle);

// The text an analysis read, as UTF-16 for the tools that work on UTF-16:
// viewed in place on the UTF-16 road; on the ASCII road widened into `wide`,
// which must outlive the view.
inline std::u16string_view analysedUnits(const AnalysisResult& r, std::u16string& wide) {
    if (!r.text) return {};
    if (!r.text->isAscii()) return r.text->units();
    wide = r.text->str();
    return wide;
}

}  // namespace quillmere::wasm
