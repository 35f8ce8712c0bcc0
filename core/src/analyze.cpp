// analyzeAch: splitting, the per-record checks and normalisation, the walk over
// the records with its states, the file-wide checks, the sort and the summary.
#include "quillmere/analyze.hpp"

#include <algorithm>
#include <array>
#include <ctime>
#include <new>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "duplicates.hpp"
#include "engine_util.hpp"
#include "validate_controls.hpp"
#include "validate_entries.hpp"
#include "validate_headers.hpp"

namespace quillmere {

// ---- the result model ----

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

std::u16string_view statusName(AnalysisStatus s) {
    switch (s) {
        case AnalysisStatus::Pass: return u"pass";
        case AnalysisStatus::Warn: return u"warn";
        case AnalysisStatus::Fail: break;
    }
    return u"fail";
}

std::vector<std::u16string_view> distinctEffectiveDates(const AnalysisResult& result) {
    std::vector<std::u16string_view> seen;
    std::unordered_set<std::u16string_view> known;
    for (const ParsedBatch& b : result.batches) {
        const std::u16string_view date = b.header.value(u"effectiveEntryDate");
        if (known.insert(date).second) seen.push_back(date);
    }
    return seen;
}

CalendarDate localCalendarDate(int64_t unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

CalendarDate localToday() { return localCalendarDate(static_cast<int64_t>(std::time(nullptr))); }

namespace {

constexpr auto kRecordLength = static_cast<size_t>(RECORD_LENGTH);

// The first unit outside printable ASCII, or the end.
std::u16string_view::const_iterator firstUnprintable(std::u16string_view rec) {
    return std::find_if(rec.begin(), rec.end(), [](char16_t c) { return c < 32 || c > 126; });
}

// The records cut or blank-filled to 94 code units, read by index: a view into
// the text, or for a record shorter than 94 into `padded`, where records that
// read the same share one blank-filled copy (a file of many short lines holds
// few distinct ones). Per short record only its index and its copy's slot are kept.
class NormalisedRecords {
public:
    NormalisedRecords(const std::vector<std::u16string_view>& lines, std::vector<uint32_t> shortLines,
                      std::vector<uint32_t> slots, const std::u16string& padded)
        : lines_(lines), shortLines_(std::move(shortLines)), slots_(std::move(slots)), padded_(padded) {}

    size_t size() const { return lines_.size(); }

    std::u16string_view operator[](size_t i) const {
        const std::u16string_view line = lines_[i];
        if (line.size() >= kRecordLength) return line.substr(0, kRecordLength);
        const auto k = static_cast<size_t>(std::lower_bound(shortLines_.begin(), shortLines_.end(), i) -
                                           shortLines_.begin());
        return {padded_.data() + static_cast<size_t>(slots_[k]) * kRecordLength, kRecordLength};
    }

private:
    const std::vector<std::u16string_view>& lines_;
    std::vector<uint32_t> shortLines_;  // indices of the lines shorter than 94, ascending
    std::vector<uint32_t> slots_;       // by short line: which blank-filled copy in `padded_` it reads
    const std::u16string& padded_;
};

// The length check of one record as split, and its character check when the
// split found a unit outside printable ASCII in it (`unprintable`).
void checkRecord(std::u16string_view rec, int32_t line, bool unprintable, IssueSink& add) {
    if (rec.size() != kRecordLength) {
        const bool hint = !rec.empty() && rec.size() < kRecordLength;
        add.add(issue::LINE_LENGTH, {IssueArg::decimal(static_cast<int64_t>(rec.size())),
                                               hint ? issue::LINE_LENGTH_HINT : std::u16string_view{}}, line);
    }
    if (!unprintable) return;
    if (const auto bad = firstUnprintable(rec); bad != rec.end()) {
        add.add(issue::BAD_CHAR, {IssueArg::decimal(*bad), *bad == u'\t' ? issue::BAD_CHAR_TAB : std::u16string_view{},
                                            IssueArg::decimal(bad - rec.begin() + 1)}, line);
    }
}

// Length and character checks on the records as split, then the
// records shorter than 94 code units blank-filled into `result.padded`, once per distinct text.
// `unprintable` lists (ascending) the records that hold a unit outside printable ASCII.
NormalisedRecords checkAndNormalise(AnalysisResult& r, const std::vector<uint32_t>& unprintable, IssueSink& add) {
    std::vector<uint32_t> shortLines;
    auto nextUnprintable = unprintable.begin();
    for (size_t i = 0; i < r.lines.size(); ++i) {
        const bool marked = nextUnprintable != unprintable.end() && *nextUnprintable == i;
        if (marked) ++nextUnprintable;
        checkRecord(r.lines[i], static_cast<int32_t>(i + 1), marked, add);
        if (r.lines[i].size() < kRecordLength) shortLines.push_back(static_cast<uint32_t>(i));
    }
    // The short records in order of their text, so that equal ones are neighbours
    // and get one copy.
    std::vector<uint32_t> order(shortLines.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<uint32_t>(k);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return r.lines[shortLines[a]] < r.lines[shortLines[b]]; });
    std::vector<uint32_t> slots(shortLines.size());
    size_t distinct = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || r.lines[shortLines[order[k]]] != r.lines[shortLines[order[k - 1]]]) ++distinct;
        slots[order[k]] = static_cast<uint32_t>(distinct - 1);
    }
    auto padded = std::make_shared<std::u16string>();
    padded->reserve(distinct * kRecordLength);
    for (size_t k = 0; k < order.size(); ++k) {
        if (slots[order[k]] * kRecordLength < padded->size()) continue;  // its text already has a copy
        const std::u16string_view line = r.lines[shortLines[order[k]]];
        padded->append(line);
        padded->append(kRecordLength - line.size(), u' ');
    }
    std::vector<uint32_t>().swap(order);
    r.padded = std::move(padded);
    r.issues.holdTexts(r.text, r.padded);
    return NormalisedRecords(r.lines, std::move(shortLines), std::move(slots), *r.padded);
}

