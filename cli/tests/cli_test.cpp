// The program `quillmere` run as a process: its exit status, the lines it
// prints and the files it writes, against the core's own results for the same
// bytes, on the samples and the third-party corpus.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../../core/tests/corpus_required.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/audit_report.hpp"
#include "quillmere/csv_export.hpp"
#include "quillmere/csv_reader.hpp"
#include "quillmere/pain001_read.hpp"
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
// The same day as kDay. One goes to the program and the other to the engine, so they must change
// together or findings that depend on the date could differ.
constexpr CalendarDate kToday{2026, 1, 15};

// A file that cannot be opened gives an empty string, not an error, so tests that compare two
// files need a check that one of them holds something.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBytes(const fs::path& p, std::string_view bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // out before the next call runs the program.
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Makes `s` one word for the shell. A single quote cannot stand inside single quotes, so it closes
// them, adds an escaped quote and opens them again: a'b becomes 'a'\''b'.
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
        // mkdtemp fills in the six X's in place, so it needs the writable buffer of a local
        // string, not a constant.
        dir_ = mkdtemp(pattern.data());
    }
    // Removes what the test left, subfolders included; a test that takes write permission from a
    // folder must give it back before this runs.
    ~Scratch() { fs::remove_all(dir_); }
    fs::path operator/(const std::string& name) const { return dir_ / name; }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// Runs the program with `args`, standard input from `input` (a path) when given.
Outcome run(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    // The captured output lies in a folder of its own, not in the test's, so tests can count the
    // files in theirs. The folder lives until both captures have been read into the returned
    // Outcome.
    Scratch s;
    std::string cmd = quoted(QUILLMERE_CLI);
    for (const std::string& a : args) cmd += " " + quoted(a);
    // With /dev/null as the default input, a program that reads standard input meets its end at
    // once instead of waiting for a terminal.
    cmd += " <" + quoted(input) + " >" + quoted((s / "out").string()) + " 2>" + quoted((s / "err").string());
    const int raw = std::system(cmd.c_str());
    // system() gives a wait status, from which the exit status has to be taken; -1 marks a run
    // that did not exit normally and matches no status the tests expect.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readBytes(s / "out"), readBytes(s / "err")};
}

AnalysisResult analysed(const fs::path& p) {
    const std::string bytes = readBytes(p);
    return analyzeFileBytes(TextBytes(bytes.begin(), bytes.end()), kToday);
}

// The exit status `check` should give for one result. The values grow with severity, so the worst
// of several files is their maximum.
int statusOf(const AnalysisResult& r) {
    return r.summary.status == AnalysisStatus::Fail ? 2 : r.summary.status == AnalysisStatus::Warn ? 1 : 0;
}

// Only 1 takes the singular: "1 error", but "0 errors" and "2 errors".
std::string counted(int64_t n, const char* word, const char* plural) {
    return std::to_string(n) + " " + (n == 1 ? word : plural);
}

// `s` with its control characters written as \u001b, as the program's text lines show them.
std::string shown(const std::string& s) {
    std::string out;
    // The unsigned type matters: where char is signed, the bytes of a UTF-8 letter would be
    // negative, fall below 0x20 and be escaped as if they were control characters.
    for (const unsigned char c : s) {
        if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out += escaped;
    }
    return out;
}

// What `check` prints for `r` under `name`, made here from the engine's result.
std::string expectedLines(const AnalysisResult& r, const std::string& fileName) {
    const std::string name = shown(fileName);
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
        out += " " + encodeUtf8(severityName(i.severity)) + " " + encodeUtf8(i.code) + ": " +
               shown(encodeUtf8(i.message)) + "\n";
    }
    const AnalysisSummary& s = r.summary;
    // The summary comes after the issues and is there even when there are none, so a file gives
    // one line more than it has issues.
    out += name + ": " + encodeUtf8(statusName(s.status)) + ": " + counted(s.errors, "error", "errors") + ", " +
           counted(s.warnings, "warning", "warnings") + ", " + counted(s.infos, "info", "infos") + " (" +
           counted(s.batchCount, "batch", "batches") + ", " + counted(s.entryCount, "entry", "entries") + ")\n";
    return out;
}

