#include "quillmere/merge.hpp"

#include <algorithm>
#include <optional>

#include "control_walk.hpp"
#include "../model/messages.hpp"
#include "quillmere/ascii.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/split.hpp"
#include "../model/record_writer.hpp"
#include "text_lines.hpp"

namespace quillmere {

namespace {

namespace msg = merge_messages;
using detail::WIDTH;
constexpr size_t STRIDE = WIDTH + 2;  // a record and its CR LF
constexpr int64_t MAX_SEQUENCE = 9'999'999;
constexpr size_t TRACE_PREFIX = 8;

HeldMergeResult failure(std::vector<std::u16string> errors) {
    HeldMergeResult r;
    r.errors = std::move(errors);
    return r;
}

// Walks the records of `lines` (ViewLines or HeldLines of text_lines.hpp)
// fitted to 94 units; `each(record)` may change the record and returns
// whether to go on. A line cut to fit is named in `warnings`, with its file's
// number when `fileNo` is one.
template <class Lines, class Each>
void eachRecord(const Lines& lines, std::vector<std::u16string>& warnings, int64_t fileNo, Each&& each) {
    const auto cut = [&](std::u16string warning) {
        warnings.push_back(fileNo > 0 ? fillMessage(msg::IN_FILE, {{u"fileNo", decimal(fileNo)}, {u"warning", warning}})
                                      : std::move(warning));
    };
    detail::eachFittedRecord(lines, false, cut, each);
}

// ---- Trace numbers of the merged records ------------------------------------------

std::u16string_view traceOf(std::u16string_view record) {
    return fieldText(record, field<ENTRY_DETAIL, u"traceNumber">());
}

// The trace numbers of the merged entries, to tell whether two are the same.
class TraceNumbers {
public:
    void add(std::u16string_view trace) {
        if (auto value = toInt(trace)) numeric_.push_back(*value);
        else
            other_.push_back(pad(toAsciiSafe(trace), static_cast<int>(trace.size())));  // as the repair will write them
    }
    int64_t count() const { return static_cast<int64_t>(numeric_.size() + other_.size()); }
    bool repeat() {
        std::sort(numeric_.begin(), numeric_.end());
        std::sort(other_.begin(), other_.end());
        return std::adjacent_find(numeric_.begin(), numeric_.end()) != numeric_.end() ||
               std::adjacent_find(other_.begin(), other_.end()) != other_.end();
    }

private:
    std::vector<int64_t> numeric_;
    std::vector<std::u16string> other_;
};

// Numbers every entry anew, record by record in the merged file's order: its
// trace's first eight units and the file's next sequence; an addenda record
// that quoted its entry's old trace number (or sequence) quotes the new one.
class Renumbering {
public:
    void operator()(std::u16string& record) {
        const char16_t kind = record[0];
        if (kind == u'7' && inEntry_) {
            followEntry(record);
            return;
        }
        inEntry_ = kind == u'6';
        if (!inEntry_) return;
        oldTrace_ = traceOf(record);
        newTrace_ = oldTrace_.substr(0, TRACE_PREFIX) + zp(++sequence_, 7);
        setText(record, ENTRY_DETAIL, u"traceNumber", newTrace_);
    }

private:
    void followEntry(std::u16string& record) const {
        if (layoutForLine(record) == &ADDENDA_RETURN) {
            if (fieldText(record, field<ADDENDA_RETURN, u"traceNumber">()) == oldTrace_)
                setText(record, ADDENDA_RETURN, u"traceNumber", newTrace_);
            return;
        }
        const FieldDef& sequence = field<ADDENDA_05, u"entryDetailSequenceNumber">();
        if (oldTrace_.size() > TRACE_PREFIX && fieldText(record, sequence) == oldTrace_.substr(TRACE_PREFIX))
            setText(record, ADDENDA_05, u"entryDetailSequenceNumber", newTrace_.substr(TRACE_PREFIX));
    }

    int64_t sequence_ = 0;
    std::u16string oldTrace_;
    std::u16string newTrace_;
    bool inEntry_ = false;
};

// ---- Joining the files -----------------------------------------------------------------

// The records of each text, as the merge reads them: where they are held.
struct HeldFile {
    const AchText& text;
    SplitLines split;
    explicit HeldFile(const AchText& t) : text(t), split(splitLines(t)) {}
    detail::HeldLines lines() const { return detail::HeldLines(text, split.lines); }
};

// The first File Header among the records of `file`.
std::optional<std::u16string> firstFileHeader(const HeldFile& file) {
    std::optional<std::u16string> header;
    std::vector<std::u16string> unused;
    eachRecord(file.lines(), unused, 0, [&](const std::u16string& record) {
        if (record[0] == u'1') header = record;
        return !header;
    });
    return header;
}

// The File Header fields a merge compares across the files.
constexpr std::u16string_view ADDRESS_FIELDS[] = {u"immediateDestination", u"immediateOrigin"};

// A warning for each address field of `header` (file `fileNo`'s File Header)
// that differs, trimmed, from the first file's (`first`).
void noteOtherAddress(const std::u16string& first, const std::u16string& header, int64_t fileNo,
                      std::vector<std::u16string>& warnings) {
    for (std::u16string_view key : ADDRESS_FIELDS) {
        const FieldDef& f = *fieldDef(FILE_HEADER, key);
        const std::u16string_view mine = trimAll(fieldText(first, f));
        const std::u16string_view theirs = trimAll(fieldText(header, f));
        if (mine != theirs)
            warnings.push_back(
                fillMessage(msg::OTHER_HEADER,
                            {{u"fileNo", decimal(fileNo)}, {u"field", f.label}, {u"value", theirs}, {u"first", mine}}));
    }
}

// The merged records before the repair: the first file's File Header, every
// file's batches (numbered afresh) and the first file's File Control, each
// record with CR LF; held as bytes while every record is ASCII.
struct Joined {
    AchTextBuilder text;
    int64_t batches = 0;
    TraceNumbers traces;
    std::vector<std::u16string> errors;
    std::vector<std::u16string> warnings;
    std::optional<std::u16string> fileControl;
    std::vector<std::pair<int64_t, std::u16string>> headers;  // each file's number and first File Header