const RecordLayout& addendaLayout(std::u16string_view record) {
    const std::u16string_view type = record.substr(1, 2);
    if (type == u"05") return ADDENDA_05;
    if (type == u"98" || type == u"99") return ADDENDA_RETURN;
    return ADDENDA_GENERIC;
}

// The walk over the normalised records.
class Walk {
public:
    Walk(AnalysisResult& r, IssueSink& add, std::optional<CalendarDate> today,
         const NormalisedRecords& records)
        : r_(r), add_(add), today_(today), records_(records) {
    }

    void run() {
        countEntries();
        traceSeen_.reserve(entriesInFile_);
        // One batch per Batch Header at most: the vector never grows, so a file of
        // many headers never holds the old and the new array at once.
        r_.batches.reserve(entriesAfterHeader_.size());
        for (size_t i = 0; i < records_.size(); ++i) step(i);
        if (state_ == State::InBatch || state_ == State::AfterEntry) {
            const int32_t batchLine = r_.batches.back().line;
            add_.add(issue::MISSING_BATCH_CONTROL, {IssueArg::decimal(batchLine)}, batchLine);
        }
        if (!r_.fileHeader) add_.add(issue::NO_FILE_HEADER);
        if (r_.fileControl) {
            validateFileControl(r_, add_);
        } else {
            add_.add(issue::NO_FILE_CONTROL);
        }
    }

private:
    enum class State { Outside, InBatch, AfterEntry, AfterFileControl };

    void step(size_t i) {
        const std::u16string_view rec = records_[i];
        const auto line = static_cast<int32_t>(i + 1);
        if (state_ == State::AfterFileControl) {
            if (isPaddingRecord(rec)) {
                ++r_.paddingLines;
            } else {
                add_.add(issue::AFTER_FILE_CONTROL, line);
            }
            return;
        }
        if (i == 0 && rec.front() != u'1') {
            add_.add(issue::NO_FILE_HEADER_FIRST, line);
        }
        switch (rec.front()) {
            case u'1': fileHeader(rec, line); break;
            case u'5': batchHeader(i, line); break;
            case u'6': entry(i, line); break;
            case u'7': addenda(rec, line); break;
            case u'8': batchControl(rec, line); break;
            case u'9': typeNine(rec, line); break;
            default:
                add_.add(issue::UNKNOWN_RECORD, {rec.substr(0, 1)}, line);
        }
    }

