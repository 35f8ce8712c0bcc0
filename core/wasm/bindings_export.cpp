// The CSV exports of an analysis in parts, for the page's exports of large
// files (no single text of the whole export). Values cross as transfer.hpp
// describes.
#include <emscripten/bind.h>

#include <string>

#include "analyses.hpp"
#include "quillmere/csv_parts.hpp"
#include "quillmere/result_json.hpp"
#include "transfer.hpp"

namespace quillmere::wasm {

namespace {

// {"length","batch","entry","done"}: the part is held for heldText, and the
// cursor tells where the next part starts.
uint32_t entriesCsvPartOf(uint32_t handle, uint32_t batch, uint32_t entry, uint32_t maxEntries,
                          bool maskAccounts) {
    const AnalysisResult* r = analysisByHandle(handle);
    if (!r) return textOut(u"null");
    EntriesCsvCursor at{batch, entry};
    CsvPart part = entriesCsvPart(*r, {maskAccounts}, at, maxEntries);
    const uint32_t length = holdText(std::move(part.text));
    return textOut(json::Object()
                       .number(u"length", length)
                       .number(u"batch", static_cast<int64_t>(at.batch))
                       .number(u"entry", static_cast<int64_t>(at.entry))
                       .boolean(u"done", part.done)
                       .close());
}

// The rows of the issues [from, from + count) as text.
uint32_t issuesCsvPartOf(uint32_t handle, uint32_t from, uint32_t count) {
    const AnalysisResult* r = analysisByHandle(handle);
    return textOut(r ? issuesCsvPart(*r, from, count).text : std::u16string());
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_export) {
    emscripten::function("analysisEntriesCsvPart", &entriesCsvPartOf);
    emscripten::function("analysisIssuesCsvPart", &issuesCsvPartOf);
}

}  // namespace quillmere::wasm
