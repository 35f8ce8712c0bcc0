// The program `quillmere` run as a process: its exit status, the lines it
// prints and the files it writes, against the core's own results for the same
// bytes, on the samples and the third-party corpus.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../../core/tests/corpus_required.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/audit_report.hpp"
#include "quillmere/csv.hpp"
#include "quillmere/pain001.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/result_json.hpp"
#include "quillmere/text.hpp"
#include "quillmere/text_delta.hpp"

using namespace quillmere;
namespace fs = std::filesystem;

namespace {

const fs::path kSamples = fs::path(QUILLMERE_SOURCE_DIR) / "src" / "samples";
const fs::path kCorpus = fs::path(QUILLMERE_CORPUS_DIR) / "moov-ach";
constexpr const char* kDay = "2026-01-15";
constexpr CalendarDate kToday{2026, 1, 15};

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBytes(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A fresh folder for one test's files.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "quillmere-cli-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
    }
    ~Scratch() { fs::remove_all(dir_); }
    fs::path operator/(const std::string& name) const { return dir_ / name; }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// Runs the program with `args`, standard input from `input` (a path) when given.
Outcome run(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    Scratch s;
    std::string cmd = quoted(QUILLMERE_CLI);
    for (const std::string& a : args) cmd += " " + quoted(a);
    cmd += " <" + quoted(input) + " >" + quoted((s / "out").string()) + " 2>" + quoted((s / "err").string());
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readBytes(s / "out"), readBytes(s / "err")};
}

AnalysisResult analysed(const fs::path& p) {
    const std::string bytes = readBytes(p);
    return analyzeFileBytes(TextBytes(bytes.begin(), bytes.end()), kToday);
}

int statusOf(const AnalysisResult& r) {
    return r.summary.status == AnalysisStatus::Fail ? 2 : r.summary.status == AnalysisStatus::Warn ? 1 : 0;
}

std::string counted(int64_t n, const char* word, const char* plural) {
    return std::to_string(n) + " " + (n == 1 ? word : plural);
}

// What `check` prints for `r` under `name`, made here from the engine's result.
std::string expectedLines(const AnalysisResult& r, const std::string& name) {
    std::string out;
    for (const Issue& i : r.issues) {
        out += name + ":";
        if (i.line) {
            out += std::to_string(*i.line) + ":";
            if (i.start) {
                out += std::to_string(*i.start);
                if (i.end && *i.end != *i.start) out += "-" + std::to_string(*i.end);
                out += ":";
            }
        }
        out +=
            " " + encodeUtf8(severityName(i.severity)) + " " + encodeUtf8(i.code) + ": " + encodeUtf8(i.message) + "\n";
    }
    const AnalysisSummary& s = r.summary;
    out += name + ": " + encodeUtf8(statusName(s.status)) + ": " + counted(s.errors, "error", "errors") + ", " +
           counted(s.warnings, "warning", "warnings") + ", " + counted(s.infos, "info", "infos") + " (" +
           counted(s.batchCount, "batch", "batches") + ", " + counted(s.entryCount, "entry", "entries") + ")\n";
    return out;
}

// The JSON document `check --json` prints for `r`, made with the core's writers.
std::string expectedJson(const AnalysisResult& r, const std::string& name) {
    std::u16string doc = u"{\"file\":";
    json::appendString(doc, widen(name));
    doc += u",\"status\":";
    json::appendString(doc, statusName(r.summary.status));
    doc += u",\"summary\":";
    json::appendSummary(doc, r.summary);
    doc += u",\"issues\":" + json::issues(r) + u"}\n";
    return encodeUtf8(doc);
}

