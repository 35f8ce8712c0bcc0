// The test for offering the one-step repair: whether autoFixAch would change a
// text, on the text itself or on an analysis of it (using the records the
// analysis already split).
#pragma once

#include "quillmere/analyze.hpp"

namespace quillmere {

// autoFixPreview(text).changed. Answered before the repair's walk when a fix
// that always changes the text is certain (a byte-order mark, or line ends
// other than CR LF), so only a settled CR LF file takes the whole walk.
bool autoFixWouldChange(std::u16string_view text);

// The same for the text an analysis read, without splitting it again (false
// when the analysis holds no text).
bool autoFixWouldChange(const AnalysisResult& analysed);

}  // namespace quillmere
