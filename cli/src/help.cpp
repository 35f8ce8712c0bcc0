/*
 * Holds the help texts as constants and prints the one asked for. Commands call printHelp with
 * their own name and return its result as their exit status. The texts are written by hand and
 * nothing ties them to the code they describe, so a change to an option, a setting or an exit
 * status has to be repeated here.
 */
#include "help.hpp"

#include <map>
#include <string_view>

#include "console.hpp"

namespace cli {

namespace {

constexpr std::string_view PROGRAM = R"(quillmere: check, repair and convert NACHA ACH files, without a window.

Usage:
  quillmere check FILE...                 analyse files and print every finding
  quillmere fix FILE -o OUT               write the one-step repair of a file
  quillmere export KIND FILE -o OUT       write the entries CSV, the issues CSV or the audit report
  quillmere convert FILE -o OUT           convert pain.001 XML, ACH or a CSV payment list
  quillmere COMMAND --help                how a command is used
  quillmere --help                        this text

A FILE of "-" is standard input; an OUT of "-" is standard output. Files are
read as the desktop window reads them (UTF-8, or UTF-16 after its byte-order
mark; at most 200 MB) and analysed by the same engine, with the same findings
and wording. Output files are written in full to a temporary file beside the
target and then renamed into place, so a failed command leaves no half-written
file. A file replaced keeps its permissions, a symbolic link keeps leading to
the new file, and a device or a pipe (/dev/null, /dev/stdout) is written in
place. In the lines printed, control characters of file names and of what a
file holds are written as \u001b.

Exit status: 0 when everything passed or was written, 1 when the worst finding
is a warning, 2 when a file has an error or a repair or conversion could not be
made, 3 for a wrong command line or a file that could not be read or written.

Examples:
  quillmere check payroll.ach
  quillmere fix payroll.ach -o payroll-fixed.ach --check
  quillmere convert payments.csv --config settings.json -o payments.ach
)";

// "The highest applies" relies on the ExitStatus numbers rising with gravity: one file with a
// warning (1) and one that cannot be read (3) give 3. Renumbering that enum would make this text
// and the general one wrong.
constexpr std::string_view CHECK = R"(quillmere check: analyse ACH files and print every finding.

Usage:
  quillmere check [--json | --quiet] [--today YYYY-MM-DD] FILE...

Each file is analysed as the desktop window opens and analyses it (ISO 20022
pain.001 XML is converted to ACH first, its messages on standard error). For
each finding one line is printed,

  FILE:LINE:COLUMNS: severity CODE: message

(COLUMNS is the first and last column concerned, as 4-12, or one column;
LINE and COLUMNS are left out where a finding has none), then one summary line
per file:

  FILE: fail: 2 errors, 1 warning, 0 infos (1 batch, 5 entries)

Options:
  --json               print one JSON document per file, each on its own line:
                       {"file", "status" ("pass", "warn" or "fail"), "summary",
                       "issues": [{"severity", "code", "message", "line",
                       "start", "end", "field"}]} (start and end are the columns;
                       line, start, end and field are left out where a finding
                       has none)
  --quiet              print nothing; only the exit status tells
  --today YYYY-MM-DD   the day effective dates are compared with (default:
                       today on this computer's clock)
  -h, --help           this text

A file that cannot be read is named on standard error and the others are still
checked. FILE "-" reads standard input.

Exit status: 0 when every file passes, 1 when the worst finding is a warning,
2 when any file has an error, 3 when a file cannot be read or the command line
is wrong (the highest applies).
)";

// The brackets in the usage line mirror runFix's checks: --json and --quiet are refused without
// --check, and --check with -o - is refused unless --quiet is given. The two sets of statuses come
// from its two returns: 0 as soon as OUT is written, or the status of the second analysis, so a
// repaired file that still has an error gives 2.
constexpr std::string_view FIX = R"(quillmere fix: write the one-step repair of an ACH file.

Usage:
  quillmere fix FILE -o OUT [--check [--json | --quiet]] [--today YYYY-MM-DD]

Makes the repair of the window's "Auto-fix formatting & totals" button: line
ends, record lengths, letter case, the control records and the block padding.
What it fixed, and what it left as it stood (the controls of an ADV file,
figures too wide for their fields), is said on standard error. A file with
nothing to repair is written as it was read.

Options:
  -o OUT               the file to write ("-": standard output)
  --check              then analyse the repaired file and print its findings
                       as 'quillmere check' does (with -o -, only with --quiet:
                       the file takes standard output)
  --json, --quiet      with --check: print as 'quillmere check --json' or
                       nothing
  --today YYYY-MM-DD   the day effective dates are compared with (default:
                       today on this computer's clock)
  -h, --help           this text

Exit status: 0 when OUT is written; with --check, the status of its check
(0, 1 or 2); 3 when FILE cannot be read, OUT cannot be written or the command
line is wrong.
)";

// The three kinds are the ones runExport accepts. Its statuses leave out 1 and 2 because an export
// reports on the file without judging it: an analysis full of errors still ends with 0 once OUT is
// written. --mask is marked for entries since only that export reads it; the others accept it
// without effect.
constexpr std::string_view EXPORT = R"(quillmere export: write an analysis of an ACH file as the window exports it.

Usage:
  quillmere export entries FILE -o OUT.csv [--mask]
  quillmere export issues FILE -o OUT.csv
  quillmere export report FILE -o OUT.html

