// quillmere check FILE...: each file analysed as the window analyses it, its
// findings printed, the worst status of all the exit status.
#include <algorithm>

#include "analysed.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "exit_status.hpp"
#include "files.hpp"
#include "help.hpp"

namespace cli {

int runCheck(const Args& args) {
    const ParsedOptions o = parseOptions("check", args, {{"--json", "--quiet"}, {"--today"}});
    if (o.help) return printHelp("check");
    if (o.operands.empty()) throw usageError("check needs at least one file (see 'quillmere check --help')");
    const CheckOutput how = checkOutputOf(o, "check");
    const quillmere::CalendarDate today = dayOf(o, "check");
    if (std::count(o.operands.begin(), o.operands.end(), "-") > 1)
        throw usageError("standard input (-) can be read only once (see 'quillmere check --help')");
    int status = kPass;
    for (const std::string& path : o.operands) {
        try {
            const quillmere::AnalysisResult r = analyseFile(path, today, how != CheckOutput::Quiet);
            printAnalysis(r, shownName(path), how);
            status = std::max<int>(status, statusOf(r.summary.status));
        } catch (const Failure& f) {
            // The file is named, and the others are still checked.
            if (how != CheckOutput::Quiet) note("quillmere: " + std::string(f.what()));
            status = std::max<int>(status, f.status);
        }
    }
    return status;
}

}  // namespace cli