    bool batchOpen() const { return state_ == State::InBatch || state_ == State::AfterEntry; }

    void fileHeader(std::u16string_view rec, int32_t line) {
        if (r_.fileHeader) {
            add_.add(issue::DUP_FILE_HEADER, line);
            return;
        }
        r_.fileHeader = ParsedRecord{line, &FILE_HEADER, rec};
        validateFileHeader(*r_.fileHeader, line, add_);
    }

    // The Entry Details of the file, and those that follow each Batch Header
    // up to a record that closes a batch: the room the trace numbers and each
    // batch's entries take, so that their vectors never grow.
    void countEntries() {
        bool counting = false;  // after a Batch Header, before a record that closes a batch
        for (size_t i = 0; i < records_.size(); ++i) {
            const char16_t kind = records_[i].front();
            if (kind == u'5') {
                entriesAfterHeader_.push_back(0);
                counting = true;
            } else if (kind == u'8' || kind == u'9') {
                counting = false;
            } else if (kind == u'6') {
                ++entriesInFile_;
                if (counting) ++entriesAfterHeader_.back();
            }
        }
    }

    void batchHeader(size_t i, int32_t line) {
        if (batchOpen()) {
            add_.add(issue::MISSING_BATCH_CONTROL_NEXT, {IssueArg::decimal(r_.batches.back().line)}, line);
        }
        ParsedBatch& batch = r_.batches.emplace_back();
        batch.line = line;
        batch.header = ParsedRecord{line, &BATCH_HEADER, records_[i]};
        batch.entries.reserve(entriesAfterHeader_[r_.batches.size() - 1]);
        batchContext_ = batchContext(batch.header);
        state_ = State::InBatch;
        validateBatchHeader(batch, line, add_, r_, today_);
    }

    void entry(size_t i, int32_t line) {
        if (!batchOpen()) {
            add_.add(issue::ENTRY_OUTSIDE_BATCH, line);
            return;
        }
        ParsedBatch& batch = r_.batches.back();
        const RecordLayout& layout = batchContext_.ctx ? ENTRY_DETAIL_CTX : ENTRY_DETAIL;
        ParsedEntry& e = batch.entries.emplace_back();
        e.record = ParsedRecord{line, &layout, records_[i]};
        state_ = State::AfterEntry;
        validateEntry(e, batch, batchContext_, line, add_, traceSeen_);
        static const FieldDef& indicator = def(ENTRY_DETAIL, u"addendaIndicator");
        if (e.record.value(indicator) == u"1" && i + 1 < records_.size() && records_[i + 1].front() != u'7') {
            add_.add(issue::ADDENDA_MISSING, line, &indicator);
        }
    }

    void addenda(std::u16string_view rec, int32_t line) {
        if (state_ != State::AfterEntry) {
            add_.add(issue::ADDENDA_ORPHAN, line);
            return;
        }
        ParsedBatch& batch = r_.batches.back();
        ParsedEntry& e = batch.entries.back();
        const RecordLayout& layout = addendaLayout(rec);
        const ParsedAddenda& a = e.addenda.emplace_back(ParsedAddenda{line, &layout, rec});
        validateAddenda(a, e, batchContext_, line, add_, layout);
    }

    void batchControl(std::u16string_view rec, int32_t line) {
        if (!batchOpen()) {
            add_.add(issue::CONTROL_OUTSIDE_BATCH, line);
            return;
        }
        ParsedBatch& batch = r_.batches.back();
        batch.control = ParsedRecord{line, &BATCH_CONTROL, rec};
        validateBatchControl(batch, line, add_);
        state_ = State::Outside;
    }

    void typeNine(std::u16string_view rec, int32_t line) {
        if (isPaddingRecord(rec)) {
            ++r_.paddingLines;
            add_.add(issue::PADDING_BEFORE_CONTROL, line);
            return;
        }
        if (batchOpen()) {
            add_.add(issue::MISSING_BATCH_CONTROL, {IssueArg::decimal(r_.batches.back().line)}, line);
        }
        r_.fileControl = ParsedRecord{line, &FILE_CONTROL, rec};
        state_ = State::AfterFileControl;
    }

