// parseCsv on any text, compared with a plain one-pass reader written here
// from the reading rules: comma separator, quotes anywhere in a cell, doubled
// quotes, CR LF / LF / CR row ends, cells trimmed, empty rows dropped, and a
// text with a retained row wider than MAX_CSV_COLUMNS refused; each row's line
// is 1 plus the line breaks (CR LF counted once) before the place it starts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "quillmere/csv_reader.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
using fuzz::require;

namespace {

bool isSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::u16string trimmed(const std::u16string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The lines of the text on which the units at `places` (ascending) stand.
std::vector<uint32_t> linesAt(std::u16string_view text, const std::vector<size_t>& places) {
    std::vector<uint32_t> out;
    uint32_t line = 1;
    size_t i = 0;
    for (const size_t at : places) {
        for (; i < at; ++i) {
            if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) ++line;
        }
        out.push_back(line);
    }
    return out;
}

CsvTable referenceCsv(std::u16string_view text) {
    if (!text.empty() && text[0] == 0xFEFF) text.remove_prefix(1);
    std::vector<std::vector<std::u16string>> kept;
    std::vector<size_t> starts;  // where each kept row starts in `text`
    size_t rowStart = 0;
    std::vector<std::u16string> row;
    std::u16string cell;
    bool quoted = false;
    const auto endCell = [&] {
        row.push_back(trimmed(cell));
        cell.clear();
    };
    const auto endRow = [&] {
        endCell();
        bool any = false;
        for (const auto& c : row) any = any || !c.empty();
        if (any) {
            kept.push_back(row);
            starts.push_back(rowStart);
        }
        row.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            endCell();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            endRow();
            rowStart = i + 1;
        } else {
            cell += c;
        }
    }
    endRow();
    CsvTable t;
    if (kept.empty()) return t;
    t.headers = kept.front();
    t.rows.assign(kept.begin() + 1, kept.end());
    t.rowLines = linesAt(text, starts);
    t.rowLines.erase(t.rowLines.begin());  // the header row's
    return t;
}

void check(std::u16string_view text) {
    const CsvTable got = parseCsv(text);
    const CsvTable want = referenceCsv(text);
    bool wide = want.headers.size() > MAX_CSV_COLUMNS;
    for (const auto& row : want.rows) wide = wide || row.size() > MAX_CSV_COLUMNS;
    require(got.refusal.empty() != wide, "parseCsv refuses exactly a text with a row too wide");
    if (wide) {
        require(got.headers.empty() && got.rows.empty(), "a refused text gives no rows");
        return;
    }
    require(got.headers == want.headers, "parseCsv headers match the reference reader");
    require(got.rows == want.rows, "parseCsv rows match the reference reader");
    require(got.rowLines == want.rowLines, "parseCsv names each row by the line it starts on");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 100'000) return 0;
    check(decodeUtf8Lenient(fuzz::bytesOf(data, size), false));
    check(fuzz::rawUtf16(data, size));
    return 0;
}
