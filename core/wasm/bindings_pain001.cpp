// pain.001 both ways for the page. Values cross as transfer.hpp describes: the
// XML to read is sent as a text, the small arguments (the file name to write
// under, the page's moment) come as one object read by name (call_args.hpp),
// and each binding answers one Answer (answer.hpp).
#include <cmath>
#include <ctime>
#include <string>

#include "quillmere/field_values.hpp"
#include "quillmere/pain001_read.hpp"
#include "quillmere/pain001_write.hpp"
#include "quillmere/result_json.hpp"
#include "analyses.hpp"
#include "bindings.hpp"
#include "export_run.hpp"
#include "transfer.hpp"

namespace quillmere::wasm {

namespace {

constexpr std::u16string_view ANALYSIS_GONE = u"This analysis has been released.";
constexpr std::u16string_view XML_TOO_LARGE = u"The pain.001 XML of this file would be too large for the page to hold.";

// The options and the moment of an export: { fileName, maskAccounts, now }
// (the machine's clock when the page sent no moment).
Pain001Options optionsFrom(const CallArgs& args) { return {args.text("fileName"), args.flag("maskAccounts")}; }

int64_t secondsFrom(const CallArgs& args) {
    const std::optional<PageMoment> now = args.moment();
    return now ? now->unixSeconds : static_cast<int64_t>(std::time(nullptr));
}

}  // namespace

// Reads the XML text sent, on the local date and time of the page's moment: { now }.
// A tool's answer (json::toolResult: the messages the conversion kept and the
// count of all) with "batches", "entries", "converted" and "length"; the ACH
// text, `length` code units long, is held for heldText.
Answer binding::pain001ToAchSent(const CallArgs& args) {
    const std::optional<PageMoment> now = args.moment();
    ConversionResult r = pain001ToAch(takeText(), now ? std::optional(now->local) : std::nullopt);
    const size_t length = holdText(std::move(r.text));
    return Answer::json(json::toolResult(r.errors, r.warnings)
                            .number(u"batches", r.meta.batches)
                            .number(u"entries", r.meta.entries)
                            .number(u"converted", r.meta.converted)
                            .number(u"length", static_cast<int64_t>(length))
                            .close());
}

// What an export of the analysis as pain.001 leaves out, and the note for the
// user (pain001ExportNote): { analysis, maskAccounts } in, { written, leftOut,
// note } out; a failure for a released analysis.
Answer binding::analysisPain001Note(const CallArgs& args) {
    const AnalysisResult* a = analysisByHandle(args.count("analysis"));
    if (a == nullptr) return Answer::failure(ANALYSIS_GONE);
    const Pain001Coverage c = pain001Coverage(*a);
    return Answer::json(json::Object()
                            .number(u"written", c.written)
                            .number(u"leftOut", c.leftOut())
                            .string(u"note", pain001ExportNote(c, args.flag("maskAccounts")))
                            .close());
}

// The pain.001 XML of an analysis as text in the out slot: { analysis,
// fileName, maskAccounts, now, maxLength }. A failure when it would be longer
// than "maxLength" code units (nothing is built) or the analysis is released.
Answer binding::analysisPain001(const CallArgs& args) {
    const AnalysisResult* a = analysisByHandle(args.count("analysis"));
    if (a == nullptr) return Answer::failure(EXPORT_GONE);
    const Pain001Options options = optionsFrom(args);
    if (static_cast<double>(pain001Length(*a, options)) > args.number("maxLength")) {
        return Answer::failure(XML_TOO_LARGE);
    }
    textOut(achToPain001(*a, options, secondsFrom(args)));
    return Answer::outText();
}

// Starts the same document as an export in parts (export_run.hpp): { analysis,
// fileName, maskAccounts, now }.
Answer binding::analysisPain001Begin(const CallArgs& args) {
    return beginExport(args.count("analysis"),
                       [options = optionsFrom(args), seconds = secondsFrom(args), at = Pain001Cursor{}](
                           const AnalysisResult& r, size_t maxBytes) mutable {
                           return achToPain001Part(r, options, seconds, at, maxBytes);
                       });
}

}  // namespace quillmere::wasm
