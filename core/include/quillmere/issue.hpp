// One finding of the analysis engine, and the compact list that holds an
// analysis's findings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/ach_text.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/severity.hpp"

namespace quillmere {

struct Issue {
    Severity severity;
    std::u16string_view code;  // stable upper-case identifier, e.g. u"ROUTING_CHECK_DIGIT"
    std::u16string message;
    std::optional<int32_t> line;   // 1-based
    std::optional<int32_t> start;  // 1-based columns, inclusive
    std::optional<int32_t> end;
    std::u16string_view field;  // label of the field concerned; empty when none
};

// A record's units as the checks read them, copied from the held text: the
// first `written` units at `begin` are the text's units from `origin`; any
// after them (blanks filling a short record) are not in the text.
struct TextWindow {
    const char16_t* begin = nullptr;
    uint32_t written = 0;
    uint32_t origin = 0;
};

struct IssueKind;  // one kind of finding: code, severity, message template (the engine's catalogue)

// One finding of `kind`; `field` (when given) supplies start, end and label.
Issue issueOf(const IssueKind& kind, std::u16string message, std::optional<int32_t> line = std::nullopt,
              const FieldDef* field = nullptr);

// A value put into a finding's message: a text, or a number that is written
// out only when the message is made.
struct IssueArg {
    enum class Type : uint8_t { Text, Number, Money };
    Type type = Type::Text;
    std::u16string_view text;
    int64_t number = 0;
    int width = 0;  // Number: at least this many digits, zero-filled

    IssueArg(std::u16string_view t) : text(t) {}
    IssueArg(const std::u16string& t) : text(t) {}
    IssueArg(const char16_t* t) : text(t) {}
    static IssueArg decimal(int64_t v, int width = 0) {
        IssueArg a{std::u16string_view{}};
        a.type = Type::Number;
        a.number = v;
        a.width = width;
        return a;
    }
    static IssueArg money(int64_t cents) {
        IssueArg a = decimal(cents);
        a.type = Type::Money;
        return a;
    }
};

// The findings of one analysis, each held in a few words (its kind, line,
// field and the values of its message, as places in the analysed text or as
// numbers); a finding's message is made when it is read. Past `limit()`
// findings, further ones are only counted, by code; `closeCounts` then adds
// one finding per code that says how many more there were.
class IssueList {
public:
    static constexpr size_t kDefaultLimit = 2'000'000;

    IssueList() = default;
    explicit IssueList(size_t limit) : limit_(limit) {}

    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    size_t limit() const { return limit_; }
    // The finding at `i`, its message made now.
    Issue operator[](size_t i) const;
    // Parts of the finding at `i` that cost nothing to read.
    Severity severity(size_t i) const;
    std::u16string_view code(size_t i) const;
    std::optional<int32_t> line(size_t i) const { return lineOf(items_[i]); }

    // Findings counted past the limit, not listed (none while under it).
    int64_t unlisted() const { return omittedTotal_; }
    // Every finding of severity `s`, listed or counted past the limit; the
    // findings that tell those counts are not among them.
    int64_t found(Severity s) const;

    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Issue;
        using difference_type = std::ptrdiff_t;
        using reference = Issue;
        struct pointer {
            Issue issue;
            const Issue* operator->() const { return &issue; }
        };
        iterator() = default;
        iterator(const IssueList* list, size_t i) : list_(list), i_(i) {}
        Issue operator*() const { return (*list_)[i_]; }
        pointer operator->() const { return {(*list_)[i_]}; }
        Issue operator[](difference_type n) const { return (*list_)[i_ + static_cast<size_t>(n)]; }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        iterator operator++(int) {
            iterator t = *this;
            ++i_;
            return t;
        }
        iterator& operator--() {
            --i_;
            return *this;
        }
        iterator operator--(int) {
            iterator t = *this;
            --i_;
            return t;
        }
        iterator& operator+=(difference_type n) {
            i_ += static_cast<size_t>(n);
            return *this;
        }
        iterator& operator-=(difference_type n) {
            i_ -= static_cast<size_t>(n);
            return *this;
        }
        friend iterator operator+(iterator a, difference_type n) { return a += n; }
        friend iterator operator+(difference_type n, iterator a) { return a += n; }
        friend iterator operator-(iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) {
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.i_ <=> b.i_; }

