/*
 * Gathers results for standard output in one buffer and writes messages to standard error at once.
 * note flushes the buffer first, so both streams keep their order on a shared terminal. note makes
 * its text printable itself, while text given to StdoutBuffer goes out as it is.
 */
#include "console.hpp"

#include <algorithm>
#include <cstdio>

#include "quillmere/text.hpp"

namespace cli {

void StdoutBuffer::append(std::u16string_view s) { append(quillmere::encodeUtf8(s)); }

void StdoutBuffer::flush() {
    if (buffer_.empty()) return;
    // After a failed write the flag stays set and the buffer is still cleared: the text is
    // dropped, not tried again.
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size() || std::fflush(stdout) != 0)
        failed_ = true;
    buffer_.clear();
}

namespace {

// U+0000-U+001F and U+007F-U+009F, each range in one unsigned comparison.
bool isControl(char16_t c) { return c < 0x20 || static_cast<char16_t>(c - 0x7F) <= 0x20; }

}  // namespace

void appendPrintable(std::u16string& out, std::u16string_view text) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    // The text between control characters is appended in one piece.
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (!isControl(c)) continue;
        out.append(text.substr(from, i - from));
        out.append(u"\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
        from = i + 1;
    }
    out.append(text.substr(from));
}

std::string printable(std::string_view text) {
    // Plain ASCII without control characters is returned unchanged. A byte with the high bit set
    // needs decoding before it can be judged, as it may be part of a longer character.
    if (std::none_of(text.begin(), text.end(),
                     [](char c) { return isControl(static_cast<unsigned char>(c)) || (c & 0x80); }))
        return std::string(text);
    std::u16string shown;
    appendPrintable(shown, quillmere::decodeUtf8Lenient(text, false));
    return quillmere::encodeUtf8(shown);
}

StdoutBuffer& out() {
    // Destroyed at normal program exit, when its destructor flushes what is left.
    static StdoutBuffer buffer;
    return buffer;
}

void note(std::string_view line) {
    out().flush();
    std::string text = printable(line);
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
