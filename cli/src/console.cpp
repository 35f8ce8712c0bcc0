#include "console.hpp"

#include <cstdio>

#include "quillmere/text.hpp"

namespace cli {

void StdoutBuffer::append(std::u16string_view s) { append(quillmere::encodeUtf8(s)); }

void StdoutBuffer::flush() {
    if (buffer_.empty()) return;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size() || std::fflush(stdout) != 0)
        failed_ = true;
    buffer_.clear();
}

StdoutBuffer& out() {
    static StdoutBuffer buffer;
    return buffer;
}

void note(std::string_view line) {
    out().flush();
    std::string text(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void note(std::u16string_view line) { note(quillmere::encodeUtf8(line)); }

void noteMessages(const quillmere::MessageList& list, std::u16string_view label) {
    for (const std::u16string& text : list.texts()) note(std::u16string(label) + text);
    for (const quillmere::MessageList::Unlisted& more : list.unlisted())
        note(std::u16string(label) + u"and " + quillmere::widen(std::to_string(more.count)) + u" more: " +
             quillmere::kindLabel(more.kind));
}

}  // namespace cli
