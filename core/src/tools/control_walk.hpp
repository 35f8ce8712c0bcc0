// What the repair, the edits, the merge and the reversal share when they turn
// lines into records and rewrite the control records: fitting a line to
// 94-unit records, the walk that recomputes every Batch Control and File
// Control, and the block padding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fix_messages.hpp"
#include "../model/messages.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/layouts.hpp"

namespace quillmere::detail {

inline constexpr size_t WIDTH = RECORD_LENGTH;

const std::u16string& paddingLine();
// Padding lines needed to bring `records` to a multiple of BLOCKING_FACTOR.
int64_t paddingNeeded(int64_t records);

// How a line became records.
enum class FitKind {
    Exact,    // 94 units: one record as it stands
    Filled,   // shorter: blank-filled to 94
    Trimmed,  // longer, nothing but blanks beyond column 94: cut to 94
    Split,    // a whole multiple of 94 with text beyond column 94: one record per 94 units
    Cut,      // longer, neither of the above: cut to 94, losing non-blank characters
};

struct Fitted {
    FitKind kind = FitKind::Exact;
    size_t records = 1;  // records made of the line
    size_t cut = 0;      // units removed (Trimmed and Cut)
};

// How `line` is made into records; `record(line, fit, i)` gives the i-th (0-based).
Fitted fitLine(std::u16string_view line);
// The i-th record of a fitted line, written into `out` (exactly 94 units).
void fittedRecord(std::u16string_view line, const Fitted& fit, size_t i, std::u16string& out);
// The warning for line `lineNumber` cut to 94 units (FitKind::Cut).
inline std::u16string cutWarning(int64_t lineNumber, const Fitted& fit) {
    return fillMessage(fix_messages::CUT_CHARACTERS,
                       {{u"line", decimal(lineNumber)}, {u"count", decimal(static_cast<int64_t>(fit.cut))}});
}

// ---------------------------------------------------------------------------
// Files that hold an ADV batch
//
// An automated accounting advice batch (SEC code "ADV") has Entry Detail,
// Batch Control and File Control layouts of its own (12-digit amounts,
// 20-digit totals), which the record model does not describe. Rewriting its
// controls in the layout of other batches would destroy their totals, so a
// text that holds such a batch keeps every Batch Control and File Control as
// it stands.

// Whether a SEC code reads "ADV" or "IAT", in any case (quillmere/layouts.hpp).
using quillmere::isAdvSec;
using quillmere::isIatSec;

// Whether a line, `length` units from `start` of `text` (anything indexable by
// position: a view, or a held text), holds the Batch Header of an ADV batch:
// one of the records the line is fitted into (fitLine) begins with "5" and
// reads "ADV" in its SEC code columns.
template <class Text>
bool holdsAdvHeader(const Text& text, size_t start, size_t length) {
    const FieldDef& sec = field<BATCH_HEADER, u"secCode">();
    const size_t pieces = length > WIDTH && length % WIDTH == 0 ? length / WIDTH : 1;
    for (size_t p = 0; p < pieces; ++p) {
        const size_t at = start + p * WIDTH;
        if (length < p * WIDTH + static_cast<size_t>(sec.end) || text[at] != u'5') continue;
        const char16_t code[] = {text[at + sec.start - 1], text[at + sec.start], text[at + sec.start + 1]};
        if (isAdvSec(std::u16string_view(code, 3))) return true;
    }
    return false;
}
inline bool holdsAdvHeader(std::u16string_view line) { return holdsAdvHeader(line, 0, line.size()); }

// Whether any of the lines holds the Batch Header of an ADV batch.
bool holdsAdvBatch(const std::vector<std::u16string_view>& lines);

// Walks records in order and rewrites each control record in place from the
// records before it: a Batch Control from its open batch and Batch Header, a
// File Control from the batches closed before it. Works one record at a time,
// so callers can stream. Figures too wide for their fields are left as the
// record held them and named in `warnings`. With `keepControls` (a text that
// holds an ADV batch) no control record is rewritten; they are counted.
class ControlWalker {
public:
    explicit ControlWalker(std::vector<std::u16string>& warnings, bool keepControls = false)
        : warnings_(warnings), keep_(keepControls) {}