std::vector<fs::path> samples() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(kSamples))
        if (e.path().extension() == ".ach") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<fs::path> corpusFiles() {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(kCorpus))
        if (e.is_regular_file() && e.path().extension() == ".ach") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(CliCheck, SamplesPrintTheEngineFindingsAsLinesAndJsonWithTheirStatus) {
    const std::vector<fs::path> files = samples();
    ASSERT_GE(files.size(), 2u);
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        const AnalysisResult r = analysed(f);
        const Outcome lines = run({"check", "--today", kDay, f.string()});
        EXPECT_EQ(lines.status, statusOf(r));
        EXPECT_EQ(lines.out, expectedLines(r, f.string()));
        EXPECT_EQ(lines.err, "");
        const Outcome doc = run({"check", "--json", "--today=" + std::string(kDay), f.string()});
        EXPECT_EQ(doc.status, statusOf(r));
        EXPECT_EQ(doc.out, expectedJson(r, f.string()));
        const Outcome quiet = run({"check", "--quiet", "--today", kDay, f.string()});
        EXPECT_EQ(quiet.status, statusOf(r));
        EXPECT_EQ(quiet.out + quiet.err, "");
    }
    // The broken sample fails, the valid one does not: the statuses above were really compared.
    EXPECT_EQ(statusOf(analysed(kSamples / "broken-payroll.ach")), 2);
}

TEST(CliCheck, TheCorpusInOneRunGivesOneDocumentPerFileAndTheWorstStatus) {
    if (!fs::is_directory(kCorpus)) {
        if (fixture::corpusRequired()) FAIL() << "third-party corpus not found at " << kCorpus;
        GTEST_SKIP() << "third-party corpus not found at " << kCorpus;
    }
    const std::vector<fs::path> files = corpusFiles();
    ASSERT_FALSE(files.empty());
    std::vector<std::string> args = {"check", "--json", "--today", kDay};
    std::string expected, expectedText;
    int worst = 0;
    for (const fs::path& f : files) {
        args.push_back(f.string());
        const AnalysisResult r = analysed(f);
        expected += expectedJson(r, f.string());
        expectedText += expectedLines(r, f.string());
        worst = std::max(worst, statusOf(r));
    }
    const Outcome doc = run(args);
    EXPECT_EQ(doc.status, worst);
    EXPECT_EQ(doc.out, expected);
    args.erase(args.begin() + 1);
    const Outcome text = run(args);
    EXPECT_EQ(text.status, worst);
    EXPECT_EQ(text.out, expectedText);
}

TEST(CliCheck, AFileThatCannotBeReadIsNamedAndTheOthersAreStillChecked) {
    Scratch s;
    const std::string good = (kSamples / "valid-payroll.ach").string();
    const std::string bad = (kSamples / "broken-payroll.ach").string();
    const std::string missing = (s / "no-such.ach").string();
    const Outcome r = run({"check", "--today", kDay, good, missing, bad, s.dir().string()});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, expectedLines(analysed(good), good) + expectedLines(analysed(bad), bad));
    EXPECT_EQ(r.err, "quillmere: cannot read " + missing + ": No such file or directory\nquillmere: cannot read " +
                         s.dir().string() + ": it is a folder\n");
}

TEST(CliCheck, StandardInputIsReadForADash) {
    const fs::path f = kSamples / "broken-payroll.ach";
    const AnalysisResult r = analysed(f);
    const Outcome lines = run({"check", "--today", kDay, "-"}, f.string());
    EXPECT_EQ(lines.status, 2);
    EXPECT_EQ(lines.out, expectedLines(r, "(standard input)"));
    // A UTF-16 file with its byte-order mark reads as the window reads it: decoded, the mark reported.
    Scratch s;
    const std::string ascii = readBytes(f);
    std::string utf16 = "\xFF\xFE";
    for (char c : ascii) utf16 += std::string{c, '\0'};
    writeBytes(s / "wide.ach", utf16);
    const Outcome wide = run({"check", "--json", "--today", kDay, "-"}, (s / "wide.ach").string());
    EXPECT_EQ(wide.out, expectedJson(analysed(s / "wide.ach"), "(standard input)"));
    EXPECT_NE(wide.out.find("BOM"), std::string::npos);
}

