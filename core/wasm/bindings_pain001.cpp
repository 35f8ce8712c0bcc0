// pain.001 both ways for the page. Values cross as transfer.hpp describes: the
// XML to read (or the file name to write under) is sent as a text, the page's
// clock comes as numbers, and the answers go out through the out slot.
#include <emscripten/bind.h>

#include <cmath>
#include <string>

#include "quillmere/field_values.hpp"
#include "quillmere/pain001.hpp"
#include "quillmere/result_json.hpp"
#include "analyses.hpp"
#include "export_run.hpp"
#include "transfer.hpp"

namespace quillmere::wasm {

namespace {

// Reads the XML text sent, on the page's local date (YYYYMMDD) and time (HHMM).
// Out: JSON { errors, errorCount, warnings, warningCount, batches, entries,
// length }: the messages the conversion kept and the count of all; the ACH
// text, `length` code units long, is held for heldText.
uint32_t pain001ToAchSent(int32_t ymd, int32_t hhmm) {
    const LocalMoment now{{ymd / 10000, ymd / 100 % 100, ymd % 100}, hhmm / 100, hhmm % 100};
    ConversionResult r = pain001ToAch(takeText(), now);
    const size_t length = holdText(std::move(r.text));
    return textOut(json::Object()
                       .strings(u"errors", r.errors.texts())
                       .number(u"errorCount", r.errors.count())
                       .strings(u"warnings", r.warnings.texts())
                       .number(u"warningCount", r.warnings.count())
                       .number(u"batches", r.meta.batches)
                       .number(u"entries", r.meta.entries)
                       .number(u"length", static_cast<int64_t>(length))
                       .close());
}

// What an export of the analysis as pain.001 leaves out, and the note for the
// user (pain001ExportNote): JSON { written, leftOut, note }; null for a
// released analysis.
uint32_t analysisPain001Note(uint32_t handle, bool maskAccounts) {
    const AnalysisResult* a = analysisByHandle(handle);
    if (a == nullptr) return textOut(u"null");
    const Pain001Coverage c = pain001Coverage(*a);
    return textOut(json::Object()
                       .number(u"written", c.written)
                       .number(u"leftOut", c.leftOut())
                       .string(u"note", pain001ExportNote(c, maskAccounts))
                       .close());
}

// The pain.001 XML of an analysis, written with the file name sent, at the
// page's moment `nowMs` (milliseconds since 1970 UTC), into the out slot.
// Returns its length; -1 when it would be longer than `maxLength` code units
// (nothing is built), -2 for a released analysis.
double analysisPain001(uint32_t handle, bool maskAccounts, double nowMs, double maxLength) {
    TextArgs texts = takeTexts();
    const AnalysisResult* a = analysisByHandle(handle);
    if (a == nullptr) return -2;
    const Pain001Options options{std::move(texts[0]), maskAccounts};
    if (static_cast<double>(pain001Length(*a, options)) > maxLength) return -1;
    const auto seconds = static_cast<int64_t>(std::floor(nowMs / 1000));
    return textOut(achToPain001(*a, options, seconds));
}

// Starts the same document as an export in parts (export_run.hpp), written
// with the file name sent, at the page's moment `nowMs`; 0 for a released
// analysis.
uint32_t analysisPain001Begin(uint32_t handle, bool maskAccounts, double nowMs) {
    TextArgs texts = takeTexts();
    const auto seconds = static_cast<int64_t>(std::floor(nowMs / 1000));
    return beginExport(handle, [options = Pain001Options{std::move(texts[0]), maskAccounts}, seconds,
                                at = Pain001Cursor{}](const AnalysisResult& r, size_t maxBytes) mutable {
        return achToPain001Part(r, options, seconds, at, maxBytes);
    });
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_pain001) {
    emscripten::function("pain001ToAchSent", &pain001ToAchSent);
    emscripten::function("analysisPain001", &analysisPain001);
    emscripten::function("analysisPain001Begin", &analysisPain001Begin);
    emscripten::function("analysisPain001Note", &analysisPain001Note);
}

}  // namespace quillmere::wasm
