// The exports of an analysis written in parts, for the page's exports of large
// files (no single text of the whole export): the run of one export at a time,
// and the CSV exports that start one. Values cross as transfer.hpp describes.
// The bindings that start a run answer one Answer (answer.hpp); the parts of
// a run (exportNext, exportSteps, exportFinished) move bulk bytes in a loop
// and stay plain functions outside the table.
#include <emscripten/bind.h>

#include <utility>

#include "analyses.hpp"
#include "bindings.hpp"
#include "export_run.hpp"
#include "registry.hpp"
#include "quillmere/audit_report.hpp"
#include "quillmere/csv_parts.hpp"
#include "transfer.hpp"

namespace quillmere::wasm {

namespace {

struct ExportRun {
    uint32_t handle = 0;  // the analysis exported
    ExportWriter writer;
    size_t steps = 0;
    bool finished = false;
};

// The run under way, if any (starting one drops the one before).
Registry<ExportRun>& runs() {
    static Registry<ExportRun> r;
    return r;
}

// The next part of run `id` as UTF-8 bytes in the out slot; returns their
// count, or -1 when that run is not under way (finished, replaced, or its
// analysis released: the run ends then).
int32_t exportNext(uint32_t id, uint32_t maxBytes) {
    ExportRun* r = runs().find(id);
    if (r == nullptr || r->finished) return -1;
    const AnalysisResult* a = analysisByHandle(r->handle);
    if (a == nullptr) {
        runs().release(id);
        return -1;
    }
    ExportPart part = r->writer(*a, maxBytes);
    r->steps += part.steps;
    r->finished = part.done;
    return static_cast<int32_t>(utf8Out(std::move(part.bytes)));
}

// The steps (rows, or blocks and entries) run `id` has written.
double exportSteps(uint32_t id) {
    const ExportRun* r = runs().find(id);
    return r ? static_cast<double>(r->steps) : 0;
}

// Whether run `id` has written its last part.
bool exportFinished(uint32_t id) {
    const ExportRun* r = runs().find(id);
    return r && r->finished;
}

}  // namespace

Answer beginExport(uint32_t handle, ExportWriter writer) {
    if (analysisByHandle(handle) == nullptr) return Answer::failure(EXPORT_GONE);
    runs().clear();
    return Answer::number(runs().put(ExportRun{handle, std::move(writer), 0, false}));
}

// Starts the entries CSV: { analysis, maskAccounts }.
Answer binding::analysisEntriesCsvBegin(const CallArgs& args) {
    return beginExport(args.count("analysis"), [at = EntriesCsvCursor{}, maskAccounts = args.flag("maskAccounts")](
                                                   const AnalysisResult& r, size_t maxBytes) mutable {
        return entriesCsvPart(r, {maskAccounts}, at, maxBytes);
    });
}

// Starts the issues CSV: { analysis }.
Answer binding::analysisIssuesCsvBegin(const CallArgs& args) {
    return beginExport(args.count("analysis"), [from = size_t{0}](const AnalysisResult& r, size_t maxBytes) mutable {
        return issuesCsvPart(r, from, maxBytes);
    });
}

// Starts the audit report: { analysis, fileName, generatedAt, errorCount,
// warningCount } (the last three as the page's locale writes them).
Answer binding::analysisReportBegin(const CallArgs& args) {
    ReportOptions options{args.text("fileName"), args.text("generatedAt"), args.text("errorCount"),
                          args.text("warningCount")};
    return beginExport(args.count("analysis"), [at = ReportCursor{}, options = std::move(options)](
                                                   const AnalysisResult& r, size_t maxBytes) mutable {
        return auditReportPart(r, options, at, maxBytes);
    });
}

// The report's status line for { status ("pass", "warn" or "fail"), errors,
// warnings, errorCount, warningCount }.
Answer binding::reportStatusText(const CallArgs& args) {
    const std::u16string status = args.text("status");
    AnalysisSummary s;
    s.status = status == u"fail"   ? AnalysisStatus::Fail
               : status == u"warn" ? AnalysisStatus::Warn
                                   : AnalysisStatus::Pass;
    s.errors = static_cast<int64_t>(args.number("errors"));
    s.warnings = static_cast<int64_t>(args.number("warnings"));
    return Answer::text(quillmere::reportStatusText(s, args.text("errorCount"), args.text("warningCount")));
}

EMSCRIPTEN_BINDINGS(quillmere_export) {
    emscripten::function("exportNext", &exportNext);
    emscripten::function("exportSteps", &exportSteps);
    emscripten::function("exportFinished", &exportFinished);
}

}  // namespace quillmere::wasm
