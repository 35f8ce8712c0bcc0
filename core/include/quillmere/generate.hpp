// Building ACH files from payment rows: the generator (one batch per file),
// the destination bank presets and $0.00 prenote files.
//
// Rows are lists of text cells; a ColumnMap says which cell holds which value.
// Settings come as form text and are cleaned here. Every check runs and every
// failure is reported as a message; a file is written only when none failed.
//
//     GenerateResult r = csvToAch(table.rows, ColumnMap{}, config);
//     if (r.errors.empty()) save(r.text);   // r.summaryLabel is set
//
// The file creation date and time are the local wall clock. The moment comes in
// as an argument (LocalMoment) so that callers in the page and tests can fix
// it; without one the machine's clock is read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/csv_reader.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/message_list.hpp"
#include "quillmere/money.hpp"  // parseCents reads the amount cells

namespace quillmere {

// The settings of one file. Every member is form text, trimmed or not; the
// generator does its own cleaning (digits only for routing numbers, ASCII
// folding and upper case for names, defaults for empty values).
struct GeneratorConfig {
    std::u16string destRouting;    // destination bank routing number; its first eight digits are the ODFI id
    std::u16string destName;       // destination bank name
    std::u16string originId;       // originator or tax id (required)
    std::u16string originName;     // File Header origin name; empty takes companyName
    std::u16string companyName;    // batch company name (required)
    std::u16string companyId;      // batch company id; empty takes the originator id
    std::u16string secCode;        // empty gives "PPD"
    std::u16string entryDesc;      // empty gives "PAYROLL"
    std::u16string effectiveDate;  // YYMMDD or YYYY-MM-DD
    bool balancedOffset = false;   // add an offset entry when credits and debits differ
    std::u16string offsetRouting;  // empty takes destRouting
    std::u16string offsetAccount;  // required when an offset entry is added
};

// Which cell of a row holds each value (0-based). A column beyond a row's last
// cell, or -1, reads as empty text; -1 is meant for the three optional columns.
struct ColumnMap {
    int nameCol = 0;
    int routingCol = 1;
    int accountCol = 2;
    int amountCol = 3;
    int typeCol = 4;     // -1: every row takes code 22
    int idCol = 5;       // -1: no identification
    int addendaCol = 6;  // -1: no addenda records
};

struct BankPreset {
    std::u16string_view key;
    std::u16string_view label;
    std::u16string_view destRouting;
    std::u16string_view destName;
    bool balancedOffset;
};

// The destination bank presets in the order the lists show them; the first is
// the one selected when a list is built.
inline constexpr std::array<BankPreset, 4> BANK_PRESETS{{
    {u"standard", u"Standard Unbalanced (Most Banks / Gusto / Mercury)", u"021000021", u"JPMORGAN CHASE", false},
    {u"chase_balanced", u"JPMorgan Chase (Balanced Offset)", u"021000021", u"JPMORGAN CHASE", true},
    {u"wells_balanced", u"Wells Fargo (Balanced Offset)", u"121000248", u"WELLS FARGO BANK", true},
    {u"bofa", u"Bank of America (Unbalanced)", u"026009593", u"BANK OF AMERICA", false},
}};

// The preset with this key, or null.
const BankPreset* bankPreset(std::u16string_view key);

struct GenerateResult {
    std::u16string text;                 // the file, CR LF after every record; empty when any check failed
    std::vector<std::u16string> errors;  // in the order found; empty on success
    int64_t entryCount = 0;              // one per row, plus the balancing offset entry (also on failure)
    int64_t totalCreditCents = 0;        // offset entry included; on failure what was summed
    int64_t totalDebitCents = 0;
    // The entries whose amounts the totals hold, by transaction code: prenote
    // codes as prenotes, other debit codes as debits, the rest as credits (the
    // offset entry included; on failure, what was counted when the checks ended).
    int64_t creditCount = 0;
    int64_t debitCount = 0;
    int64_t prenoteCount = 0;
    std::optional<std::u16string> summaryLabel;  // success only: "5 entries · CR $8,808.95 · DR $0.00"
};

// A local wall-clock moment: the calendar date and the time of day.
struct LocalMoment {
    CalendarDate date;
    int hour = 0;    // 0-23
    int minute = 0;  // 0-59
};

// The moment the machine's local time zone shows at `unixSeconds`, and now.
LocalMoment localMomentAt(int64_t unixSeconds);
LocalMoment localNow();
// Its time of day as a File Creation Time is written: HHMM.
std::u16string hhmm(const LocalMoment& moment);

using CsvRows = std::vector<std::vector<std::u16string>>;

// The file for `rows`, read through `map`, with `config`; stamped with `now`
// (the machine's clock when not given). Never fails otherwise: refusals are
// messages in the result.
GenerateResult csvToAch(const CsvRows& rows, const ColumnMap& map, const GeneratorConfig& config,
                        std::optional<LocalMoment> now = std::nullopt);
// The same for the rows of a CSV table, each named in the messages by the
// line of the file it starts on (CsvTable::rowLines, when the table has them).
GenerateResult csvToAch(const CsvTable& table, const ColumnMap& map, const GeneratorConfig& config,
                        std::optional<LocalMoment> now = std::nullopt);

// What csvToAch reports for the same arguments, without writing the file:
// the same messages, counts, totals and label, with `text` left empty. One
// pass over the rows, for a preview that runs on every change of a setting
// and calls csvToAch only when the file is used.
GenerateResult previewCsvToAch(const CsvRows& rows, const ColumnMap& map, const GeneratorConfig& config);
GenerateResult previewCsvToAch(const CsvTable& table, const ColumnMap& map, const GeneratorConfig& config);

// The sentences of a generator that ran out of memory (the WebAssembly heap
// is bounded): while reading and checking the rows, and while writing the file.
inline constexpr std::u16string_view NO_MEMORY_TO_CHECK = u"Not enough memory to check this table.";
inline constexpr std::u16string_view NO_MEMORY_TO_WRITE = u"Not enough memory to write this file.";

// A result that failed with `message` alone: nothing counted, no label.
GenerateResult generationFailed(std::u16string_view message);

// The file of rows that previewCsvToAch checked (`preview`, without
// messages), as csvToAch writes it; when memory runs out on the way, the
// preview with NO_MEMORY_TO_WRITE as its message and no label.
GenerateResult writePreviewed(GenerateResult preview, const CsvTable& table, const ColumnMap& map,
                              const GeneratorConfig& config, LocalMoment now);

// Rows handed over one at a time, for a caller that does not hold them all:
// `count` rows; `row(i)` gives row `i` (valid until the next call). The rows
// are read once to check them and, when the file is written, once more.
// `line(i)`, when given, is the line of the file row `i` starts on, which the
// messages name it by; without it a row is named by its position plus 2 (as
// a table's first data row follows its header row). `rowName(i)`, when given,
// is how messages about row `i` name it instead (in place of "CSV row" and its
// number), for rows that come from no CSV file.
struct RowSource {
    size_t count = 0;
    std::function<const std::vector<std::u16string>&(size_t)> row;
    std::function<std::u16string(size_t)> rowName;
    std::function<int64_t(size_t)> line = nullptr;
};

// The rows of a CSV table, read where they are, each named by the line it
// starts on when the table has them (CsvTable::rowLines).
RowSource rowSourceOf(const CsvTable& table);

// csvToAch (or, without `now`, previewCsvToAch) over rows read one at a
// time, every message going to `errors`, which keeps as many texts as its
// limit allows and counts the rest by kind; the result's `errors` stays empty.
GenerateResult csvToAch(const RowSource& rows, const ColumnMap& map, const GeneratorConfig& config,
                        std::optional<LocalMoment> now, MessageList& errors);

// A $0.00 prenote file for seven-cell rows (name, routing, account, amount,
// type, id, addenda): each row's type picks its prenote code, amounts and
// notes are ignored, the description is "PRENOTE" and no offset entry is added.
GenerateResult buildPrenoteBatch(const CsvRows& rows, const GeneratorConfig& config,
                                 std::optional<LocalMoment> now = std::nullopt);

// A payment type (a word such as "savings debit" or a transaction code) to a
// transaction code listed in TRANSACTION_CODES; empty text gives
// `defaultCode`. Nothing when the type is not recognised.
std::optional<std::u16string_view> resolveTxCode(std::u16string_view type, std::u16string_view defaultCode = u"22");

}  // namespace quillmere