  entries   one CSV row per entry of every batch, with its batch and amount
  issues    one CSV row per finding: severity, code, line, columns, field, message
  report    the HTML audit report: status, key figures, batches, findings and
            lines for signatures (it shows no account number)

pain.001 XML is converted to ACH first, as the window opens it.

Options:
  -o OUT               the file to write ("-": standard output)
  --mask               write account numbers masked but for their last four
                       characters (entries)
  --today YYYY-MM-DD   the day effective dates are compared with (default:
                       today on this computer's clock)
  -h, --help           this text

Exit status: 0 when OUT is written; 3 when FILE cannot be read, OUT cannot be
written or the command line is wrong.
)";

// The settings described here must agree with the tables in csv_settings.cpp, which refuses a name
// it doesn't know: a member listed here but absent there would fail for whoever follows this text.
// The preset names are typed out, while the error for an unknown preset builds its list from
// BANK_PRESETS, so a new preset has to be added here by hand. In the example "accountCol": 2 is
// the third column, as numbers count from 0. A closing parenthesis directly followed by a quote
// would end the raw string; the quote before the parenthesis after "<Document" is harmless.
constexpr std::string_view CONVERT =
    R"(quillmere convert: turn pain.001 XML or a CSV payment list into ACH, and ACH into pain.001.

Usage:
  quillmere convert FILE.xml -o OUT.ach
  quillmere convert FILE.ach --to pain001 -o OUT.xml [--mask]
  quillmere convert FILE.csv --config SETTINGS.json -o OUT.ach

Without --to the file decides: ISO 20022 pain.001 XML (a name ending in .xml,
or a text that begins with "<?xml" or "<Document") becomes an ACH file, any
other file is read as ACH and becomes pain.001 XML. The conversion's errors and
warnings are said on standard error.

pain.001 export writes only the entries that pay their receiver (live credits
above $0.00) and says how many it left out; a file without one (a CSV list
given without --config, a file of debits only) writes nothing.

A CSV payment list is converted with the settings of the window's CSV screen,
read from a JSON file:

  {
    "preset": "chase_balanced",
    "originId": "1234567890", "companyName": "ACME WIDGETS",
    "secCode": "PPD", "entryDesc": "PAYROLL", "effectiveDate": "2026-01-05",
    "mapping": {"nameCol": "Name", "routingCol": "Routing", "accountCol": 2,
                "amountCol": "Amount", "typeCol": null}
  }

Its members: "preset" (standard, chase_balanced, wells_balanced or bofa: the
destination bank, the balancing switch and the offset routing), "destRouting",
"destName", "originId", "originName", "companyName", "companyId", "secCode"
(PPD, CCD or WEB), "entryDesc", "effectiveDate" (YYYY-MM-DD; default
tomorrow), "balancedOffset" (true or false), "offsetRouting", "offsetAccount",
and "mapping": nameCol, routingCol, accountCol, amountCol, typeCol, idCol and
addendaCol, each a column's header or its number from 0 (null leaves an
optional one out). Members given replace the preset's; columns not mapped are
taken in that order.

Options:
  -o OUT               the file to write ("-": standard output)
  --to ach|pain001     what to make (ach from XML or CSV; pain001 from ACH)
  --config FILE.json   the CSV screen's settings, for a CSV payment list
  --mask               pain.001: account numbers masked but for their last four
  --today YYYY-MM-DD   the day an ACH file's effective dates are compared with
  -h, --help           this text

Exit status: 0 when OUT is written; 2 when the conversion found errors (a
pain.001 document is still written when some of its blocks converted; a CSV
list with errors, or an ACH file without an entry that pays, writes nothing); 3 when a file cannot be read, OUT cannot be
written, the settings are wrong or the command line is wrong.
)";

}  // namespace

// Returns an int so that a command can answer --help in one statement, as runFix does with `return
// printHelp("fix")`, before it checks its operands; help therefore works without a FILE or an OUT.
int printHelp(const std::string& command) {
    // Built once, on the first call. The views point at string literals, which last as long as the
    // program, so nothing is copied. The empty name stands for the program itself; a new command
    // needs a row here, or its --help shows the general text.
    static const std::map<std::string, std::string_view> texts = {
        {"", PROGRAM}, {"check", CHECK}, {"fix", FIX}, {"export", EXPORT}, {"convert", CONVERT}};
    // Uses find rather than operator[], which a const map lacks and which would otherwise add an
    // empty text for an unknown name.
    const auto it = texts.find(command);
    out().append(it == texts.end() ? PROGRAM : it->second);
    // Flushed here so that the text doesn't depend on the caller flushing later.
    out().flush();
    // The same value as kPass: asking for help counts as success, unlike a usage error, which ends
    // with 3.
    return 0;
}

}  // namespace cli
