// The analyses the page holds, by handle (kept by bindings_analysis.cpp), for
// the other bindings that work on an analysed text without receiving it again.
#pragma once

#include <cstdint>

#include "quillmere/analyze.hpp"

namespace quillmere::wasm {

// The analysis behind `handle`, or null when there is none (never made or released).
const AnalysisResult* analysisByHandle(uint32_t handle);

}  // namespace quillmere::wasm
