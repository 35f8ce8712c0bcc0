#include "quillmere/issue.hpp"

#include <algorithm>
#include <utility>

#include "issue_catalogue.hpp"
#include "quillmere/codes.hpp"
#include "quillmere/field_values.hpp"

namespace quillmere {

Issue issueOf(const IssueKind& kind, std::u16string message, std::optional<int32_t> line, const FieldDef* field) {
    Issue issue{kind.severity, kind.code, std::move(message), line, std::nullopt, std::nullopt, {}};
    if (field) {
        issue.start = field->start;
        issue.end = field->end;
        issue.field = field->label;
    }
    return issue;
}

namespace {

// How a message value is held: the low three bits say which way.
enum Tag : uint64_t {
    kText = 0,    // offset << 16 | length << 3, in the analysed text
    kNumber = 2,  // value << 8 | width << 3
    kMoney = 3,   // cents << 3
    kFixed = 4,   // index << 3 into fixedTexts()
    kMade = 5,    // offset << 32 | length << 3, in the list's own texts
};
constexpr uint64_t kMaxViewLength = (1u << 13) - 1;

// The texts of the engine that never change and are often put into messages
// (hints, labels, names of codes), sorted by address, so that a value that is
// one of them is held as its index.
const std::vector<std::u16string_view>& fixedTexts() {
    static const std::vector<std::u16string_view> texts = [] {
        std::vector<std::u16string_view> v = {
            issue::LINE_LENGTH_HINT, issue::BAD_CHAR_TAB,      issue::ROUTING_NUMBER_LABEL,
            issue::LABEL_COUNT,      issue::LABEL_HASH,        issue::LABEL_DEBIT,
            issue::LABEL_CREDIT,     issue::LABEL_BATCH_COUNT, issue::LABEL_BLOCK_COUNT};
        for (const RecordLayout* layout : allLayouts()) {
            for (const FieldDef& f : layout->fields) v.push_back(f.label);
        }
        for (const TransactionCode& c : transactionCodes()) v.push_back(c.info.label);
        std::sort(v.begin(), v.end(), [](std::u16string_view a, std::u16string_view b) {
            return std::less<>()(a.data(), b.data()) || (a.data() == b.data() && a.size() < b.size());
        });
        return v;
    }();
    return texts;
}

std::optional<size_t> fixedIndex(std::u16string_view s) {
    const auto& texts = fixedTexts();
    const auto it = std::lower_bound(texts.begin(), texts.end(), s, [](std::u16string_view a, std::u16string_view b) {
        return std::less<>()(a.data(), b.data()) || (a.data() == b.data() && a.size() < b.size());
    });
    if (it == texts.end() || it->data() != s.data() || it->size() != s.size()) return std::nullopt;
    return static_cast<size_t>(it - texts.begin());
}

// Where `s` starts among the `size` units at `begin`, when it lies wholly inside them.
std::optional<size_t> offsetIn(const char16_t* begin, size_t size, std::u16string_view s) {
    if (begin == nullptr || size == 0 || s.size() > kMaxViewLength) return std::nullopt;
    const char16_t* end = begin + size;
    if (!std::less_equal<>()(begin, s.data()) || !std::less_equal<>()(s.data() + s.size(), end)) return std::nullopt;
    return static_cast<size_t>(s.data() - begin);
}

int severityRank(Severity s) {
    switch (s) {
        case Severity::Error: return 0;
        case Severity::Warning: return 1;
        case Severity::Info: break;
    }
    return 2;
}

// Sorts keys whose low halves are their positions, ascending, so that keys of
// equal high halves keep their order. The high halves are small (rank and
// line): two stable counting passes of 16 bits each, least significant first,
// order them in linear time. A short list is sorted outright, where clearing
// the counts would cost more than the sort.
void sortByHighHalf(std::vector<uint64_t>& keys) {
    constexpr size_t kShort = 1024;
    if (keys.size() <= kShort) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    std::vector<uint64_t> spare(keys.size());
    std::vector<size_t> starts(size_t{1} << 16);
    for (const int shift : {32, 48}) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const uint64_t k : keys) ++starts[k >> shift & 0xFFFF];
        if (starts[keys.front() >> shift & 0xFFFF] == keys.size()) continue;  // one value: already in order
        size_t at = 0;
        for (size_t& start : starts) at += std::exchange(start, at);
        for (const uint64_t k : keys) spare[starts[k >> shift & 0xFFFF]++] = k;
        keys.swap(spare);
    }
}

}  // namespace

void IssueList::holdText(std::shared_ptr<const AchText> text) {
    text_ = std::move(text);
    window_ = TextWindow();
}

std::optional<size_t> IssueList::placeOf(std::u16string_view s) const {
    if (!text_) return std::nullopt;
    if (const auto at = offsetIn(window_.begin, window_.written, s)) return window_.origin + *at;
    // A view straight into the held units (the UTF-16 road).
    const std::u16string_view units = text_->units();
    return offsetIn(units.data(), units.size(), s);
}

uint64_t IssueList::encode(const IssueArg& a) {
    switch (a.type) {
        case IssueArg::Type::Number:
            return static_cast<uint64_t>(a.number) << 8 | static_cast<uint64_t>(a.width & 31) << 3 | kNumber;
        case IssueArg::Type::Money: return static_cast<uint64_t>(a.number) << 3 | kMoney;
        case IssueArg::Type::Text: break;
    }
    const std::u16string_view s = a.text;
    if (s.empty()) return kMade;  // offset 0, length 0
    if (const auto at = placeOf(s)) return uint64_t{*at} << 16 | uint64_t{s.size()} << 3 | kText;
    if (const auto index = fixedIndex(s)) return uint64_t{*index} << 3 | kFixed;
    const uint64_t at = made_.size();
    made_.append(s);
    return at << 32 | uint64_t{s.size()} << 3 | kMade;
}

