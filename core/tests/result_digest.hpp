// One text that holds everything an analysis found: every finding (code,
// severity, line, columns, field, message), the batches and their totals, the
// entries and the summary. Two analyses agree when their digests are equal;
// the tests and the fuzz target compare the byte road with the UTF-16 road by it.
#pragma once

#include <string>

#include "quillmere/analyze.hpp"
#include "quillmere/text.hpp"

namespace digest {

inline std::string number(int64_t v) { return std::to_string(v); }

inline std::string of(const quillmere::AnalysisResult& r) {
    using namespace quillmere;
    std::string out = "lines " + number(r.lineCount) + " padding " + number(r.paddingLines) + " ending " +
                      encodeUtf8(lineEndingName(r.lineEnding)) + "\n";
    for (const Issue& i : r.issues) {
        out += encodeUtf8(i.code) + " " + encodeUtf8(severityName(i.severity)) + " @" + number(i.line.value_or(0)) +
               " " + number(i.start.value_or(0)) + "-" + number(i.end.value_or(0)) + " [" + encodeUtf8(i.field) + "] " +
               encodeUtf8(i.message) + "\n";
    }
    for (const ParsedBatch& b : r.batches) {
        out += "batch " + number(b.line) + " " + number(b.controlLine) + " " + number(b.firstEntry) + "+" +
               number(b.entryCount) + " header " + encodeUtf8(r.header(b).text()) + "\n";
        if (const BatchTotals* t = r.totals(b)) {
            out += "  totals " + number(t->entryAddendaCount) + " " + number(t->entryHash) + " " +
                   number(t->totalDebit) + " " + number(t->totalCredit) + " " + number(t->entryCount) + "\n";
        }
    }
    for (const ParsedEntry& e : r.entries) {
        out += "entry " + number(e.line) + " +" + number(e.addendaCount) + " " + number(e.amount) + " tx " +
               number(e.txIndex) + (e.ctx ? " ctx" : "") + " " + encodeUtf8(r.record(e).text()) + "\n";
        for (uint32_t k = 0; k < e.addendaCount; ++k) out += "  addenda " + number(r.addendaLine(e, k)) + "\n";
    }
    if (r.computed) {
        const FileTotals& t = *r.computed;
        out += "file " + number(t.batchCount) + " " + number(t.blockCount) + " " + number(t.entryAddendaCount) + " " +
               number(t.entryHash) + " " + number(t.totalDebit) + " " + number(t.totalCredit) + "\n";
    }
    const AnalysisSummary& s = r.summary;
    out += "summary " + encodeUtf8(statusName(s.status));
    for (int64_t v : {s.errors, s.warnings, s.infos, s.batchCount, s.entryCount, s.addendaCount, s.creditCount,
                      s.debitCount, s.prenotes, s.totalCreditCents, s.totalDebitCents, s.netCents}) {
        out.append(" ").append(number(v));
    }
    return out + "\n";
}

}  // namespace digest
