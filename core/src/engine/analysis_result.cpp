// The result model of an analysis: reading its records on request, and the
// small look-ups over it.
#include "quillmere/analysis_result.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include "engine_util.hpp"

namespace quillmere {

// Walks the layout's fields in order and hands the first one with this key to the overload that
// takes a field. A record without a layout and an unknown key both give an empty view, so value()
// can't tell either from a blank field.
std::u16string_view ParsedRecord::raw(std::u16string_view key) const {
    if (layout) {
        for (const FieldDef& f : layout->fields) {
            if (f.key == key) return raw(f);
        }
    }
    return {};
}

std::u16string_view ParsedRecord::value(std::u16string_view key) const { return trimAll(raw(key)); }

bool ParsedRecord::has(std::u16string_view key) const { return layout && fieldDef(*layout, key) != nullptr; }

namespace {
// The rows of transactionCodes(), fetched once at start-up: tx() is read
// several times per entry, and this spares it the guard of the table's static.
const TransactionCode* const kTransactionCodes = transactionCodes().data();
}  // namespace

const TransactionCodeInfo* ParsedEntry::tx() const {
    return txIndex == kUnlisted ? nullptr : &kTransactionCodes[txIndex].info;
}

std::u16string AnalysisResult::lineText(size_t index) const {
    return text->substr(lines.start(index), lines.length(index));
}

// Lines count from 1 and the line table from 0, hence the subtraction; a line of 0 would wrap to a
// huge index.
ParsedRecord AnalysisResult::record(int32_t line, const RecordLayout& layout) const {
    ParsedRecord rec;
    readRecord(*text, lines, static_cast<size_t>(line - 1), &layout, rec);
    return rec;
}

std::optional<ParsedRecord> AnalysisResult::control(const ParsedBatch& batch) const {
    // Must come before the read, since record() needs a real line number.
    if (!batch.hasControl()) return std::nullopt;
    return record(batch.controlLine, BATCH_CONTROL);
}

int32_t AnalysisResult::addendaLine(const ParsedEntry& entry, uint32_t k) const {
    // The binary search relies on the walk adding spread entries in ascending line order; the 0
    // sorts before or level with any offset stored for that line.
    const auto spread =
        std::lower_bound(spreadEntries.begin(), spreadEntries.end(), std::pair<int32_t, uint32_t>(entry.line, 0));
    if (spread == spreadEntries.end() || spread->first != entry.line) return entry.line + 1 + static_cast<int32_t>(k);
    return spreadLines[spread->second + k];
}

ParsedRecord AnalysisResult::addenda(const ParsedEntry& entry, uint32_t k) const {
    // The type code that picks the layout is in the record itself, so it is read as generic first.
    ParsedRecord rec = record(addendaLine(entry, k), ADDENDA_GENERIC);
    rec.layout = &addendaLayout(rec.text());
    return rec;
}

std::u16string AnalysisResult::routing(const ParsedEntry& entry) const {
    const FieldDef& rdfi = field<ENTRY_DETAIL, u"rdfiId">();
    // Nine units run through the RDFI into the check digit beside it; nothing is trimmed.
    std::u16string out(9, u' ');
    readUnits(*text, lines, static_cast<size_t>(entry.line - 1), static_cast<size_t>(rdfi.start - 1), out.size(),
              out.data());
    return out;
}

std::optional<CalendarDate> AnalysisResult::effectiveDate(const ParsedBatch& batch) const {
    const FieldDef& f = field<BATCH_HEADER, u"effectiveEntryDate">();
    std::array<char16_t, 6> date{};
    readUnits(*text, lines, static_cast<size_t>(batch.line - 1), static_cast<size_t>(f.start - 1), date.size(),
              date.data());
    return parseYYMMDD(std::u16string_view(date.data(), date.size()));
}

const RecordLayout& addendaLayout(std::u16string_view record) {
    // Throws std::out_of_range on an empty record; a one-unit record gives an empty type and so
    // the generic layout.
    const std::u16string_view type = record.substr(1, 2);
    if (type == u"05") return ADDENDA_05;
    if (type == u"98" || type == u"99") return ADDENDA_RETURN;
    return ADDENDA_GENERIC;
}

std::u16string_view statusName(AnalysisStatus s) {
    switch (s) {
        case AnalysisStatus::Pass: return u"pass";
        case AnalysisStatus::Warn: return u"warn";
        case AnalysisStatus::Fail: break;
    }
    return u"fail";
}

std::vector<std::u16string> distinctEffectiveDates(const AnalysisResult& result) {
    std::vector<std::u16string> seen;
    std::unordered_set<std::u16string> known;
    const FieldDef& f = field<BATCH_HEADER, u"effectiveEntryDate">();
    std::array<char16_t, 6> buffer{};
    for (const ParsedBatch& b : result.batches) {
        // Copied into a string of its own, because the value read may lie in the buffer, which the
        // next batch overwrites.
        std::u16string date(
            readField(*result.text, result.lines, static_cast<size_t>(b.line - 1), f, buffer.data()).value);
        // The set takes a copy before the move, and the vector keeps the order of first
        // appearance.
        if (known.insert(date).second) seen.push_back(std::move(date));
    }
    return seen;
}

}  // namespace quillmere