    void add(std::u16string_view record) {
        text.appendUnits(record);
        text.appendUnits(u"\r\n");
    }

    // Takes the batches of file `fileNo`, or names why it cannot be merged.
    void take(const HeldFile& file, int64_t fileNo) {
        std::optional<std::u16string> header;
        std::optional<std::u16string> control;
        bool open = false;
        bool adv = false;
        eachRecord(file.lines(), warnings, fileNo, [&](std::u16string& record) {
            const char16_t kind = record[0];
            adv = adv || (kind == u'5' && detail::holdsAdvHeader(record));
            const bool keep = kind == u'5' || (open && (kind == u'6' || kind == u'7' || kind == u'8'));
            if (kind == u'1' && !header) header = record;
            if (kind == u'9' && !control && isFileControlRecord(record)) control = record;
            if (!keep) return true;
            if (kind == u'5') ++batches;
            if (kind == u'5' || kind == u'8') setNumber(record, BATCH_HEADER, u"batchNumber", batches);
            if (kind == u'6') traces.add(traceOf(record));
            open = kind != u'8';
            add(record);
            return true;
        });
        if (!header || !control || adv)
            errors.push_back(fillMessage(adv ? msg::ADV_BATCH_IN_FILE : msg::MISSING_HEADER_OR_CONTROL,
                                         {{u"fileNo", decimal(fileNo)}}));
        else if (!fileControl) fileControl = std::move(control);
        if (header) headers.emplace_back(fileNo, std::move(*header));
    }

    // The warnings of the files whose addresses differ from the first file's.
    std::vector<std::u16string> otherAddresses() const {
        std::vector<std::u16string> out;
        for (size_t i = 1; i < headers.size(); ++i)
            noteOtherAddress(headers.front().second, headers[i].second, headers[i].first, out);
        return out;
    }
};

}  // namespace

HeldMergeResult mergeAchFiles(std::vector<AchText> texts) {
    if (texts.size() < 2) return failure({std::u16string(msg::TOO_FEW_FILES)});

    Joined joined;
    {
        std::vector<HeldFile> files(texts.begin(), texts.end());
        size_t total = 0;
        for (const AchText& t : texts) total += t.size() + t.size() / WIDTH * 2;
        joined.text.reserve(total + 4 * STRIDE);
        // The first file's File Header leads, wherever that file holds it.
        if (std::optional<std::u16string> header = firstFileHeader(files.front())) joined.add(*header);
        for (size_t i = 0; i < files.size(); ++i) joined.take(files[i], static_cast<int64_t>(i + 1));
    }
    std::vector<AchText>().swap(texts);  // the joined records are all the merge reads from here
    if (!joined.errors.empty()) return failure(std::move(joined.errors));
    if (joined.batches == 0) return failure({std::u16string(msg::NO_BATCHES)});
    joined.add(*joined.fileControl);

    HeldMergeResult result;
    result.warnings = joined.otherAddresses();
    result.warnings.insert(result.warnings.end(), joined.warnings.begin(), joined.warnings.end());
    const bool renumber = joined.traces.repeat();
    if (renumber) {
        const int64_t entries = joined.traces.count();
        if (entries > MAX_SEQUENCE) return failure({std::u16string(msg::TOO_MANY_ENTRIES)});
        result.warnings.push_back(
            fillMessage(msg::RENUMBERED_TRACES, {{u"entries", decimal(entries)}, {u"lastSequence", zp(entries, 7)}}));
    }

    const AchText merged = joined.text.finish();
    const SplitLines split = splitLines(merged);
    Renumbering renumbering;
    const detail::RecordChange change{[&](std::string_view) { return !renumber; },
                                      [&](std::u16string& record) {
                                          if (renumber) renumbering(record);
                                      }};
    std::optional<detail::RepairedText> fixed = detail::repairChanging(merged, split.lines, change);
    result.text = std::move(fixed->text);
    result.batchCount = joined.batches;
    result.warnings.insert(result.warnings.end(), fixed->warnings.begin(), fixed->warnings.end());
    return result;
}

MergeResult mergeAchFiles(const std::vector<std::u16string_view>& texts) {
    std::vector<AchText> held;
    held.reserve(texts.size());
    for (std::u16string_view t : texts) held.push_back(AchText::fromUnits(std::u16string(t)));
    HeldMergeResult r = mergeAchFiles(std::move(held));
    return MergeResult{r.text ? std::move(*r.text).takeStr() : std::u16string(), r.batchCount, std::move(r.errors),
                       std::move(r.warnings)};
}

}  // namespace quillmere
