// The test for offering the one-step repair on a text already analysed: the
// repair's walk over the records the analysis split, compared with its text.
#pragma once

#include "quillmere/analyze.hpp"

namespace quillmere {

// autoFixPreview(*analysed.text).changed, without splitting the text again
// (false when the analysis holds no text).
bool autoFixWouldChange(const AnalysisResult& analysed);

}  // namespace quillmere