// The JSON document `check --json` prints for `r`, made with the core's writers.
std::string expectedJson(const AnalysisResult& r, const std::string& name) {
    std::u16string doc = u"{\"file\":";
    // The name goes in as it is, not through shown(): JSON has its own escaping, and a second one
    // would change the name a reader gets back.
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
    // A directory iterator gives its entries in no fixed order; sorting makes runs repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<fs::path> corpusFiles() {
    std::vector<fs::path> out;
    // Goes into subfolders too, and takes regular files alone, so a folder whose name ends in .ach
    // is left out.
    for (const auto& e : fs::recursive_directory_iterator(kCorpus))
        if (e.is_regular_file() && e.path().extension() == ".ach") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Runs each sample through the three output forms of `check`. The status must be the same in all
// three, since scripts may rely on it with --quiet, where nothing is printed.
TEST(CliCheck, SamplesPrintTheEngineFindingsAsLinesAndJsonWithTheirStatus) {
    const std::vector<fs::path> files = samples();
    // Without this, an empty or moved samples folder would let the loop pass with nothing
    // compared.
    ASSERT_GE(files.size(), 2u);
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        const AnalysisResult r = analysed(f);
        const Outcome lines = run({"check", "--today", kDay, f.string()});
        EXPECT_EQ(lines.status, statusOf(r));
        EXPECT_EQ(lines.out, expectedLines(r, f.string()));
        EXPECT_EQ(lines.err, "");
        // The date is joined with "=" here and given as a separate argument in the other runs, so
        // both spellings are covered.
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
    // Without the corpus the test is skipped, unless corpusRequired() says it must be there; then
    // its absence is a failure. Both macros return from the test, so nothing below runs on a
    // missing folder.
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
        // The expected text grows in the order of the arguments, because the program must print
        // its results in that order.
        args.push_back(f.string());
        const AnalysisResult r = analysed(f);
        expected += expectedJson(r, f.string());
        expectedText += expectedLines(r, f.string());
        worst = std::max(worst, statusOf(r));
    }
    const Outcome doc = run(args);
    EXPECT_EQ(doc.status, worst);
    EXPECT_EQ(doc.out, expected);
    // Takes out "--json", the second argument, and leaves the rest, so the text run has the same
    // files and day as the JSON run.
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
    // The missing file stands between two readable ones and a folder comes last, so stopping at
    // the first error would lose the lines of the second readable file.
    const Outcome r = run({"check", "--today", kDay, good, missing, bad, s.dir().string()});
    // 3 outranks the 2 that the broken sample alone would give: a run that could not read
    // everything must not look like a finished check.
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, expectedLines(analysed(good), good) + expectedLines(analysed(bad), bad));
    // The errors go to standard error in the order of the arguments, apart from the findings on
    // standard output.
    EXPECT_EQ(r.err, "quillmere: cannot read " + missing + ": No such file or directory\nquillmere: cannot read " +
                         s.dir().string() + ": it is a folder\n");
}

TEST(CliCheck, StandardInputIsReadForADash) {
    const fs::path f = kSamples / "broken-payroll.ach";
    const AnalysisResult r = analysed(f);
    const Outcome lines = run({"check", "--today", kDay, "-"}, f.string());
    EXPECT_EQ(lines.status, 2);
    // The input has no path, so this fixed name takes the place of the "-" that was typed.
    EXPECT_EQ(lines.out, expectedLines(r, "(standard input)"));
    // A UTF-16 file with its byte-order mark reads as the window reads it: decoded, the mark reported.
    Scratch s;
    const std::string ascii = readBytes(f);
    // The byte-order mark of little-endian UTF-16.
    std::string utf16 = "\xFF\xFE";
    // A zero high byte after each character makes UTF-16 out of ASCII. The braces build a string
    // of these two characters; parentheses would mean a count and a fill character.
    for (char c : ascii) utf16 += std::string{c, '\0'};
    writeBytes(s / "wide.ach", utf16);
    const Outcome wide = run({"check", "--json", "--today", kDay, "-"}, (s / "wide.ach").string());
    EXPECT_EQ(wide.out, expectedJson(analysed(s / "wide.ach"), "(standard input)"));
    // Both sides of the comparison above come from the same engine, so this checks on its own that
    // the mark is reported.
    EXPECT_NE(wide.out.find("BOM"), std::string::npos);
}

