// The lenient CSV reader: RFC 4180 quoting, any line ends, trimmed cells,
// empty rows dropped; a text with a row wider than MAX_CSV_COLUMNS refused.
// One pass, one character of look-ahead.
#include "quillmere/csv_reader.hpp"

#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"

namespace quillmere {

const std::u16string_view SAMPLE_CSV =
    u"Name,Routing,Account,Amount,Type,ID,Addenda\n"
    u"MARIA GONZALEZ,021000021,000123456789,2450.75,credit,EMP0001,\n"
    u"JAMES OKAFOR,111000614,9876543210,1983.20,credit,EMP0002,\n"
    u"LINDA KOWALSKI,321070780,55500011,3125.00,savings credit,EMP0003,\n"
    u"ROBERT NGUYEN,121000358,33300077,0.00,prenote,EMP0004,\n"
    u"GLOBEX SUPPLY CO,026009593,7788990011,1250.00,credit,INV-20931,INV 20931 NET30";

namespace {

static_assert(MAX_CSV_COLUMNS == 1000, "the refusal's text names the limit");

// The row is named by its line in the file, as the generator names rows.
std::u16string tooWide(uint32_t line, size_t cells) {
    return u"CSV file has too many columns: row " + decimal(line) + u" has " + decimal(static_cast<int64_t>(cells)) +
           u" cells, and at most 1,000 are allowed.";
}

// Cells past the limit are counted, not kept: a refused row costs no memory.
struct Reader {
    std::vector<std::vector<std::u16string>> kept;
    std::vector<uint32_t> keptLines;  // the line each kept row starts on
    uint32_t line = 1;                // the line being read
    uint32_t rowLine = 1;             // the line the row being read starts on
    std::vector<std::u16string> row;
    std::u16string cell;
    size_t cells = 0;
    bool anyText = false;
    std::u16string refusal;

    void endCell() {
        const std::u16string_view trimmed = trimAll(cell);
        anyText = anyText || !trimmed.empty();
        if (++cells <= MAX_CSV_COLUMNS) row.emplace_back(trimmed);
        cell.clear();
    }
    // Ends the row; false when it is retained and too wide, which ends the reading.
    bool endRow() {
        endCell();
        if (anyText && cells > MAX_CSV_COLUMNS) {
            refusal = tooWide(rowLine, cells);
            return false;
        }
        if (anyText) {
            kept.push_back(std::move(row));
            keptLines.push_back(rowLine);
        }
        rowLine = line;
        row = {};
        cells = 0;
        anyText = false;
        return true;
    }
};

}  // namespace

CsvTable parseCsv(std::u16string_view text) {
    if (!text.empty() && text.front() == u'\uFEFF') text.remove_prefix(1);
    Reader r;
    bool quoted = false;
    bool reading = true;
    for (size_t i = 0; reading && i < text.size(); ++i) {
        const char16_t c = text[i];
        if (quoted) {
            if (c == u'\n' || (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) ++r.line;
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    r.cell.push_back(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                r.cell.push_back(c);
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            r.endCell();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            ++r.line;
            reading = r.endRow();
        } else {
            r.cell.push_back(c);
        }
    }
    if (reading) r.endRow();

    CsvTable table;
    if (!r.refusal.empty()) {
        table.refusal = std::move(r.refusal);
        return table;
    }
    if (r.kept.empty()) return table;
    table.headers = std::move(r.kept.front());
    table.rows.reserve(r.kept.size() - 1);
    for (size_t i = 1; i < r.kept.size(); ++i) table.rows.push_back(std::move(r.kept[i]));
    table.rowLines.assign(r.keptLines.begin() + 1, r.keptLines.end());
    return table;
}

}  // namespace quillmere