TEST(CliUsage, AWrongCommandLineGivesOneLineAndStatusThree) {
    const std::string f = (kSamples / "valid-payroll.ach").string();
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{}, "a command is needed"},
        {{"chek", f}, "unknown command 'chek'"},
        {{"check", "--bogus", f}, "unknown option --bogus for 'check'"},
        {{"check"}, "check needs at least one file"},
        {{"check", "--today", "2026-02-30", f}, "--today takes a date written YYYY-MM-DD"},
        {{"check", "--today"}, "option --today needs a value"},
        {{"check", "--json", "--quiet", f}, "--json and --quiet cannot be used together"},
        {{"check", "-", "-"}, "standard input (-) can be read only once"},
        {{"fix", f}, "fix needs an output file: -o OUT"},
        {{"fix", f, f, "-o", "x.ach"}, "fix takes one file, not several"},
        {{"export", "payees", f, "-o", "x.csv"}, "unknown export 'payees'"},
        {{"export", "entries", f, "-o", "x.csv", "--json"}, "unknown option --json for 'export'"},
        {{"convert", f, "--to", "csv", "-o", "x"}, "--to takes ach or pain001"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        SCOPED_TRACE(r.err);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos);
    }
}

TEST(CliUsage, HelpIsWrittenForEachCommand) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"check", "--help"}, {"fix", "-h"}, {"export", "--help"}, {"convert", "--help"}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("Usage:"), std::string::npos);
        EXPECT_NE(r.out.find("Exit status"), std::string::npos);
    }
}

TEST(CliFix, WritesTheRepairWithItsMessagesAndChecksIt) {
    Scratch s;
    const fs::path f = kSamples / "broken-payroll.ach";
    const AnalysisResult r = analysed(f);
    const HeldFixResult fix = autoFixAch(*r.text, r.lines, r.lineEnding);
    ASSERT_TRUE(fix.changed);
    const AchText repaired = written(*r.text, fix.change);
    std::string said;
    for (const auto& m : fix.fixes) said += "Fixed: " + encodeUtf8(m) + "\n";
    for (const auto& m : fix.warnings) said += "Warning: " + encodeUtf8(m) + "\n";

    const fs::path out = s / "fixed.ach";
    const Outcome plain = run({"fix", f.string(), "-o", out.string()});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.err, said);
    EXPECT_EQ(readBytes(out), std::string(repaired.bytes()));

    const Outcome checked = run({"fix", "-", "-o", out.string(), "--check", "--today", kDay}, f.string());
    const AnalysisResult again = analyzeAchText(AchText(repaired), kToday);
    EXPECT_EQ(checked.status, statusOf(again));
    EXPECT_EQ(checked.out, expectedLines(again, out.string()));
    // Nothing but the target is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir()), fs::directory_iterator()), 1);
}

TEST(CliFix, AFailedWriteLeavesTheTargetAsItWasAndNoTemporaryFile) {
    Scratch s;
    const fs::path f = kSamples / "broken-payroll.ach";
    const Outcome noFolder = run({"fix", f.string(), "-o", (s / "missing" / "x.ach").string()});
    EXPECT_EQ(noFolder.status, 3);
    EXPECT_NE(noFolder.err.find("cannot write"), std::string::npos);

    // A folder that cannot be written: the target stays as it stood.
    const fs::path locked = s / "locked";
    fs::create_directory(locked);
    writeBytes(locked / "x.ach", "before");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const Outcome refused = run({"fix", f.string(), "-o", (locked / "x.ach").string()});
    fs::permissions(locked, fs::perms::owner_all);
    if (geteuid() != 0) EXPECT_EQ(refused.status, 3);
    if (geteuid() != 0) EXPECT_EQ(readBytes(locked / "x.ach"), "before");
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
}

