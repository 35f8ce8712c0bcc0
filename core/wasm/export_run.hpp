// An export written part by part (the entries and issues CSV, pain.001): the
// page starts it with a binding of its own kind, which hands the run its part
// writer, then asks for the parts one at a time (exportNext, in
// bindings_export.cpp) until the run is finished. Each part comes out as UTF-8
// bytes. One run at a time: starting one drops the one before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "quillmere/analyze.hpp"
#include "quillmere/export_part.hpp"
#include "answer.hpp"

namespace quillmere::wasm {

// Writes the next part of an export of `result`, of about `maxBytes` bytes;
// the writer keeps its own cursor.
using ExportWriter = std::function<ExportPart(const AnalysisResult& result, size_t maxBytes)>;

// What the page is told when the analysis an export reads is gone.
inline constexpr std::u16string_view EXPORT_GONE = u"The file was closed before its export ended.";

// Starts an export of the analysis `handle`; answers the run's number, or a
// failure when there is no such analysis.
Answer beginExport(uint32_t handle, ExportWriter writer);

}  // namespace quillmere::wasm