// Covers errors found at each stage: by main, by the option parser and by the commands themselves.
TEST(CliUsage, AWrongCommandLineGivesOneLineAndStatusThree) {
    const std::string f = (kSamples / "valid-payroll.ach").string();
    // `says` is the part of the message that must appear. The dates 2100-02-29 and 1900-02-29 look
    // like leap days, but a century year is a leap year only when 400 divides it, so neither day
    // exists.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{}, "a command is needed"},
        {{"chek", f}, "unknown command 'chek'"},
        {{"help", "chek"}, "no help for 'chek'"},
        {{"check", "--bogus", f}, "unknown option --bogus for 'check'"},
        {{"check"}, "check needs at least one file"},
        {{"check", "--today", "2026-02-30", f}, "--today takes a date written YYYY-MM-DD"},
        {{"check", "--today", "2100-02-29", f}, "not '2100-02-29'"},
        {{"check", "--today", "1900-02-29", f}, "not '1900-02-29'"},
        {{"check", "--today", "2026-4-1", f}, "not '2026-4-1'"},
        {{"convert", f, "--to", "pain001", "-o", "x.xml", "extra.ach"}, "convert takes one file, not several"},
        {{"export", "entries", f, "-o"}, "option -o needs a value"},
        {{"check", "--today"}, "option --today needs a value"},
        {{"check", "--json", "--quiet", f}, "--json and --quiet cannot be used together"},
        {{"check", "-", "-"}, "standard input (-) can be read only once"},
        {{"fix", f}, "fix needs an output file: -o OUT"},
        {{"fix", f, f, "-o", "x.ach"}, "fix takes one file, not several"},
        {{"fix", f, "-o", "-", "--check"}, "--check prints on standard output, where -o - writes the file"},
        {{"export", "payees", f, "-o", "x.csv"}, "unknown export 'payees'"},
        {{"export", "entries", f, "-o", "x.csv", "--json"}, "unknown option --json for 'export'"},
        {{"convert", f, "--to", "csv", "-o", "x"}, "--to takes ach or pain001"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        // Set after the run, so that a failed check shows what the program said.
        SCOPED_TRACE(r.err);
        EXPECT_EQ(r.status, 3);
        // Standard output stays empty, so a pipeline is not handed an error message as data.
        EXPECT_EQ(r.out, "");
        // One newline means one line, whatever the message quotes from the arguments.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos);
    }
}

TEST(CliUsage, HelpIsWrittenForEachCommand) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"check", "--help"}, {"fix", "-h"}, {"export", "--help"}, {"convert", "--help"}}) {
        const Outcome r = run(args);
        // Help that was asked for is a success and goes to standard output, unlike the usage
        // errors above, which give 3.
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
    // If the sample needed no repair, the comparisons below would hold even for a program that
    // merely copies its input.
    ASSERT_TRUE(fix.changed);
    const AchText repaired = written(*r.text, fix.change);
    // The expected messages: the fixes first, then the warnings, as the program must print them.
    std::string said;
    for (const auto& m : fix.fixes) said += "Fixed: " + encodeUtf8(m) + "\n";
    for (const auto& m : fix.warnings) said += "Warning: " + encodeUtf8(m) + "\n";

    const fs::path out = s / "fixed.ach";
    const Outcome plain = run({"fix", f.string(), "-o", out.string()});
    EXPECT_EQ(plain.status, 0);
    // The messages go to standard error, which leaves standard output free for the file itself
    // when the target is "-".
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.err, said);
    EXPECT_EQ(readBytes(out), std::string(repaired.bytes()));

    // The second run reads standard input, replaces the file the first run wrote and, with
    // --check, prints the findings of the repaired text. Its status is then that of the analysis
    // and not simply 0.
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
    // Without write permission no file can be created, renamed or removed in the folder, though
    // its files can still be read.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const Outcome refused = run({"fix", f.string(), "-o", (locked / "x.ach").string()});
    // Given back before the checks, so that the folder can be read and removed however they turn
    // out.
    fs::permissions(locked, fs::perms::owner_all);
    // Root is not held back by permission bits and may succeed here, so the status and the old
    // content are checked for other users only. The count below holds for both, since a successful
    // write also leaves one file.
    if (geteuid() != 0) EXPECT_EQ(refused.status, 3);
    if (geteuid() != 0) EXPECT_EQ(readBytes(locked / "x.ach"), "before");
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
}