    AnalysisResult& r_;
    IssueSink& add_;
    std::optional<CalendarDate> today_;
    const NormalisedRecords& records_;
    TraceMap traceSeen_;
    BatchContext batchContext_;  // of the batch last opened
    size_t entriesInFile_ = 0;
    std::vector<uint32_t> entriesAfterHeader_;  // by Batch Header, in file order
    State state_ = State::Outside;
};

// Batch numbers should ascend.
void checkBatchOrder(const AnalysisResult& r, IssueSink& add) {
    const FieldDef& number = def(BATCH_HEADER, u"batchNumber");
    int64_t previous = -1;
    for (const ParsedBatch& b : r.batches) {
        const std::u16string_view text = b.header.value(number);
        const std::optional<int64_t> n = toInt(text);
        if (!n) continue;
        if (*n <= previous) {
            add.add(issue::BATCH_ORDER, {text}, b.line, &number);
        }
        previous = *n;
    }
}

// The sort and the summary.
void finalize(AnalysisResult& r) {
    r.issues.closeCounts();
    r.issues.sort();
    AnalysisSummary& s = r.summary;
    s.errors = r.issues.found(Severity::Error);
    s.warnings = r.issues.found(Severity::Warning);
    s.infos = r.issues.found(Severity::Info);
    for (const ParsedBatch& b : r.batches) {
        for (const ParsedEntry& e : b.entries) {
            ++s.entryCount;
            s.addendaCount += static_cast<int64_t>(e.addenda.size());
            if (!e.tx || !e.amountCents) continue;
            if (e.tx->kind == TransactionKind::Prenote) ++s.prenotes;
            if (e.tx->direction == TransactionDirection::Credit) {
                s.totalCreditCents += *e.amountCents;
                ++s.creditCount;
            } else {
                s.totalDebitCents += *e.amountCents;
                ++s.debitCount;
            }
        }
    }
    s.netCents = s.totalCreditCents - s.totalDebitCents;
    s.batchCount = static_cast<int64_t>(r.batches.size());
    s.status = s.errors > 0 ? AnalysisStatus::Fail : s.warnings > 0 ? AnalysisStatus::Warn : AnalysisStatus::Pass;
}

AnalysisResult analyze(std::shared_ptr<const std::u16string> text, std::optional<CalendarDate> today) {
    AnalysisResult r;
    r.text = std::move(text);
    std::vector<uint32_t> unprintable;
    SplitResult split = splitRecords(*r.text, unprintable);
    r.lineEnding = split.lineEnding;
    r.lines = std::move(split.lines);
    r.lineCount = static_cast<int32_t>(r.lines.size());
    r.issues.holdTexts(r.text, nullptr);
    IssueSink add{&r.issues};
    for (const Issue& i : split.issues) {
        if (i.code == issue::BOM.code) add.add(issue::BOM, i.line);
        if (i.code == issue::NO_LINE_BREAKS.code) add.add(issue::NO_LINE_BREAKS, i.line);
    }
    if (r.lines.empty()) {
        add.add(issue::EMPTY);
    } else {
        const NormalisedRecords records = checkAndNormalise(r, unprintable, add);
        Walk(r, add, today, records).run();
        checkBatchOrder(r, add);
        checkDuplicates(r, add);
    }
    finalize(r);
    return r;
}

}  // namespace

AnalysisResult analyzeAch(std::u16string_view text, std::optional<CalendarDate> today) {
    return analyze(std::make_shared<const std::u16string>(text), today);
}

AnalysisResult analyzeAchOwned(std::u16string&& text, std::optional<CalendarDate> today) {
    return analyze(std::make_shared<const std::u16string>(std::move(text)), today);
}

AnalysisAttempt tryAnalyzeAchOwned(std::u16string&& text, std::optional<CalendarDate> today) {
    try {
        return {analyzeAchOwned(std::move(text), today), {}};
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return {std::nullopt, issue::OUT_OF_MEMORY};
}

std::u16string_view analysisOutOfMemoryMessage() { return issue::OUT_OF_MEMORY; }

}  // namespace quillmere
