/*
 * Merges one message list into another, including the tallies of messages counted without text,
 * and turns message templates into readable labels.
 */
#include "quillmere/message_list.hpp"

namespace quillmere {

void MessageList::append(const MessageList& other, std::u16string_view prefix) {
    for (size_t i = 0; i < other.texts_.size(); ++i) {
        add(other.kinds_[i], [&] {
            std::u16string s(prefix);
            s.append(other.texts_[i]);
            return s;
        });
    }
    for (const Unlisted& u : other.unlisted_) {
        // countUnlisted leaves the total alone, so it is raised here.
        count_ += u.count;
        countUnlisted(u.kind, u.count);
    }
}

// Keeps one entry per kind, adding n to it when present.
void MessageList::countUnlisted(std::u16string_view kind, int64_t n) {
    for (Unlisted& u : unlisted_) {
        if (u.kind == kind) {
            u.count += n;
            return;
        }
    }
    unlisted_.push_back({kind, n});
}

std::u16string kindLabel(std::u16string_view kind) {
    std::u16string out;
    size_t at = 0;
    // "Bad ${x} in ${y}" becomes "Bad … in …"; an unclosed "${" stops the search and the rest
    // stays as written.
    for (size_t open = kind.find(u"${"); open != std::u16string_view::npos; open = kind.find(u"${", at)) {
        const size_t close = kind.find(u'}', open);
        if (close == std::u16string_view::npos) break;
        out.append(kind.substr(at, open - at)).append(u"…");
        at = close + 1;
    }
    return out.append(kind.substr(at));
}

}  // namespace quillmere