// The expected exports come from the core in this process, so the test shows that the command
// adds, drops and converts nothing on the way to the file.
TEST(CliExport, EntriesIssuesAndReportAreTheCoreExports) {
    Scratch s;
    const fs::path f = kSamples / "broken-payroll.ach";
    const AnalysisResult r = analysed(f);
    // The cases share one target, e.csv, which is read after each run and before the next one
    // replaces it. The masked case passes {true} to the core where the program gets --mask.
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
    // The file name is given without its folder, as the report must show it, and NOW takes the
    // place of the time, which the test cannot know.
    const TextBytes whole = auditReport(r, {u"broken-payroll.ach", u"NOW", {}, {}});
    // The bytes C2 B7 are a middle dot in UTF-8. The pattern takes what follows "generated" up to
    // the next tag, so the time is the one thing replaced and the rest of the report must match
    // byte for byte.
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
    // The way there and back is judged by the credit total and the absence of errors, not by
    // comparing the two files' bytes.
    const AnalysisResult original = analysed(f), returned = analysed(s / "back.ach");
    EXPECT_EQ(returned.summary.totalCreditCents, original.summary.totalCreditCents);
    EXPECT_EQ(returned.summary.errors, 0);

    // check converts pain.001 XML first, as the window's open does.
    const Outcome xml = run({"check", "--json", "--today", kDay, (s / "p.xml").string()});
    // The expected result takes the same two steps as the program: XML to ACH text, then the
    // analysis of that text. The name in the output stays that of the XML file.
    const ConversionResult converted = pain001ToAch(decodeUtf8Lenient(readBytes(s / "p.xml"), true));
    const AnalysisResult convertedAnalysis = analyzeAch(converted.text.str(), kToday);
    EXPECT_EQ(xml.status, statusOf(convertedAnalysis));
    EXPECT_EQ(xml.out, expectedJson(convertedAnalysis, (s / "p.xml").string()));
    writeBytes(s / "not.xml", "<Document><nothing/></Document>");
    // The file that cannot be converted comes first, so the line for p.xml shows that the run went
    // on. No day is given here, which is why the findings are not compared in full.
    const Outcome notConverted = run({"check", (s / "not.xml").string(), (s / "p.xml").string()});
    EXPECT_EQ(notConverted.status, 2);
    EXPECT_NE(notConverted.err.find("cannot convert " + (s / "not.xml").string()), std::string::npos);
    EXPECT_NE(notConverted.out.find((s / "p.xml").string() + ": "), std::string::npos);

    writeBytes(s / "list.csv", encodeUtf8(SAMPLE_CSV));
    // The mapping names a column in three ways: by number (0), by header ("ROUTING") and as absent
    // (null). Null is accepted for idCol, but refused for amountCol in the settings test below.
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

    // "Dollars" is not a header of the sample list. The settings are valid JSON, so the error can
    // be found only by holding them against the list.
    writeBytes(s / "bad.json", R"({"companyName":"ACME","mapping":{"amountCol":"Dollars"}})");
    const Outcome refused = run(
        {"convert", (s / "list.csv").string(), "--config", (s / "bad.json").string(), "-o", (s / "none.ach").string()});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find("no column \"Dollars\""), std::string::npos);
    // The refusal must come before the output is created, or a script could take an empty file for
    // a result.
    EXPECT_FALSE(fs::exists(s / "none.ach"));
}

