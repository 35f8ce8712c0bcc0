// quillmere convert: pain.001 XML to ACH, ACH to pain.001 XML (--to pain001),
// and a CSV payment list to ACH with the CSV screen's settings (--config).
#include <algorithm>
#include <cctype>
#include <ctime>
#include <utility>

#include "analysed.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "csv_settings.hpp"
#include "exit_status.hpp"
#include "files.hpp"
#include "help.hpp"
#include "output_text.hpp"
#include "quillmere/csv_reader.hpp"
#include "quillmere/file_kind.hpp"
#include "quillmere/pain001_read.hpp"
#include "quillmere/pain001_write.hpp"
#include "quillmere/text.hpp"

namespace cli {

namespace {

// Text and errors can come together. The text is then still written, and the exit status alone is
// kFail; warnings do not change the status.
int pain001ToAchFile(const std::string& target, std::u16string_view xml) {
    const quillmere::ConversionResult c = quillmere::pain001ToAch(xml);
    noteMessages(c.errors, u"Error: ");
    noteMessages(c.warnings, u"Warning: ");
    if (c.text.empty()) {
        // The general message stands in only when the converter gave no error of its own.
        if (c.errors.empty()) note("Error: Could not convert ISO 20022 pain.001 XML.");
        note("Nothing was written.");
        return kFail;
    }
    writeText(target, c.text);
    return c.errors.empty() ? kPass : kFail;
}

int achToPain001File(quillmere::TextBytes&& bytes, const std::string& path, const std::string& target,
                     const ParsedOptions& o) {
    const quillmere::AnalysisResult r = analyseBytes(std::move(bytes), path, dayOf(o, "convert"));
    // Counted before the target is written, so a file with nothing to convert leaves no empty
    // document behind.
    const quillmere::Pain001Coverage coverage = quillmere::pain001Coverage(r);
    // A document without a credit transfer (a file that is not ACH, or pays no one) is no conversion.
    if (coverage.written == 0) {
        note("Error: " + shownName(path) + " holds no entry that pays its receiver (a live credit above $0.00).");
        note("Nothing was written.");
        return kFail;
    }
    const quillmere::Pain001Options options{quillmere::decodeUtf8Lenient(baseName(path), false), o.has("--mask")};
    // Taken once, so every part of the document is made with the same time.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Lives outside the lambda and is captured by reference, so that each part goes on where the
    // one before ended.
    quillmere::Pain001Cursor at;
    writeParts(target, [&] { return quillmere::achToPain001Part(r, options, now, at, quillmere::EXPORT_PART_BYTES); });
    // The note does not touch the exit status: entries left out of the document still end in
    // kPass.
    const std::u16string said = quillmere::pain001ExportNote(coverage, o.has("--mask"));
    if (!said.empty()) note(said);
    return kPass;
}

// The table is parsed before the settings are read, because the settings are read against its
// headers. Nothing is written until the table, the settings and the conversion have all passed.
int csvToAchFile(const std::string& path, const std::string& target, const std::string& settingsPath) {
    const quillmere::CsvTable table = quillmere::parseCsv(quillmere::fileText(readFileBytes(path)).takeStr());
    if (!table.refusal.empty()) {
        note(u"Error: " + table.refusal);
        return kFail;
    }
    const CsvSettings s = readCsvSettings(settingsPath, table.headers);
    const quillmere::GenerateResult g = quillmere::csvToAch(table.rows, s.map, s.config);
    // All errors are shown before stopping. Unlike the pain.001 conversion, a single error here
    // means no output.
    for (const std::u16string& e : g.errors) note(u"Error: " + e);
    if (!g.errors.empty()) {
        note("Nothing was written.");
        return kFail;
    }
    writeText(target, g.text);
    if (g.summaryLabel) note(*g.summaryLabel);
    return kPass;
}

}  // namespace

int runConvert(const Args& args) {
    const ParsedOptions o = parseOptions("convert", args, {{"--mask"}, {"-o", "--to", "--config", "--today"}});
    if (o.help) return printHelp("convert");
    const std::string path = singleInput(o, "convert");
    const std::string target = requiredOutput(o, "convert");
    // An explicit --to wins, --config alone means "ach", and an empty string leaves the choice to
    // the file's kind.
    const std::string to = o.value("--to").value_or(o.value("--config") ? "ach" : "");
    if (!to.empty() && to != "ach" && to != "pain001")
        throw usageError("--to takes ach or pain001, not '" + to + "' (see 'quillmere convert --help')");
    // Settled before the kind is looked at: with --config the input is read as CSV whatever it
    // holds, and --to pain001 is refused.
    if (const auto settings = o.value("--config")) {
        if (to != "ach") throw usageError("a CSV list converts only to ACH (see 'quillmere convert --help')");
        return csvToAchFile(path, target, *settings);
    }
    quillmere::TextBytes bytes = readFileBytes(path);
    // Without --to the file's kind decides: pain.001 XML becomes ACH, and ACH becomes pain.001.
    if (to != "pain001" &&
        quillmere::fileKind(path, std::string_view(bytes.data(), bytes.size())) == quillmere::FileKind::Pain001)
        return pain001ToAchFile(target, quillmere::fileText(std::move(bytes)).takeStr());
    // Reached with "ach" only when the file is not pain.001 XML, so there is nothing this command
    // could convert without settings.
    if (to == "ach")
        throw usageError(shownName(path) +
                         " is not pain.001 XML; a CSV list needs --config SETTINGS.json (see "
                         "'quillmere convert --help')");
    // Left for --to pain001, or for no --to and a file that is not pain.001 XML. This is the one
    // conversion that uses --today.
    return achToPain001File(std::move(bytes), path, target, o);
}

}  // namespace cli