    // `record` is 94 units; `position` its 1-based place in the output.
    void visit(std::u16string& record, int64_t position);
    // An Entry Detail or an addenda record of 94 ASCII bytes, which the walk
    // never rewrites: counted in its batch as visit counts it, read in place.
    void pass(std::string_view record) { pass(record.data(), WIDTH, 1); }
    // `count` such records, `stride` bytes apart from `first`: one call for a
    // run of them, so the work per record is the reading of its figures.
    void pass(const char* first, size_t stride, size_t count);
    // Names the controls left as they stood, when there were any.
    void noteKept();

    int64_t batchFixed = 0;
    bool fileControlFixed = false;
    int64_t controlsKept = 0;  // Batch and File Controls left as they stood (keepControls)

private:
    struct Figures {
        int64_t count = 0;
        int64_t hash = 0;
        int64_t debit = 0;
        int64_t credit = 0;
        void add(const Figures& batch);
    };
    struct OpenBatch {
        std::u16string header;
        Figures figures;
    };

    // Where an Entry Detail's figures lie in its bytes (defined with pass).
    struct EntryColumns;

    void addEntry(std::u16string_view entry);
    static void addPassedEntry(Figures& f, const char* entry, const EntryColumns& columns);
    void putFigure(std::u16string& record, const FieldDef& f, int64_t value, int64_t position);
    void closeBatch(std::u16string& control, int64_t position);
    void rewriteFileControl(std::u16string& control, int64_t position);

    std::vector<std::u16string>& warnings_;
    bool keep_;
    std::optional<OpenBatch> open_;
    int64_t batchesClosed_ = 0;
    Figures file_;
};

// Records joined with CR LF after each, as every changed text is written.
struct CrLfText {
    std::u16string out;
    void record(std::u16string_view r) {
        out += r;
        out += u"\r\n";
    }
    void padding(int64_t lines) {
        for (int64_t i = 0; i < lines; ++i) record(paddingLine());
    }
    // No record at all: the empty join still ends with its one CR LF.
    void end() {
        if (out.empty()) out = u"\r\n";
    }
};

// The control recalculation over a stream of lines: each line is fitted to
// records of 94 units, every control record is rewritten (unless
// `keepControls`: see ControlWalker) and padding lines are appended at the
// end, when there is a File Control. With `stripTrailingPadFirst`, a line of
// nines (and blanks) that stands after the first File Control (a padding line,
// or a shorter run) is dropped, as the repair drops it, and rebuilt as padding.
template <class Sink>
class RecalcStream {
public:
    RecalcStream(Sink& sink, bool stripTrailingPadFirst, std::vector<std::u16string>& warnings,
                 bool keepControls = false)
        : sink_(sink), strip_(stripTrailingPadFirst), warnings_(warnings), walker_(warnings, keepControls) {
        record_.reserve(WIDTH);
    }

    // `lineNumber` names the line in warnings.
    void add(std::u16string_view line, int64_t lineNumber) {
        if (strip_ && fileControlKept_ && isNinesAndBlanks(line)) return;
        const Fitted fit = fitLine(line);
        if (fit.kind == FitKind::Cut) warnings_.push_back(cutWarning(lineNumber, fit));
        for (size_t i = 0; i < fit.records; ++i) {
            fittedRecord(line, fit, i, record_);
            if (strip_ && fileControlKept_ && isPaddingRecord(record_)) continue;
            fileControlKept_ = fileControlKept_ || isFileControlRecord(record_);
            walker_.visit(record_, ++written_);
            sink_.record(record_);
        }
    }

    // Lines that are Entry Details or addenda records of exactly 94 ASCII
    // bytes (a PassingRun of text_lines.hpp): they pass as they stand
    // (ControlWalker::pass), and the sink gets them (`verbatim`).
    template <class Run>
    void pass(const Run& run) {
        walker_.pass(run.first.data(), run.stride(), run.count);
        written_ += static_cast<int64_t>(run.count);
        sink_.verbatim(run);
    }

    // Appends the padding; returns how many padding lines were added (none
    // without a File Control, where padding would stand before it).
    int64_t finish() {
        const int64_t added = fileControlKept_ ? paddingNeeded(written_) : 0;
        for (int64_t i = 0; i < added; ++i) sink_.record(paddingLine());
        walker_.noteKept();
        return added;
    }

    int64_t batchFixed() const { return walker_.batchFixed; }
    bool fileControlFixed() const { return walker_.fileControlFixed; }

private:
    Sink& sink_;
    bool strip_;
    std::vector<std::u16string>& warnings_;
    ControlWalker walker_;
    std::u16string record_;
    bool fileControlKept_ = false;
    int64_t written_ = 0;
};

}  // namespace quillmere::detail