TEST(CliCheck, WhatAFileHoldsAndItsNameCannotBreakALineOrReachTheTerminal) {
    Scratch s;
    std::string bytes = readBytes(kSamples / "valid-payroll.ach");
    // An escape sequence in an entry's routing number and its trace number, and a name with a line break.
    const size_t entry = bytes.find("\n6") + 1;
    // Three bytes replace three, here and below, so the record keeps its length and its other
    // fields stay in their columns.
    bytes.replace(entry + 3, 3, "\x0b\x1bX");
    bytes.replace(entry + 80, 3, "\x1b[2");
    // The name holds a line break and a colour sequence, both allowed in a file name on Linux.
    const std::string name = (s / "pay\nroll\x1b[31m.ach").string();
    writeBytes(name, bytes);
    const AnalysisResult r = analysed(name);
    const Outcome text = run({"check", "--today", kDay, name});
    EXPECT_EQ(text.status, 2);
    EXPECT_EQ(text.out, expectedLines(r, name));
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    // The message quotes the whole field: two control characters, the X and the six digits left
    // make nine characters, so the digits are what is missing, not the length.
    EXPECT_NE(text.out.find("\"\\u000b\\u001bX000021\" must be 9 digits"), std::string::npos);
    // One line for each issue and one for the summary; a raw line break from the name or the data
    // would raise the count.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), static_cast<long>(r.issues.size()) + 1);
    // The JSON document keeps the text as it is, escaped as JSON escapes it.
    const Outcome doc = run({"check", "--json", "--today", kDay, name});
    EXPECT_EQ(doc.out, expectedJson(r, name));
    // A name on standard error is made printable too.
    const Outcome missing = run({"check", (s / "no\x1b]0;x\x07.ach").string()});
    EXPECT_EQ(missing.err.find('\x1b'), std::string::npos);
    // The bytes 1B and 07 are written out as escapes, while the printable characters between them
    // stay as they are.
    EXPECT_NE(missing.err.find("no\\u001b]0;x\\u0007.ach"), std::string::npos);
}

