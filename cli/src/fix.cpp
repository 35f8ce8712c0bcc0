// quillmere fix FILE -o OUT: the one-step repair of the window's button,
// written to OUT, its messages on standard error; --check analyses the result.
#include <utility>

#include "analysed.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "exit_status.hpp"
#include "files.hpp"
#include "help.hpp"
#include "output_text.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/text_delta.hpp"

namespace cli {

// The command line is checked in full before the input is read, so a usage error leaves the target
// untouched.
int runFix(const Args& args) {
    const ParsedOptions o = parseOptions("fix", args, {{"--check", "--json", "--quiet"}, {"-o", "--today"}});
    if (o.help) return printHelp("fix");
    const std::string path = singleInput(o, "fix");
    const std::string target = requiredOutput(o, "fix");
    if (!o.has("--check") && (o.has("--json") || o.has("--quiet")))
        throw usageError("--json and --quiet go with --check (see 'quillmere fix --help')");
    const CheckOutput how = checkOutputOf(o, "fix");
    // The findings would be printed into the repaired file's bytes.
    if (o.has("--check") && how != CheckOutput::Quiet && target == "-")
        throw usageError(
            "--check prints on standard output, where -o - writes the file: give -o a file or add "
            "--quiet (see 'quillmere fix --help')");
    const quillmere::CalendarDate today = dayOf(o, "fix");

    const quillmere::AnalysisResult r = analyseFile(path, today, true);
    quillmere::HeldFixResult fix = quillmere::autoFixAch(*r.text, r.lines, r.lineEnding);
    // `written` applies the change to the text that was analysed; with no change the text is
    // copied, so OUT is produced either way.
    quillmere::AchText repaired = fix.changed ? quillmere::written(*r.text, fix.change) : *r.text;
    // Comes before the notes, so a failed write throws before any line claims a repair, and before
    // the text is moved into the second analysis.
    writeText(target, repaired);
    if (!fix.changed) note("Nothing to repair: " + shownName(target) + " holds the file as it was read.");
    for (const std::u16string& line : fix.fixes) note(u"Fixed: " + line);
    for (const std::u16string& line : fix.warnings) note(u"Warning: " + line);
    // Without --check, warnings about what was left unrepaired don't alter the status.
    if (!o.has("--check")) return kPass;
    // Analyses the text in memory rather than rereading OUT, which may be standard output, with
    // the same day as the first analysis.
    const quillmere::AnalysisResult again = quillmere::analyzeAchText(std::move(repaired), today);
    printAnalysis(again, shownName(target), how);
    return statusOf(again.summary.status);
}

}  // namespace cli