TEST(CliExport, EntriesIssuesAndReportAreTheCoreExports) {
    Scratch s;
    const fs::path f = kSamples / "broken-payroll.ach";
    const AnalysisResult r = analysed(f);
    const struct {
        std::vector<std::string> args;
        std::string want;
    } cases[] = {
        {{"export", "entries", f.string(), "-o", (s / "e.csv").string(), "--today", kDay}, encodeUtf8(entriesToCsv(r))},
        {{"export", "entries", "--mask", f.string(), "-o", (s / "e.csv").string(), "--today", kDay},
         encodeUtf8(entriesToCsv(r, {true}))},
        {{"export", "issues", f.string(), "-o", (s / "e.csv").string(), "--today", kDay}, encodeUtf8(issuesToCsv(r))},
    };
    for (const auto& c : cases) {
        const Outcome run1 = run(c.args);
        EXPECT_EQ(run1.status, 0);
        EXPECT_EQ(readBytes(s / "e.csv"), c.want);
    }
    const Outcome report = run({"export", "report", f.string(), "-o", "-", "--today", kDay});
    EXPECT_EQ(report.status, 0);
    const TextBytes whole = auditReport(r, {u"broken-payroll.ach", u"NOW", {}, {}});
    const std::regex moment(" \xC2\xB7 generated [^<]*</div>");
    EXPECT_EQ(std::regex_replace(report.out, moment, " \xC2\xB7 generated NOW</div>"),
              std::string(whole.begin(), whole.end()));
}

TEST(CliConvert, AchToPain001AndBackAndACsvListWithTheScreensSettings) {
    Scratch s;
    const fs::path f = kSamples / "valid-payroll.ach";
    const Outcome toXml = run({"convert", f.string(), "--to", "pain001", "-o", (s / "p.xml").string()});
    EXPECT_EQ(toXml.status, 0);
    EXPECT_NE(readBytes(s / "p.xml").find("<CstmrCdtTrfInitn>"), std::string::npos);
    const Outcome back = run({"convert", (s / "p.xml").string(), "-o", (s / "back.ach").string()});
    EXPECT_EQ(back.status, 0) << back.err;
    const AnalysisResult original = analysed(f), returned = analysed(s / "back.ach");
    EXPECT_EQ(returned.summary.totalCreditCents, original.summary.totalCreditCents);
    EXPECT_EQ(returned.summary.errors, 0);

    // check converts pain.001 XML first, as the window's open does.
    const Outcome xml = run({"check", "--json", "--today", kDay, (s / "p.xml").string()});
    const ConversionResult converted = pain001ToAch(decodeUtf8Lenient(readBytes(s / "p.xml"), true));
    const AnalysisResult convertedAnalysis = analyzeAch(converted.text.str(), kToday);
    EXPECT_EQ(xml.status, statusOf(convertedAnalysis));
    EXPECT_EQ(xml.out, expectedJson(convertedAnalysis, (s / "p.xml").string()));
    writeBytes(s / "not.xml", "<Document><nothing/></Document>");
    const Outcome notConverted = run({"check", (s / "not.xml").string(), (s / "p.xml").string()});
    EXPECT_EQ(notConverted.status, 2);
    EXPECT_NE(notConverted.err.find("cannot convert " + (s / "not.xml").string()), std::string::npos);
    EXPECT_NE(notConverted.out.find((s / "p.xml").string() + ": "), std::string::npos);

    writeBytes(s / "list.csv", encodeUtf8(SAMPLE_CSV));
    writeBytes(s / "settings.json", R"({"preset":"wells_balanced","originId":"1234567890","companyName":"ACME",)"
                                    R"("effectiveDate":"2026-01-16","offsetAccount":"99887766",)"
                                    R"("mapping":{"nameCol":0,"routingCol":"ROUTING","idCol":null}})");
    const Outcome csv = run({"convert", (s / "list.csv").string(), "--config", (s / "settings.json").string(), "-o",
                             (s / "gen.ach").string()});
    EXPECT_EQ(csv.status, 0) << csv.err;
    const std::string gen = readBytes(s / "gen.ach");
    EXPECT_NE(gen.find("121000248"), std::string::npos);
    const AnalysisResult generated = analysed(s / "gen.ach");
    EXPECT_EQ(generated.summary.errors, 0);
    EXPECT_EQ(generated.summary.totalCreditCents, generated.summary.totalDebitCents);  // balanced by the preset

    writeBytes(s / "bad.json", R"({"companyName":"ACME","mapping":{"amountCol":"Dollars"}})");
    const Outcome refused = run(
        {"convert", (s / "list.csv").string(), "--config", (s / "bad.json").string(), "-o", (s / "none.ach").string()});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find("no column \"Dollars\""), std::string::npos);
    EXPECT_FALSE(fs::exists(s / "none.ach"));
}