TEST(CliFix, EachKindOfTargetIsWrittenAsItMustBe) {
    Scratch s;
    const fs::path f = kSamples / "broken-payroll.ach";
    // The repair as written to standard output is the reference for the targets below. The lambda
    // is called on the spot, so the result can be const.
    const std::string repaired = [&] {
        const Outcome r = run({"fix", f.string(), "-o", "-"});
        return r.out;
    }();
    // An empty reference would match the empty string that readBytes gives for a file that was not
    // written.
    ASSERT_FALSE(repaired.empty());
    struct stat st {};
    // Keeps the permission bits alone; 0 stands for a path that cannot be examined.
    const auto modeOf = [&](const fs::path& p) { return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u; };

    // An existing file keeps its permissions; a new one gets what the umask leaves of rw-rw-rw-.
    writeBytes(s / "kept.ach", "before");
    // Differs from what a new file gets under the common umask 022, which is 0644, so a file that
    // was replaced without its mode would show.
    fs::permissions(s / "kept.ach", fs::perms(0640));
    EXPECT_EQ(run({"fix", f.string(), "-o", (s / "kept.ach").string()}).status, 0);
    EXPECT_EQ(readBytes(s / "kept.ach"), repaired);
    EXPECT_EQ(modeOf(s / "kept.ach"), 0640u);
    // The umask can be read only by setting it, so it is set to 0 and put back at once, before the
    // program is started and inherits it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(run({"fix", f.string(), "-o", (s / "new.ach").string()}).status, 0);
    // With a umask of 022 this is 0644.
    EXPECT_EQ(modeOf(s / "new.ach"), 0666u & ~mask);

    // A name of 255 bytes, the most a file's name may have (its temporary file's is shorter).
    const std::string longest = std::string(251, 'n') + ".ach";
    EXPECT_EQ(run({"fix", f.string(), "-o", (s / longest).string()}).status, 0);
    EXPECT_EQ(readBytes(s / longest), repaired);

    // The input itself: read whole before it is replaced.
    writeBytes(s / "self.ach", readBytes(f));
    EXPECT_EQ(run({"fix", (s / "self.ach").string(), "-o", (s / "self.ach").string()}).status, 0);
    EXPECT_EQ(readBytes(s / "self.ach"), repaired);

    // A symbolic link stays a link, and the file it leads to takes the repair.
    writeBytes(s / "real.ach", "before");
    // The link's target is relative and is looked up from the link's own folder, not from the one
    // the program runs in.
    fs::create_symlink("real.ach", s / "link.ach");
    EXPECT_EQ(run({"fix", f.string(), "-o", (s / "link.ach").string()}).status, 0);
    EXPECT_TRUE(fs::is_symlink(s / "link.ach"));
    EXPECT_EQ(readBytes(s / "real.ach"), repaired);

    // A device or a named pipe is written in place, never replaced by a file.
    EXPECT_EQ(run({"fix", f.string(), "-o", "/dev/null"}).status, 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // In the program this leads to the file that run() redirects standard output to, so the repair
    // must arrive in the captured text.
    const Outcome toStdout = run({"fix", f.string(), "-o", "/dev/stdout"});
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_EQ(toStdout.out, repaired);
    const fs::path pipe = s / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for writing waits until someone reads it, so cat has to be started first. The
    // "&" puts it in the background; without it system() would wait for cat, and cat for a writer.
    const std::string reader = "cat " + quoted(pipe.string()) + " > " + quoted((s / "piped").string()) + " &";
    ASSERT_EQ(std::system(reader.c_str()), 0);
    EXPECT_EQ(run({"fix", f.string(), "-o", pipe.string()}).status, 0);
    EXPECT_TRUE(fs::is_fifo(pipe));

    // What cannot be a target is refused with one line, and nothing is left behind.
    fs::create_directory(s / "folder");
    fs::create_symlink("missing.ach", s / "dangling.ach");
    // `target` is also the path the message must show, exactly as given, which is why the folder
    // appears with and without its closing slash. /dev/full is a Linux device on which writes fail
    // as on a full disk.
    const struct {
        std::string target;
        std::string says;
    } refused[] = {
        {(s / "folder").string(), "it is a folder"},
        {(s / "folder").string() + "/", "it names a folder, not a file"},
        {(s / "dangling.ach").string(), "it is a symbolic link to a file that does not exist"},
        {(s / "none" / "x.ach").string(), "No such file or directory"},
        {"/dev/full", "No space left on device"},
    };
    for (const auto& c : refused) {
        const Outcome r = run({"fix", f.string(), "-o", c.target});
        EXPECT_EQ(r.status, 3) << c.target;
        // The whole of standard error is compared, so a second line, or a repair message printed
        // before the failure, would fail the test.
        EXPECT_EQ(r.err, "quillmere: cannot write " + c.target + ": " + c.says + "\n");
    }
    EXPECT_TRUE(fs::is_symlink(s / "dangling.ach"));
    EXPECT_TRUE(fs::is_empty(s / "folder"));
    // No target in this test has a name that starts with a dot, so such a name would be a leftover
    // of the program's own.
    for (const auto& e : fs::directory_iterator(s.dir()))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

TEST(CliConvert, WrongSettingsAreNamedInOneLineAndNothingIsWritten) {
    Scratch s;
    writeBytes(s / "list.csv", encodeUtf8(SAMPLE_CSV));
    // Valid settings without their braces, so that a case can add one wrong setting and close the
    // object; the error can then come from that setting alone.
    const std::string good = R"("preset":"standard","originId":"1234567890","companyName":"ACME")";
    // The dates fail for different reasons: a day that is not in the month, a month 13, a real day
    // after 2099 and a form without dashes.
    const struct {
        std::string json;
        std::string says;
    } cases[] = {
        {"{", "not valid JSON"},
        {"", "not valid JSON"},
        {"[]", "it must hold one JSON object"},
        {"{" + good + R"(,"companyName":5})", "\"companyName\" must be a text"},
        {"{" + good + R"(,"balancedOffset":"yes"})", "\"balancedOffset\" must be true or false"},
        {"{" + good + R"(,"colour":"red"})", "unknown setting \"colour\""},
        {"{" + good + R"(,"mapping":{"amountCol":null}})", "\"mapping\".\"amountCol\" is required"},
        {"{" + good + R"(,"mapping":{"nameCol":1.5}})", "must be a header or a column number"},
        {"{" + good + R"(,"effectiveDate":"2026-02-30"})", "\"effectiveDate\" must be a day from 2000 to 2099"},
        {"{" + good + R"(,"effectiveDate":"2026-13-01"})", "not \"2026-13-01\""},
        {"{" + good + R"(,"effectiveDate":"2100-03-01"})", "not \"2100-03-01\""},
        {"{" + good + R"(,"effectiveDate":"260105"})", "not \"260105\""},
    };
    for (const auto& c : cases) {
        writeBytes(s / "settings.json", c.json);
        const Outcome r = run({"convert", (s / "list.csv").string(), "--config", (s / "settings.json").string(), "-o",
                               (s / "out.ach").string()});
        EXPECT_EQ(r.status, 3) << c.json;
        // rfind with position 0 looks at the start only, so this asks whether the message begins
        // with the settings file's name.
        EXPECT_EQ(r.err.rfind("quillmere: settings " + (s / "settings.json").string() + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The cases share this path, so it also shows that no earlier case left a file behind.
        EXPECT_FALSE(fs::exists(s / "out.ach")) << c.json;
    }
    // The same settings with a day that exists convert.
    writeBytes(s / "settings.json", "{" + good + R"(,"effectiveDate":"2028-02-29"})");
    const Outcome ok = run({"convert", (s / "list.csv").string(), "--config", (s / "settings.json").string(), "-o",
                            (s / "out.ach").string()});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(readBytes(s / "out.ach").find("280229"), std::string::npos);
}

TEST(CliConvert, AFileWithoutAnEntryThatPaysBecomesNoPain001) {
    Scratch s;
    writeBytes(s / "list.csv", encodeUtf8(SAMPLE_CSV));
    // One input has content but no entry that pays, the other is empty; both must end in the same
    // message.
    const struct { fs::path input; } cases[] = {{s / "list.csv"}, {"/dev/null"}};
    for (const auto& c : cases) {
        // No --to is given: the name out.xml is the only sign in these arguments of the format
        // wanted.
        const Outcome r = run({"convert", c.input.string(), "-o", (s / "out.xml").string()});
        // 2, not 3: the command line is right and the input can be read, but what it holds cannot
        // become a payment file.
        EXPECT_EQ(r.status, 2) << c.input;
        EXPECT_EQ(r.err,
                  "Error: " + c.input.string() +
                      " holds no entry that pays its receiver (a live credit above $0.00).\nNothing was written.\n");
        EXPECT_FALSE(fs::exists(s / "out.xml"));
    }
}

TEST(CliExport, Pain001XmlIsConvertedFirstAsTheWindowOpensIt) {
    Scratch s;
    // An ASSERT, because everything below reads the p.xml this run makes.
    ASSERT_EQ(
        run({"convert", (kSamples / "valid-payroll.ach").string(), "--to", "pain001", "-o", (s / "p.xml").string()})
            .status,
        0);
    const ConversionResult converted = pain001ToAch(decodeUtf8Lenient(readBytes(s / "p.xml"), true));
    const AnalysisResult r = analyzeAch(converted.text.str(), kToday);
    // With no entries the export would hold no rows, and a match would say little about the
    // conversion.
    ASSERT_GT(r.summary.entryCount, 0);
    const struct {
        std::string kind;
        std::string want;
    } cases[] = {{"entries", encodeUtf8(entriesToCsv(r))}, {"issues", encodeUtf8(issuesToCsv(r))}};
    for (const auto& c : cases) {
        // The export goes to standard output, so the comparison covers all the program prints
        // there: a stray message would break it.
        const Outcome out = run({"export", c.kind, (s / "p.xml").string(), "-o", "-", "--today", kDay});
        EXPECT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(out.out, c.want) << c.kind;
    }
}
