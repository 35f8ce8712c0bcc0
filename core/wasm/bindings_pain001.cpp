// pain.001 both ways for the page. Values cross as transfer.hpp describes: the
// XML to read is sent as a text, the small arguments (the file name to write
// under, the page's moment) come as one object read by name (call_args.hpp),
// and the answers go out through the out slot.
#include <emscripten/bind.h>

#include <cmath>
#include <ctime>
#include <string>

#include "quillmere/field_values.hpp"
#include "quillmere/pain001_read.hpp"
#include "quillmere/pain001_write.hpp"
#include "quillmere/result_json.hpp"
#include "analyses.hpp"
#include "export_run.hpp"
#include "call_args.hpp"
#include "transfer.hpp"

namespace quillmere::wasm {

namespace {

// Reads the XML text sent, on the local date and time of the page's moment: { now }.
// Out: a tool's answer (json::toolResult: the messages the conversion kept
// and the count of all) with "batches", "entries" and "length"; the ACH
// text, `length` code units long, is held for heldText.
uint32_t pain001ToAchSent(const std::string& json) {
    const std::optional<PageMoment> now = CallArgs::parse(json).moment();
    ConversionResult r = pain001ToAch(takeText(), now ? std::optional(now->local) : std::nullopt);
    const size_t length = holdText(std::move(r.text));
    return textOut(json::toolResult(r.errors, r.warnings)
                       .number(u"batches", r.meta.batches)
                       .number(u"entries", r.meta.entries)
                       .number(u"converted", r.meta.converted)
                       .number(u"length", static_cast<int64_t>(length))
                       .close());
}

// What an export of the analysis as pain.001 leaves out, and the note for the
// user (pain001ExportNote): { analysis, maskAccounts } in, JSON { written,
// leftOut, note } out; null for a released analysis.
uint32_t analysisPain001Note(const std::string& json) {
    const CallArgs args = CallArgs::parse(json);
    const bool maskAccounts = args.flag("maskAccounts");
    const AnalysisResult* a = analysisByHandle(args.count("analysis"));
    if (a == nullptr) return textOut(u"null");
    const Pain001Coverage c = pain001Coverage(*a);
    return textOut(json::Object()
                       .number(u"written", c.written)
                       .number(u"leftOut", c.leftOut())
                       .string(u"note", pain001ExportNote(c, maskAccounts))
                       .close());
}

// The options and the moment of an export: { fileName, maskAccounts, now }
// (the machine's clock when the page sent no moment).
Pain001Options optionsFrom(const CallArgs& args) { return {args.text("fileName"), args.flag("maskAccounts")}; }

int64_t secondsFrom(const CallArgs& args) {
    const std::optional<PageMoment> now = args.moment();
    return now ? now->unixSeconds : static_cast<int64_t>(std::time(nullptr));
}

// The pain.001 XML of an analysis into the out slot: { analysis, fileName,
// maskAccounts, now, maxLength }. Returns its length; -1 when it would be
// longer than "maxLength" code units (nothing is built), -2 for a released
// analysis.
double analysisPain001(const std::string& json) {
    const CallArgs args = CallArgs::parse(json);
    const AnalysisResult* a = analysisByHandle(args.count("analysis"));
    if (a == nullptr) return -2;
    const Pain001Options options = optionsFrom(args);
    if (static_cast<double>(pain001Length(*a, options)) > args.number("maxLength")) return -1;
    return textOut(achToPain001(*a, options, secondsFrom(args)));
}

// Starts the same document as an export in parts (export_run.hpp): { analysis,
// fileName, maskAccounts, now }; 0 for a released analysis.
uint32_t analysisPain001Begin(const std::string& json) {
    const CallArgs args = CallArgs::parse(json);
    return beginExport(args.count("analysis"),
                       [options = optionsFrom(args), seconds = secondsFrom(args), at = Pain001Cursor{}](
                           const AnalysisResult& r, size_t maxBytes) mutable {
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
