// quillmere export entries|issues|report FILE -o OUT: the window's exports of
// an analysis, written a part at a time as the window writes them.
#include <ctime>
#include <set>

#include "analysed.hpp"
#include "commands.hpp"
#include "exit_status.hpp"
#include "files.hpp"
#include "help.hpp"
#include "output_text.hpp"
#include "quillmere/audit_report.hpp"
#include "quillmere/csv_parts.hpp"
#include "quillmere/text.hpp"

namespace cli {

namespace {

// The local date and time as a browser in the en-US locale writes them
// ("12/18/2026, 5:22:25 AM"): the report's generation time.
std::u16string localMoment() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    const int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d, %d:%02d:%02d %s", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, hour,
                  t.tm_min, t.tm_sec, t.tm_hour < 12 ? "AM" : "PM");
    return quillmere::widen(text);
}

}  // namespace

int runExport(const Args& args) {
    const ParsedOptions o = parseOptions("export", args, {{"--mask"}, {"-o", "--today"}});
    if (o.help) return printHelp("export");
    static const std::set<std::string> kinds = {"entries", "issues", "report"};
    if (o.operands.empty() || kinds.count(o.operands.front()) == 0)
        throw usageError(
            std::string(o.operands.empty() ? "export needs a kind" : "unknown export '" + o.operands.front() + "'") +
            ": entries, issues or report (see 'quillmere export --help')");
    const std::string kind = o.operands.front();
    ParsedOptions rest = o;
    rest.operands.erase(rest.operands.begin());
    const std::string path = singleInput(rest, "export");
    const std::string target = requiredOutput(o, "export");
    const quillmere::CalendarDate today = dayOf(o, "export");
    const quillmere::AnalysisResult r = analyseFile(path, today, true);

    if (kind == "entries") {
        quillmere::EntriesCsvCursor at;
        const quillmere::EntriesCsvOptions options{o.has("--mask")};
        writeParts(target, [&] { return quillmere::entriesCsvPart(r, options, at, quillmere::EXPORT_PART_BYTES); });
    } else if (kind == "issues") {
        size_t from = 0;
        writeParts(target, [&] { return quillmere::issuesCsvPart(r, from, quillmere::EXPORT_PART_BYTES); });
    } else {
        // The report shows no account number, so --mask changes nothing in it.
        const quillmere::ReportOptions options{
            quillmere::decodeUtf8Lenient(baseName(path), false), localMoment(), {}, {}};
        quillmere::ReportCursor at;
        writeParts(target, [&] { return quillmere::auditReportPart(r, options, at, quillmere::EXPORT_PART_BYTES); });
    }
    return kPass;
}

}  // namespace cli