std::u16string IssueList::decode(uint64_t arg) const {
    const auto signedHigh = [arg](int shift) { return static_cast<int64_t>(arg) >> shift; };
    switch (arg & 7) {
        case kText: return text_->substr(arg >> 16, (arg >> 3) & kMaxViewLength);
        case kNumber: return zeroFilled(signedHigh(8), static_cast<int>((arg >> 3) & 31));
        case kMoney: return formatMoney(signedHigh(3));
        case kFixed: return std::u16string(fixedTexts()[arg >> 3]);
        default: return made_.substr(arg >> 32, (arg >> 3) & 0x1FFFFFFF);
    }
}

void IssueList::countOmitted(const IssueKind& kind) {
    if (omitted_.empty()) [[unlikely]]
        omitted_.resize(kOmittedSlots);
    // Fibonacci hashing of the address; the catalogue's kinds never fill the table.
    size_t slot = static_cast<size_t>((reinterpret_cast<uintptr_t>(&kind) >> 3) * uint64_t{0x9E3779B97F4A7C15} >> 56);
    while (omitted_[slot].kind != &kind && omitted_[slot].kind != nullptr) slot = (slot + 1) % kOmittedSlots;
    omitted_[slot].kind = &kind;
    ++omitted_[slot].count;
    ++omittedTotal_;
}

void IssueList::list(const IssueKind& kind, std::optional<int32_t> line, const FieldDef* field,
                     std::initializer_list<IssueArg> values) {
    ++listed_[severityRank(kind.severity)];
    Item item{&kind, field, line.value_or(0), 0, {0, 0, 0}};
    for (const IssueArg& v : values) {
        if (item.argCount == 3) break;
        item.args[item.argCount++] = encode(v);
    }
    items_.push_back(item);
}

void IssueList::closeCounts() {
    if (closed_) return;
    closed_ = true;
    // One note per code (a code may have more than one kind, all of one severity).
    std::map<std::u16string_view, std::pair<Severity, int64_t>> byCode;
    for (const Omitted& o : omitted_) {
        if (o.kind == nullptr) continue;
        auto& [severity, total] = byCode.try_emplace(o.kind->code, o.kind->severity, 0).first->second;
        total += o.count;
    }
    for (const auto& [code, counted] : byCode) {
        const Severity s = counted.first;
        const IssueKind& note = s == Severity::Error     ? issue::MORE_FINDINGS_ERROR
                                : s == Severity::Warning ? issue::MORE_FINDINGS_WARNING
                                                         : issue::MORE_FINDINGS_INFO;
        Item item{&note, nullptr, 0, 3, {}};
        item.args[0] = encode(IssueArg::decimal(counted.second));
        item.args[1] = encode(code);
        item.args[2] = encode(IssueArg::decimal(static_cast<int64_t>(limit_)));
        items_.push_back(item);
    }
}

int64_t IssueList::found(Severity s) const {
    int64_t n = listed_[severityRank(s)];
    for (const Omitted& o : omitted_) {
        if (o.kind != nullptr && o.kind->severity == s) n += o.count;
    }
    return n;
}

void IssueList::sort() {
    // Sorted as keys of 8 bytes (rank, line, position), then the findings are
    // moved into place along the permutation's cycles: no second copy of the list.
    const size_t n = items_.size();
    std::vector<uint64_t> keys(n);
    for (size_t i = 0; i < n; ++i) {
        const auto rank = static_cast<uint64_t>(severityRank(items_[i].kind->severity));
        const auto line = static_cast<uint64_t>(static_cast<uint32_t>(std::max(items_[i].line, 0)));
        keys[i] = rank << 62 | (line & 0x3FFFFFFF) << 32 | i;
    }
    sortByHighHalf(keys);
    // keys[k] now names (low 31 bits) the finding that belongs at k; bit 31 marks a place filled.
    for (size_t k = 0; k < n; ++k) {
        if ((keys[k] >> 31 & 1) != 0) continue;
        size_t from = keys[k] & 0x7FFFFFFF;
        if (from == k) continue;
        const Item held = items_[k];
        size_t at = k;
        while (from != k) {
            items_[at] = items_[from];
            keys[at] |= uint64_t{1} << 31;  // placed
            at = from;
            from = keys[at] & 0x7FFFFFFF;
        }
        items_[at] = held;
        keys[at] |= uint64_t{1} << 31;
    }
}

Severity IssueList::severity(size_t i) const { return items_[i].kind->severity; }

std::u16string_view IssueList::code(size_t i) const { return items_[i].kind->code; }

Issue IssueList::operator[](size_t i) const {
    const Item& item = items_[i];
    std::u16string values[3];
    for (uint32_t k = 0; k < item.argCount; ++k) values[k] = decode(item.args[k]);
    // The values the finding carries, under the names its kind lists for them;
    // one past the kind's names is named so, and fillMessage tells it.
    const auto named = [&](uint32_t k) {
        if (k >= item.argCount) return MessageValue{};
        const std::u16string_view name = item.kind->values[k];
        return MessageValue{name.empty() ? std::u16string_view(u"(a value the kind does not name)") : name, values[k]};
    };
    std::u16string message = fillMessage(item.kind->message, {named(0), named(1), named(2)});
    return issueOf(*item.kind, std::move(message), lineOf(item), item.field);
}

}  // namespace quillmere
