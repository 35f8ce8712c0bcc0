// analyzeAch: splitting, the per-record checks, the walk over the records with
// its states, the file-wide checks, the sort and the summary.
#include "quillmere/analyze.hpp"

#include <algorithm>
#include <array>
#include <ctime>
#include <utility>

#include "duplicates.hpp"
#include "engine_util.hpp"
#include "validate_controls.hpp"
#include "validate_entries.hpp"
#include "validate_headers.hpp"
#include "../model/within_memory.hpp"

namespace quillmere {

CalendarDate localCalendarDate(int64_t unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

CalendarDate localToday() { return localCalendarDate(static_cast<int64_t>(std::time(nullptr))); }

namespace {

constexpr auto kRecordLength = static_cast<size_t>(RECORD_LENGTH);

TextWindow windowOf(const ParsedRecord& rec) { return {rec.units.data(), rec.written, rec.origin}; }

// Whether record `index` is padding: its first 94 units are all "9".
bool isPaddingAt(const AnalysisResult& r, size_t index) {
    if (r.lines.length(index) < kRecordLength) return false;
    std::array<char16_t, RECORD_LENGTH> units{};
    readUnits(*r.text, r.lines, index, 0, kRecordLength, units.data());
    return isPaddingRecord(std::u16string_view(units.data(), units.size()));
}

// The character check of record `i`, which holds a unit outside printable
// ASCII: the first such unit is reported.
void checkCharacters(const AnalysisResult& r, size_t i, IssueSink& add) {
    const size_t start = r.lines.start(i);
    const size_t length = r.lines.length(i);
    for (size_t k = 0; k < length; ++k) {
        const char16_t c = (*r.text)[start + k];
        if (c >= 32 && c <= 126) continue;
        add.add(issue::BAD_CHAR,
                {IssueArg::decimal(c), c == u'\t' ? issue::BAD_CHAR_TAB : std::u16string_view{},
                 IssueArg::decimal(static_cast<int64_t>(k + 1))},
                static_cast<int32_t>(i + 1));
        return;
    }
}

// The length check of every record as split, and the character check of those
// the split marked as holding a unit outside printable ASCII (`unprintable`),
// record by record in line order; records of 94 units are passed over in one scan.
void checkRecords(const AnalysisResult& r, const std::vector<uint32_t>& unprintable, IssueSink& add) {
    auto nextUnprintable = unprintable.begin();
    size_t nextLength = r.lines.nextOtherLength(0, kRecordLength);
    while (true) {
        const size_t i =
            nextUnprintable == unprintable.end() ? nextLength : std::min<size_t>(nextLength, *nextUnprintable);
        if (i >= r.lines.size()) return;
        const auto line = static_cast<int32_t>(i + 1);
        const size_t length = r.lines.length(i);
        if (i == nextLength) {
            const bool hint = length > 0 && length < kRecordLength;
            add.add(issue::LINE_LENGTH,
                    {IssueArg::decimal(static_cast<int64_t>(length)),
                     hint ? issue::LINE_LENGTH_HINT : std::u16string_view{}},
                    line);
            nextLength = r.lines.nextOtherLength(i + 1, kRecordLength);
        }
        if (nextUnprintable == unprintable.end() || *nextUnprintable != i) continue;
        ++nextUnprintable;
        checkCharacters(r, i, add);
    }
}

// Room for what the walk will make. countWalk counts it first by the same
// states, so that every vector is sized once and never grows (a file of many
// short records never holds an old and a new array at once); 0 leaves a
// vector to grow as it fills.
struct WalkCounts {
    size_t batches = 0;   // Batch Headers before the File Control
    size_t entries = 0;   // Entry Details inside a batch
    size_t traces = 0;    // of those, the ones long enough to hold a trace number
    size_t controls = 0;  // Batch Controls that close a batch
};

WalkCounts countWalk(const AnalysisResult& r) {
    WalkCounts n;
    bool open = false;
    for (size_t i = 0; i < r.lines.size(); ++i) {
        switch (firstUnit(*r.text, r.lines, i)) {
            case u'5':
                ++n.batches;
                open = true;
                break;
            case u'6':
                if (!open) break;
                ++n.entries;
                if (r.lines.length(i) >= kRecordLength) ++n.traces;
                break;
            case u'8':
                if (open) ++n.controls;
                open = false;
                break;
            case u'9':
                if (!isPaddingAt(r, i)) return n;  // the File Control: nothing after it is walked
                break;
            default: break;
        }
    }
    return n;
}

// The room the walk's vectors get before it. A text whose records average 64
// units or more (any ordinary file) has room for one entry per record, which
// no file of it can outgrow, without a pass over the text to count them; its
// batches, fewer than a byte in 64 of it, grow as they come. Any other text
// is counted first (countWalk).
WalkCounts plannedCounts(const AnalysisResult& r) {
    constexpr size_t kLongRecords = 64;
    if (r.lines.size() * kLongRecords <= r.text->size()) {
        return {.batches = 0, .entries = r.lines.size(), .traces = r.lines.size(), .controls = 0};
    }
    return countWalk(r);
}

// Counts the entry `e`, checked, in the summary's entries, prenotes and
// totals, and in its batch's totals `t` (its addenda are counted as they come).
void countEntry(AnalysisSummary& s, BatchTotals& t, const ParsedEntry& e) {
    ++s.entryCount;
    ++t.entryCount;
    ++t.entryAddendaCount;
    const TransactionCodeInfo* tx = e.tx();
    if (!tx || e.amount == ParsedEntry::kNoAmount) return;
    if (tx->kind == TransactionKind::Prenote) ++s.prenotes;
    if (tx->direction == TransactionDirection::Credit) {
        s.totalCreditCents += e.amount;
        t.totalCredit += e.amount;
        ++s.creditCount;
    } else {
        s.totalDebitCents += e.amount;
        t.totalDebit += e.amount;
        ++s.debitCount;
    }
}

// The walk over the records. Each record is read once, into the ParsedRecord
// that its kind keeps: the current Batch Header (its batch's context points into
// it), the current Entry Detail (its addenda read it), or a scratch one. An
// Entry Detail held as bytes that raises nothing is checked on its bytes and
// read into its ParsedRecord only if an addenda follows.
class Walk {
public:
    Walk(AnalysisResult& r, IssueSink& add, std::optional<CalendarDate> today)
        : r_(r), add_(add), today_(today), keys_(r) {}

    // Each entry's duplicate-payment key, gathered while its record was read (the walk is then spent).
    std::vector<uint32_t> takeKeys() { return keys_.take(); }

    void run() {
        const WalkCounts counts = plannedCounts(r_);
        r_.batches.reserve(counts.batches);
        r_.entries.reserve(counts.entries);
        keys_.reserve(counts.entries, r_.text->size());
        r_.batchTotals.reserve(counts.controls);
        run_.traceSeen.reserve(counts.traces);
        run_.entries = &r_.entries;
        for (size_t i = 0; i < r_.lines.size(); ++i) step(i);
        add_.setWindow({});
        if (batchOpen()) {
            const int32_t batchLine = r_.batches.back().line;
            add_.add(issue::MISSING_BATCH_CONTROL, {IssueArg::decimal(batchLine)}, batchLine);
        }
        if (!r_.fileHeader) add_.add(issue::NO_FILE_HEADER);
        if (r_.fileControl) {
            add_.setWindow(windowOf(*r_.fileControl));
            validateFileControl(r_, add_);
        } else {
            add_.add(issue::NO_FILE_CONTROL);
        }
    }

private:
    enum class State { Outside, InBatch, AfterEntry, AfterFileControl };

    void step(size_t i) {
        const char16_t kind = firstUnit(*r_.text, r_.lines, i);
        const auto line = static_cast<int32_t>(i + 1);
        if (state_ == State::AfterFileControl) {
            if (kind == u'9' && isPaddingAt(r_, i)) {
                ++r_.paddingLines;
            } else {
                add_.add(issue::AFTER_FILE_CONTROL, line);
            }
            return;
        }
        if (i == 0 && kind != u'1') {
            add_.add(issue::NO_FILE_HEADER_FIRST, line);
        }
        switch (kind) {
            case u'1': fileHeader(i, line); break;
            case u'5': batchHeader(i, line); break;
            case u'6': entry(i, line); break;
            case u'7': addenda(i, line); break;
            case u'8': batchControl(i, line); break;
            case u'9': typeNine(i, line); break;
            default: hold(scratch_, i, nullptr); add_.add(issue::UNKNOWN_RECORD, {scratch_.text().substr(0, 1)}, line);
        }
    }

    // Reads record `i` into `rec` and makes it the window of the findings.
    void hold(ParsedRecord& rec, size_t i, const RecordLayout* layout) {
        readRecord(*r_.text, r_.lines, i, layout, rec);
        add_.setWindow(windowOf(rec));
    }

    bool batchOpen() const { return state_ == State::InBatch || state_ == State::AfterEntry; }

    void fileHeader(size_t i, int32_t line) {
        if (r_.fileHeader) {
            add_.add(issue::DUP_FILE_HEADER, line);
            return;
        }
        hold(r_.fileHeader.emplace(), i, &FILE_HEADER);
        validateFileHeader(*r_.fileHeader, line, add_);
    }

    void batchHeader(size_t i, int32_t line) {
        if (batchOpen()) {
            add_.add(issue::MISSING_BATCH_CONTROL_NEXT, {IssueArg::decimal(r_.batches.back().line)}, line);
        }
        ParsedBatch& batch = r_.batches.emplace_back();
        batch.line = line;
        batch.firstEntry = static_cast<uint32_t>(r_.entries.size());
        hold(header_, i, &BATCH_HEADER);
        context_ = batchContext(header_);
        run_.startBatch();
        totals_ = {};
        state_ = State::InBatch;
        validateBatchHeader(header_, line, add_, r_, today_);
    }

    void entry(size_t i, int32_t line) {
        if (!batchOpen()) {
            add_.add(issue::ENTRY_OUTSIDE_BATCH, line);
            return;
        }
        ++r_.batches.back().entryCount;
        // The row is made whole and then stored, so that its fresh memory is
        // written without being read first (no read of a page not yet touched).
        ParsedEntry row;
        row.line = line;
        row.ctx = context_.ctx;
        row.iat = context_.iat;
        ParsedEntry& e = r_.entries.emplace_back(row);
        state_ = State::AfterEntry;
        const FieldDef& indicator = field<ENTRY_DETAIL, u"addendaIndicator">();
        const bool announcesAddenda = checkEntry(i, e);
        countEntry(r_.summary, totals_, e);
        if (announcesAddenda && i + 1 < r_.lines.size() && firstUnit(*r_.text, r_.lines, i + 1) != u'7') {
            add_.add(issue::ADDENDA_MISSING, line, &indicator);
        }
    }

    // Checks the entry `e` on record `i` and keeps the hash of its
    // duplicate-payment key; gives whether its Addenda Record Indicator is "1".
    // An entry held as bytes that raises nothing is taken from its bytes alone.
    bool checkEntry(size_t i, ParsedEntry& e) {
        entryIndex_ = i;
        if (const char* held = heldBytes(i); held && acceptCleanEntry(held, e, context_, run_)) {
            entryRead_ = false;  // read only if an addenda needs it
            add_.setWindow({});
            keys_.addClean(held, e);
            return held[78] == '1';
        }
        hold(entry_, i, &e.layout());
        entryRead_ = true;
        validateEntry(entry_, e, context_, run_, add_);
        keys_.addChecked(e);
        return entry_.value(field<ENTRY_DETAIL, u"addendaIndicator">()) == u"1";
    }

    // The bytes of record `i` when the text is held as bytes and the record has
    // all 94 columns; else null.
    const char* heldBytes(size_t i) const {
        if (!r_.text->isAscii() || r_.lines.length(i) < kRecordLength) return nullptr;
        return r_.text->bytes().data() + r_.lines.start(i);
    }

    // The last entry's record, read when an addenda first needs it.
    const ParsedRecord& lastEntry() {
        if (!entryRead_) {
            readRecord(*r_.text, r_.lines, entryIndex_, &r_.entries.back().layout(), entry_);
            entryRead_ = true;
        }
        return entry_;
    }

    void addenda(size_t i, int32_t line) {
        if (state_ != State::AfterEntry) {
            add_.add(issue::ADDENDA_ORPHAN, line);
            return;
        }
        ParsedEntry& e = r_.entries.back();
        ++e.addendaCount;
        ++r_.summary.addendaCount;
        ++totals_.entryAddendaCount;
        if (line != e.line + static_cast<int32_t>(e.addendaCount) || spreadEntry(e)) noteSpread(e, line);
        const char* held = heldBytes(i);
        const char* entryHeld = heldBytes(entryIndex_);
        if (held && entryHeld && acceptCleanAddenda(held, entryHeld, e.addendaCount, context_)) {
            add_.setWindow({});  // raises nothing; neither record is read
            return;
        }
        const ParsedRecord& entryRecord = lastEntry();
        hold(scratch_, i, nullptr);
        scratch_.layout = &addendaLayout(scratch_.text());
        validateAddenda(scratch_, entryRecord, e.addendaCount, context_, add_);
    }

    bool spreadEntry(const ParsedEntry& e) const {
        return !r_.spreadEntries.empty() && r_.spreadEntries.back().first == e.line;
    }

    // Keeps the line of an addenda that does not follow its entry directly
    // (nor do those after it); the first time, with the lines of those before it.
    void noteSpread(const ParsedEntry& e, int32_t line) {
        if (!spreadEntry(e)) {
            r_.spreadEntries.emplace_back(e.line, static_cast<uint32_t>(r_.spreadLines.size()));
            for (uint32_t k = 1; k < e.addendaCount; ++k) r_.spreadLines.push_back(e.line + static_cast<int32_t>(k));
        }
        r_.spreadLines.push_back(line);
    }

    void batchControl(size_t i, int32_t line) {
        if (!batchOpen()) {
            add_.add(issue::CONTROL_OUTSIDE_BATCH, line);
            return;
        }
        ParsedBatch& batch = r_.batches.back();
        batch.controlLine = line;
        hold(scratch_, i, &BATCH_CONTROL);
        batch.totalsIndex = static_cast<int32_t>(r_.batchTotals.size());
        totals_.entryHash = run_.entryHash;
        r_.batchTotals.push_back(validateBatchControl(r_, batch, header_, scratch_, totals_, add_));
        state_ = State::Outside;
    }

    void typeNine(size_t i, int32_t line) {
        hold(scratch_, i, &FILE_CONTROL);
        if (isPaddingRecord(scratch_.text())) {
            ++r_.paddingLines;
            add_.add(issue::PADDING_BEFORE_CONTROL, line);
            return;
        }
        if (batchOpen()) {
            add_.add(issue::MISSING_BATCH_CONTROL, {IssueArg::decimal(r_.batches.back().line)}, line);
        }
        r_.fileControl = scratch_;
        state_ = State::AfterFileControl;
    }

    AnalysisResult& r_;
    IssueSink& add_;
    std::optional<CalendarDate> today_;
    ParsedRecord header_;     // the Batch Header of the batch last opened
    ParsedRecord entry_;      // the Entry Detail last read (see lastEntry)
    size_t entryIndex_ = 0;   // the record of the last entry
    bool entryRead_ = false;  // whether entry_ holds it
    ParsedRecord scratch_;    // any other record, while it is checked
    BatchContext context_;    // of the batch last opened (views into `header_`)
    EntryRun run_;
    BatchTotals totals_;  // of the batch last opened, so far
    DuplicateKeys keys_;
    State state_ = State::Outside;
};

// Batch numbers should ascend.
void checkBatchOrder(const AnalysisResult& r, IssueSink& add) {
    const FieldDef& number = field<BATCH_HEADER, u"batchNumber">();
    std::array<char16_t, 7> buffer{};
    int64_t previous = -1;
    for (const ParsedBatch& b : r.batches) {
        const FieldRead read = readField(*r.text, r.lines, static_cast<size_t>(b.line - 1), number, buffer.data());
        const std::optional<int64_t> n = toInt(read.value);
        if (!n) continue;
        if (*n <= previous) {
            add.setWindow(read.window);
            add.add(issue::BATCH_ORDER, {read.value}, b.line, &number);
        }
        previous = *n;
    }
}

// The sort and the rest of the summary (the walk counted the entries and addenda).
void finalize(AnalysisResult& r) {
    r.issues.closeCounts();
    r.issues.sort();
    AnalysisSummary& s = r.summary;
    s.errors = r.issues.found(Severity::Error);
    s.warnings = r.issues.found(Severity::Warning);
    s.infos = r.issues.found(Severity::Info);
    s.netCents = s.totalCreditCents - s.totalDebitCents;
    s.batchCount = static_cast<int64_t>(r.batches.size());
    s.status = s.errors > 0 ? AnalysisStatus::Fail : s.warnings > 0 ? AnalysisStatus::Warn : AnalysisStatus::Pass;
}

// The analysis of `text`, whose records `split` found (splitLines of it).
AnalysisResult analyzeSplit(std::shared_ptr<const AchText> text, SplitLines&& split,
                            std::optional<CalendarDate> today) {
    AnalysisResult r;
    r.text = std::move(text);
    r.lineEnding = split.lineEnding;
    r.lines = std::move(split.lines);
    r.lineCount = static_cast<int32_t>(r.lines.size());
    r.issues.holdText(r.text);
    IssueSink add{&r.issues};
    if (split.bom) add.add(issue::BOM, 1);
    if (split.noLineBreaks) add.add(issue::NO_LINE_BREAKS);
    if (r.lines.empty()) {
        add.add(issue::EMPTY);
    } else {
        checkRecords(r, split.unprintable, add);
        std::vector<uint32_t>().swap(split.unprintable);
        Walk walk(r, add, today);
        walk.run();
        checkBatchOrder(r, add);
        add.setWindow({});
        checkDuplicates(r, walk.takeKeys(), add);
    }
    finalize(r);
    return r;
}

AnalysisResult analyze(std::shared_ptr<const AchText> text, std::optional<CalendarDate> today) {
    SplitLines split = splitLines(*text);
    return analyzeSplit(std::move(text), std::move(split), today);
}

// Whether the records the split marked as holding a byte outside printable
// ASCII hold none from 0x80 on. Every other record is printable ASCII, and
// line breaks are ASCII, so then every byte of the text is.
bool markedRecordsAscii(const AchText& text, const SplitLines& split) {
    const std::string_view bytes = text.bytes();
    for (const uint32_t index : split.unprintable) {
        const std::string_view record = bytes.substr(split.lines.start(index), split.lines.length(index));
        if (!AchText::allAscii(record)) return false;
    }
    return true;
}

// analyzeFileBytes: the bytes are held as they are and split; when the split
// found a record holding a byte from 0x80 on, they take fromFileBytes's road
// instead (a byte-order mark, UTF-8 or UTF-16 text) and are split again.
AnalysisResult analyzeBytes(TextBytes&& bytes, std::optional<CalendarDate> today) {
    auto text = std::make_shared<AchText>(AchText::fromAscii(std::move(bytes)));  // checked just below
    SplitLines split = splitLines(*text);
    if (!markedRecordsAscii(*text, split)) {
        TextBytes held = std::move(*text->bytesToRewrite());
        text.reset();
        return analyzeAchText(AchText::fromFileBytes(std::move(held)), today);
    }
    return analyzeSplit(std::move(text), std::move(split), today);
}

}  // namespace

AnalysisResult analyzeAch(std::u16string_view text, std::optional<CalendarDate> today, TextRoad road) {
    return analyzeAchOwned(std::u16string(text), today, road);
}

AnalysisResult analyzeAchOwned(std::u16string&& text, std::optional<CalendarDate> today, TextRoad road) {
    return analyzeAchText(AchText::fromUnits(std::move(text), road), today);
}

// The text is made a mutable object held as const, so that a change written
// over it where it is (text_delta.hpp) may take it over once the analysis is gone.
AnalysisResult analyzeAchText(AchText&& text, std::optional<CalendarDate> today) {
    return analyze(std::make_shared<AchText>(std::move(text)), today);
}

AnalysisResult analyzeFileBytes(TextBytes&& bytes, std::optional<CalendarDate> today) {
    return analyzeBytes(std::move(bytes), today);
}

namespace {

// The analysis `analyse()` makes, or the sentence of an analysis that ran out of memory.
template <class Analyse>
AnalysisAttempt attempt(Analyse&& analyse) {
    Within<AnalysisResult> r = tryWithin(issue::OUT_OF_MEMORY, std::forward<Analyse>(analyse));
    return {std::move(r.value), r.failure};
}

}  // namespace

AnalysisAttempt tryAnalyzeFileBytes(TextBytes&& bytes, std::optional<CalendarDate> today) {
    return attempt([&] { return analyzeBytes(std::move(bytes), today); });
}

AnalysisAttempt tryAnalyzeAchText(AchText&& text, std::optional<CalendarDate> today) {
    return attempt([&] { return analyzeAchText(std::move(text), today); });
}

AnalysisAttempt tryAnalyzeAchText(std::shared_ptr<const AchText> text, std::optional<CalendarDate> today) {
    return attempt([&] { return analyze(std::move(text), today); });
}

std::u16string_view analysisOutOfMemoryMessage() { return issue::OUT_OF_MEMORY; }

}  // namespace quillmere
