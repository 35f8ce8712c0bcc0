// parseCsv on any text, compared with a plain one-pass reader written here
// from the reading rules: comma separator, quotes anywhere in a cell, doubled
// quotes, CR LF / LF / CR row ends, cells trimmed, empty rows dropped, and a
// text with a retained row wider than MAX_CSV_COLUMNS refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "quillmere/csv.hpp"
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

CsvTable referenceCsv(std::u16string_view text) {
    if (!text.empty() && text[0] == 0xFEFF) text.remove_prefix(1);
    std::vector<std::vector<std::u16string>> kept;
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
        if (any) kept.push_back(row);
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
        } else {
            cell += c;
        }
    }
    endRow();
    CsvTable t;
    if (kept.empty()) return t;
    t.headers = kept.front();
    t.rows.assign(kept.begin() + 1, kept.end());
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 100'000) return 0;
    check(decodeUtf8Lenient(fuzz::bytesOf(data, size), false));
    check(fuzz::rawUtf16(data, size));
    return 0;
}
