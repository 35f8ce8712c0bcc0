// The one table of the page's calls into the core, and invoke, the one entry
// that runs them: it finds the binding by its place, reads the arguments, runs it
// and writes its answer in the one shape of answer.hpp. An exception that
// escapes a binding becomes a failure with a sentence here, never a bare
// number thrown to the page.
#include <emscripten/bind.h>

#include <stdexcept>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "quillmere/result_json.hpp"
#include "quillmere/text.hpp"
#include "../src/model/within_memory.hpp"
#include "bindings.hpp"

namespace quillmere::wasm {

namespace {

struct Entry {
    std::string_view name;
    binding::Binding run;
};

// Every binding under the name the page calls it by (src/core/*.js: invoke('name', ...)).
constexpr Entry TABLE[] = {
    // The analysis and the record model
    {"analyzeText", &binding::analyzeText},
    {"analyzeHeldText", &binding::analyzeHeldText},
    {"analysisWarmUp", &binding::analysisWarmUp},
    {"analysisRelease", &binding::analysisRelease},
    {"analysisOutOfMemory", &binding::analysisOutOfMemory},
    {"analysisHead", &binding::analysisHead},
    {"analysisLines", &binding::analysisLines},
    {"analysisIssues", &binding::analysisIssues},
    {"analysisBatches", &binding::analysisBatches},
    {"analysisEntries", &binding::analysisEntries},
    {"analysisEffectiveDates", &binding::analysisEffectiveDates},
    {"analysisLineIssues", &binding::analysisLineIssues},
    {"analysisLineSecs", &binding::analysisLineSecs},
    {"analysisSearch", &binding::analysisSearch},
    {"analysisEntryMatches", &binding::analysisEntryMatches},
    {"analysisText", &binding::analysisText},
    {"parseCsvText", &binding::parseCsvText},
    {"sampleCsv", &binding::sampleCsv},
    {"analysisEntriesCsv", &binding::analysisEntriesCsv},
    {"analysisIssuesCsv", &binding::analysisIssuesCsv},
    {"splitText", &binding::splitText},
    {"abaCheckDigit", &binding::abaCheckDigit},
    {"isValidRouting", &binding::isValidRouting},
    {"isDigits", &binding::isDigits},
    {"toInt", &binding::toInt},
    {"trimTexts", &binding::trimTexts},
    {"maskAccount", &binding::maskAccount},
    {"formatMoney", &binding::formatMoney},
    {"parseYYMMDD", &binding::parseYYMMDD},
    {"hashMod", &binding::hashMod},
    {"layoutsTable", &binding::layoutsTable},
    {"recordNamesTable", &binding::recordNamesTable},
    {"layoutIndexForLine", &binding::layoutIndexForLine},
    {"extractFields", &binding::extractFields},
    {"isNinesOnly", &binding::isNinesOnly},
    {"codeTables", &binding::codeTables},

    // Edits, the repair and undo steps
    {"updateAchEntryText", &binding::updateAchEntryText},
    {"addAchEntryText", &binding::addAchEntryText},
    {"updateAchRawLineText", &binding::updateAchRawLineText},
    {"deleteAchEntryText", &binding::deleteAchEntryText},
    {"reverseAchText", &binding::reverseAchText},
    {"reversalTxMapJson", &binding::reversalTxMapJson},
    {"autoFixText", &binding::autoFixText},
    {"analysisAutoFix", &binding::analysisAutoFix},
    {"autoFixWouldChangeText", &binding::autoFixWouldChangeText},
    {"analysisAutoFixWouldChange", &binding::analysisAutoFixWouldChange},
    {"toAsciiSafeText", &binding::toAsciiSafeText},
    {"padText", &binding::padText},
    {"zpText", &binding::zpText},
    {"setSliceText", &binding::setSliceText},
    {"uppercaseLayoutFieldsOf", &binding::uppercaseLayoutFieldsOf},
    {"recalcControlsAndPadText", &binding::recalcControlsAndPadText},
    {"undoCost", &binding::undoCost},
    {"undoRelease", &binding::undoRelease},
    {"undoCopy", &binding::undoCopy},
    {"undoRestore", &binding::undoRestore},
    {"changeWarmUp", &binding::changeWarmUp},

    // The generator, pain.001 and exports
    {"csvTableOpen", &binding::csvTableOpen},
    {"csvTableRows", &binding::csvTableRows},
    {"csvTableLines", &binding::csvTableLines},
    {"csvTableRelease", &binding::csvTableRelease},
    {"csvTableSplice", &binding::csvTableSplice},
    {"generateFromTable", &binding::generateFromTable},
    {"generateFromRows", &binding::generateFromRows},
    {"generatedHold", &binding::generatedHold},
    {"generatedText", &binding::generatedText},
    {"generatedErrors", &binding::generatedErrors},
    {"generatedRelease", &binding::generatedRelease},
    {"bankPresets", &binding::bankPresets},
    {"dollarInput", &binding::dollarInput},
    {"pain001ToAchSent", &binding::pain001ToAchSent},
    {"analysisPain001", &binding::analysisPain001},
    {"analysisPain001Begin", &binding::analysisPain001Begin},
    {"analysisPain001Note", &binding::analysisPain001Note},
    {"analysisEntriesCsvBegin", &binding::analysisEntriesCsvBegin},
    {"analysisIssuesCsvBegin", &binding::analysisIssuesCsvBegin},
    {"analysisReportBegin", &binding::analysisReportBegin},
    {"reportStatusText", &binding::reportStatusText},

    // Banking days and the merge
    {"nextBankingDay", &binding::nextBankingDay},
    {"mergeAchFiles", &binding::mergeAchFiles},

    // Other
    {"fileKind", &binding::fileKind},
    {"fileText", &binding::fileText},

};

constexpr std::u16string_view NO_MEMORY = u"Not enough memory for this step.";

constexpr uint32_t TABLE_SIZE = sizeof(TABLE) / sizeof(TABLE[0]);

// A call's arguments as the page writes them (UTF-8 JSON) and its answer as
// the page reads it, each in a buffer the core keeps: a call moves only two
// numbers through the module's own interface, and no text is converted on the
// way in or out.
std::string argsStage;
std::u16string answerSlot;

// Room for `size` bytes of arguments; their address.
uintptr_t argsAt(uint32_t size) {
    argsStage.resize(size);
    return reinterpret_cast<uintptr_t>(argsStage.data());
}

// The answer of binding `run` to `argsJson`.
std::u16string answerOf(binding::Binding run, std::string_view argsJson) {
    try {
        Within<Answer> answer = tryWithin(NO_MEMORY, [&] { return run(CallArgs::parse(argsJson)); });
        return answer ? answer.value->close() : Answer::failure(answer.failure).close();
    } catch (const std::exception& e) {
        return Answer::failure(decodeUtf8Lenient(e.what(), false)).close();
    }
}

// Runs the binding at `index` in the table (the page finds the place from the
// name once, with bindingNames, so a call carries no name) on the first
// `argsLength` bytes of the arguments' buffer; the answer waits in its slot
// (answerAt). Returns the answer's length in code units.
uint32_t invoke(uint32_t index, uint32_t argsLength) {
    const std::string_view args(argsStage.data(), std::min<size_t>(argsLength, argsStage.size()));
    answerSlot =
        index < TABLE_SIZE ? answerOf(TABLE[index].run, args) : Answer::failure(u"The core has no such call.").close();
    return static_cast<uint32_t>(answerSlot.size());
}

uintptr_t answerAt() { return reinterpret_cast<uintptr_t>(answerSlot.data()); }

// The names of the table in its order, as a JSON array: the page maps names to places with it.
std::u16string bindingNames() {
    std::u16string out = u"[";
    for (const Entry& e : TABLE) {
        if (out.size() > 1) out += u',';
        json::appendString(out, widen(e.name));
    }
    return out + u"]";
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_invoke) {
    emscripten::function("argsAt", &argsAt);
    emscripten::function("invoke", &invoke);
    emscripten::function("answerAt", &answerAt);
    emscripten::function("bindingNames", &bindingNames);
}

}  // namespace quillmere::wasm
