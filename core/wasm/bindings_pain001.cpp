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
#include "transfer.hpp"

namespace quillmere::wasm {

namespace {

std::u16string count(size_t n) { return decimal(static_cast<int64_t>(n)); }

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

// One part of the same document (achToPain001Part) from the cursor given, at
// most `maxSteps` block heads and credit transfers: JSON { length, batch,
// entry, started, inBlock, done } with the cursor for the next part; the part
// is held for heldText. null for a released analysis.
uint32_t analysisPain001Part(uint32_t handle, bool maskAccounts, double nowMs, uint32_t batch, uint32_t entry,
                             bool started, bool inBlock, uint32_t maxSteps) {
    TextArgs texts = takeTexts();
    const AnalysisResult* a = analysisByHandle(handle);
    if (a == nullptr) return textOut(u"null");
    Pain001Cursor at{batch, entry, started, inBlock};
    const auto seconds = static_cast<int64_t>(std::floor(nowMs / 1000));
    Pain001Part part = achToPain001Part(*a, {std::move(texts[0]), maskAccounts}, seconds, at, maxSteps);
    std::u16string out = u"{\"length\":" + count(holdText(std::move(part.text)));
    out += u",\"batch\":" + count(at.batch) + u",\"entry\":" + count(at.entry);
    out += at.started ? u",\"started\":true" : u",\"started\":false";
    out += at.inBlock ? u",\"inBlock\":true" : u",\"inBlock\":false";
    out += part.done ? u",\"done\":true}" : u",\"done\":false}";
    return textOut(std::move(out));
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_pain001) {
    emscripten::function("pain001ToAchSent", &pain001ToAchSent);
    emscripten::function("analysisPain001", &analysisPain001);
    emscripten::function("analysisPain001Part", &analysisPain001Part);
    emscripten::function("analysisPain001Note", &analysisPain001Note);
}

}  // namespace quillmere::wasm
