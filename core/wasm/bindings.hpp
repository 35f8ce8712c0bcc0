// Every call the page makes into the core by name, through invoke
// (binding_table.cpp): one signature for all. A binding reads its small
// arguments by name from `args` (call_args.hpp) and takes the texts the page
// sent before the call with takeText(s) (transfer.hpp); it answers one Answer
// (answer.hpp). Only the transport's own calls (the text builder, the file
// buffers, the out slot, the held text: transfer.cpp) and the parts of an
// export (bindings_export.cpp) are plain functions outside the table: they
// move bulk data and are called in loops.
//
// The bindings live in bindings_<group>.cpp and are declared here, group by
// group; binding_table.cpp lists them under the names the page uses.
#pragma once

#include "answer.hpp"
#include "call_args.hpp"

namespace quillmere::wasm::binding {

using Binding = Answer (*)(const CallArgs& args);

// ---- The analysis and the record model (bindings_analysis.cpp, bindings_model.cpp) ----

Answer analyzeText(const CallArgs& args);
Answer analyzeHeldText(const CallArgs& args);
Answer analysisWarmUp(const CallArgs& args);
Answer analysisRelease(const CallArgs& args);
Answer analysisOutOfMemory(const CallArgs& args);
Answer analysisHead(const CallArgs& args);
Answer analysisLines(const CallArgs& args);
Answer analysisIssues(const CallArgs& args);
Answer analysisBatches(const CallArgs& args);
Answer analysisEntries(const CallArgs& args);
Answer analysisEffectiveDates(const CallArgs& args);
Answer analysisLineIssues(const CallArgs& args);
Answer analysisLineSecs(const CallArgs& args);
Answer analysisSearch(const CallArgs& args);
Answer analysisEntryMatches(const CallArgs& args);
Answer analysisText(const CallArgs& args);
Answer parseCsvText(const CallArgs& args);
Answer sampleCsv(const CallArgs& args);
Answer analysisEntriesCsv(const CallArgs& args);
Answer analysisIssuesCsv(const CallArgs& args);
Answer splitText(const CallArgs& args);
Answer abaCheckDigit(const CallArgs& args);
Answer isValidRouting(const CallArgs& args);
Answer isDigits(const CallArgs& args);
Answer toInt(const CallArgs& args);
Answer trimTexts(const CallArgs& args);
Answer maskAccount(const CallArgs& args);
Answer formatMoney(const CallArgs& args);
Answer parseYYMMDD(const CallArgs& args);
Answer hashMod(const CallArgs& args);

Answer layoutsTable(const CallArgs& args);
Answer recordNamesTable(const CallArgs& args);
Answer layoutIndexForLine(const CallArgs& args);
Answer extractFields(const CallArgs& args);
Answer isNinesOnly(const CallArgs& args);
Answer codeTables(const CallArgs& args);

// ---- Edits, the repair and undo steps (bindings_edits.cpp, bindings_repair.cpp, bindings_undo.cpp) ----

Answer updateAchEntryText(const CallArgs& args);
Answer addAchEntryText(const CallArgs& args);
Answer updateAchRawLineText(const CallArgs& args);
Answer deleteAchEntryText(const CallArgs& args);
Answer reverseAchText(const CallArgs& args);
Answer reversalTxMapJson(const CallArgs& args);

Answer autoFixText(const CallArgs& args);
Answer analysisAutoFix(const CallArgs& args);
Answer autoFixWouldChangeText(const CallArgs& args);
Answer analysisAutoFixWouldChange(const CallArgs& args);
Answer toAsciiSafeText(const CallArgs& args);
Answer padText(const CallArgs& args);
Answer zpText(const CallArgs& args);
Answer setSliceText(const CallArgs& args);
Answer uppercaseLayoutFieldsOf(const CallArgs& args);
Answer recalcControlsAndPadText(const CallArgs& args);

Answer undoCost(const CallArgs& args);
Answer undoRelease(const CallArgs& args);
Answer undoCopy(const CallArgs& args);
Answer undoRestore(const CallArgs& args);
Answer changeWarmUp(const CallArgs& args);

// ---- The generator, pain.001 and exports (bindings_generate.cpp, bindings_pain001.cpp, bindings_export.cpp) ----

Answer csvTableOpen(const CallArgs& args);
Answer csvTableRows(const CallArgs& args);
Answer csvTableLines(const CallArgs& args);
Answer csvTableRelease(const CallArgs& args);
Answer csvTableSplice(const CallArgs& args);
Answer generateFromTable(const CallArgs& args);
Answer generateFromRows(const CallArgs& args);
Answer generatedHold(const CallArgs& args);
Answer generatedText(const CallArgs& args);
Answer generatedErrors(const CallArgs& args);
Answer generatedRelease(const CallArgs& args);
Answer bankPresets(const CallArgs& args);
Answer dollarInput(const CallArgs& args);
Answer pain001ToAchSent(const CallArgs& args);
Answer analysisPain001(const CallArgs& args);
Answer analysisPain001Begin(const CallArgs& args);
Answer analysisPain001Note(const CallArgs& args);
Answer analysisEntriesCsvBegin(const CallArgs& args);
Answer analysisIssuesCsvBegin(const CallArgs& args);
Answer analysisReportBegin(const CallArgs& args);
Answer reportStatusText(const CallArgs& args);

// ---- Banking days (bindings_banking_days.cpp) ----

Answer nextBankingDay(const CallArgs& args);

// ---- The merge (bindings_merge.cpp) ----

Answer mergeAchFiles(const CallArgs& args);

// ---- Other ----

// A file read into a buffer, before it is analysed (bindings_files.cpp).
Answer fileKind(const CallArgs& args);
Answer fileText(const CallArgs& args);

}  // namespace quillmere::wasm::binding