    private:
        const IssueList* list_ = nullptr;
        size_t i_ = 0;
    };
    using const_iterator = iterator;
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, items_.size()}; }

    // ---- for the engine ----
    // The analysed text, which message values are read from (held, so the list stands alone).
    void holdText(std::shared_ptr<const AchText> text);
    // The record being checked: a value that is a view inside its written units
    // is held as a place in the text; any other view is copied.
    void setWindow(TextWindow window) { window_ = window; }
    // Adds one finding of `kind`; `field` (when given) supplies start, end and label.
    // Past the limit the finding is only counted, before anything is made of its values.
    void add(const IssueKind& kind, std::optional<int32_t> line, const FieldDef* field,
             std::initializer_list<IssueArg> values) {
        if (items_.size() >= limit_) {
            countOmitted(kind);
            return;
        }
        list(kind, line, field, values);
    }
    // Adds, for each code counted past the limit, one finding that says how many (once).
    void closeCounts();
    // Orders the findings: errors, warnings, infos; each by line (none first), in order found.
    void sort();

private:
    struct Item {
        const IssueKind* kind;
        const FieldDef* field;
        int32_t line;  // 0: none
        uint32_t argCount;
        uint64_t args[3];
    };
    static_assert(sizeof(Item) == 2 * sizeof(void*) + 32, "a finding is held in 48 bytes (40 in WebAssembly)");
    static std::optional<int32_t> lineOf(const Item& item) {
        return item.line > 0 ? std::optional<int32_t>(item.line) : std::nullopt;
    }
    // Where a view lies in the held text: in the window's written units, or in the held units.
    std::optional<size_t> placeOf(std::u16string_view s) const;
    uint64_t encode(const IssueArg& a);
    std::u16string decode(uint64_t arg) const;

    // The findings in chunks of 65,536, so that a long list grows without a
    // second copy of itself.
    struct Items {
        static constexpr size_t kChunkBits = 16;
        std::vector<std::vector<Item>> chunks;
        size_t count = 0;
        size_t size() const { return count; }
        bool empty() const { return count == 0; }
        Item& operator[](size_t i) { return chunks[i >> kChunkBits][i & ((size_t{1} << kChunkBits) - 1)]; }
        const Item& operator[](size_t i) const { return chunks[i >> kChunkBits][i & ((size_t{1} << kChunkBits) - 1)]; }
        void push_back(const Item& item) {
            if (count % (size_t{1} << kChunkBits) == 0) chunks.emplace_back();
            chunks.back().push_back(item);
            ++count;
        }
    };
    Items items_;
    std::u16string made_;  // texts of values that point nowhere else
    std::shared_ptr<const AchText> text_;
    TextWindow window_;
    size_t limit_ = kDefaultLimit;
    // Findings counted past the limit, by kind: an open-addressed table keyed by
    // the kind's address (made at the first such finding), so that counting one
    // costs a hash and, nearly always, one probe.
    struct Omitted {
        const IssueKind* kind = nullptr;
        int64_t count = 0;
    };
    static constexpr size_t kOmittedSlots = 256;  // more than twice the kinds in the catalogue
    std::vector<Omitted> omitted_;
    void countOmitted(const IssueKind& kind);
    void list(const IssueKind& kind, std::optional<int32_t> line, const FieldDef* field,
              std::initializer_list<IssueArg> values);
    int64_t omittedTotal_ = 0;
    int64_t listed_[3] = {0, 0, 0};  // findings listed by add, by severity
    bool closed_ = false;
};

}  // namespace quillmere
