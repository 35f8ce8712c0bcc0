// csvToAch and buildPrenoteBatch on fuzzed CSV text and settings. Properties:
// a result either has messages and no text, or text and no messages; every
// file written is whole (94-unit records, CR LF, whole blocks, one batch) and
// the engine finds no error in it. The one exception is an effective date of
// six digits that is no calendar date: the generator leaves that to the engine.
// The preview reports what the generator reports, without the text.
//
// Input: one control byte (switch, SEC code, column map, prenote), then UTF-8
// text cut at U+0001 into the eleven settings texts and the CSV text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/csv_reader.hpp"
#include "quillmere/generate.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
using fuzz::require;

namespace {

std::vector<std::u16string> pieces(std::u16string_view text, size_t count) {
    std::vector<std::u16string> out;
    size_t at = 0;
    while (out.size() + 1 < count) {
        const size_t cut = text.find(u'\u0001', at);
        if (cut == std::u16string_view::npos) break;
        out.emplace_back(text.substr(at, cut - at));
        at = cut + 1;
    }
    out.emplace_back(text.substr(at));
    out.resize(count);
    return out;
}

bool isCalendarDate(const GeneratorConfig& c) {
    std::u16string digits;
    for (char16_t ch : c.effectiveDate)
        if (ch >= u'0' && ch <= u'9') digits.push_back(ch);
    if (digits.size() == 8) digits.erase(0, 2);
    return parseYYMMDD(digits).has_value();
}

void checkFile(const GenerateResult& r, const GeneratorConfig& c) {
    require(r.errors.empty() == !r.text.empty(), "text exactly when there are no messages");
    require(r.errors.empty() == r.summaryLabel.has_value(), "summary label exactly on success");
    if (r.text.empty()) return;
    size_t records = 0;
    for (size_t at = 0; at < r.text.size(); at += RECORD_LENGTH + 2, ++records) {
        require(at + RECORD_LENGTH + 2 <= r.text.size(), "whole records");
        require(r.text.compare(at + RECORD_LENGTH, 2, u"\r\n") == 0, "CR LF after every 94 units");
    }
    require(records % BLOCKING_FACTOR == 0, "whole blocks");
    const AnalysisResult a = analyzeAch(r.text);
    require(a.batches.size() == 1, "one batch");
    require(a.summary.entryCount == r.entryCount, "entry count as reported");
    require(a.summary.totalCreditCents == r.totalCreditCents && a.summary.totalDebitCents == r.totalDebitCents,
            "totals as reported");
    require(r.creditCount + r.debitCount + r.prenoteCount == r.entryCount, "every entry counted by its code");
    for (const Issue& i : a.issues) {
        if (i.severity != Severity::Error) continue;
        require(i.code == u"EFFECTIVE_DATE" && !isCalendarDate(c), "the engine finds no error in a generated file");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 20'000) return 0;
    const uint8_t control = data[0];
    const std::u16string text = decodeUtf8Lenient(fuzz::bytesOf(data + 1, size - 1), false);
    std::vector<std::u16string> p = pieces(text, 12);

    GeneratorConfig c;
    std::u16string* members[] = {&c.destRouting,   &c.destName,      &c.originId,     &c.originName,
                                 &c.companyName,   &c.companyId,     &c.secCode,      &c.entryDesc,
                                 &c.effectiveDate, &c.offsetRouting, &c.offsetAccount};
    for (size_t i = 0; i < 11; ++i) *members[i] = p[i];
    // SEC codes are not looked up by the generator: only those the standard entry layout serves are drawn.
    static const std::u16string_view secs[] = {u"", u"PPD", u"ccd", u"WEB"};
    c.secCode = secs[control & 3];
    c.balancedOffset = (control & 4) != 0;
    ColumnMap map;
    if (control & 8) map = ColumnMap{6, 5, 4, 3, -1, 2, -1};
    if (control & 16) map.typeCol = 9;

    const CsvTable table = parseCsv(p[11]);
    const GenerateResult full = csvToAch(table.rows, map, c, LocalMoment{{2025, 3, 14}, 20, 5});
    checkFile(full, c);
    const GenerateResult preview = previewCsvToAch(table.rows, map, c);
    require(preview.text.empty() && preview.errors == full.errors && preview.summaryLabel == full.summaryLabel &&
                preview.entryCount == full.entryCount && preview.totalCreditCents == full.totalCreditCents &&
                preview.totalDebitCents == full.totalDebitCents && preview.creditCount == full.creditCount &&
                preview.debitCount == full.debitCount && preview.prenoteCount == full.prenoteCount,
            "the preview reports what the generator reports");
    if (control & 32) checkFile(buildPrenoteBatch(table.rows, c, LocalMoment{{2025, 3, 14}, 20, 5}), c);
    return 0;
}
