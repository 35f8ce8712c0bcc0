// The messages of a tool, bounded as the analysis's findings are: the first
// `limit` are kept with their text, and later ones are only counted, by kind.
// A message's kind is its template as the tool declares it (a view of text in
// static storage), so counting one past the limit makes no text at all.
//
//     MessageList errors(100);
//     errors.add(ROW_AMOUNT, [&] { return fillMessage(ROW_AMOUNT, {{u"rowNo", row}, {u"amountCell", cell}}); });
//     errors.count();   // every message, kept or counted
//     errors.texts();   // the first 100
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere {

class MessageList {
public:
    static constexpr size_t kUnbounded = static_cast<size_t>(-1);

    explicit MessageList(size_t limit = kUnbounded) : limit_(limit) {}

    // One message of `kind`; `make()` gives its text and is called only while
    // the list keeps texts.
    template <class Make>
    void add(std::u16string_view kind, Make&& make) {
        ++count_;
        if (texts_.size() < limit_) {
            texts_.push_back(std::forward<Make>(make)());
            kinds_.push_back(kind);
        } else {
            countUnlisted(kind, 1);
        }
    }
    // A message without values: its text is its kind.
    void add(std::u16string_view text) {
        add(text, [text] { return std::u16string(text); });
    }

    // Every message of `other` after those of this list, in their order, each
    // text behind `prefix`; what this list has no room for is counted by kind.
    void append(const MessageList& other, std::u16string_view prefix = {});

    // The kept texts, in the order added.
    const std::vector<std::u16string>& texts() const { return texts_; }
    // Every message added, kept or only counted.
    int64_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    size_t limit() const { return limit_; }
    // How many more texts the list keeps.
    size_t room() const { return limit_ - texts_.size(); }

    // The messages counted past the limit, by kind, in the order each kind was first counted.
    struct Unlisted {
        std::u16string_view kind;
        int64_t count = 0;
    };
    const std::vector<Unlisted>& unlisted() const { return unlisted_; }

private:
    void countUnlisted(std::u16string_view kind, int64_t n);

    size_t limit_;
    int64_t count_ = 0;
    std::vector<std::u16string> texts_;
    std::vector<std::u16string_view> kinds_;  // the kind of each kept text
    std::vector<Unlisted> unlisted_;          // a few kinds: found by a linear search
};

// A kind as a list names it where it counts messages instead of listing them:
// its template with every placeholder (${...}) shown as "…".
std::u16string kindLabel(std::u16string_view kind);

}  // namespace quillmere
