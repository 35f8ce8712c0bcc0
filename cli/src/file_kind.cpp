#include "file_kind.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace cli {

// A file's text as the window decodes one it converts: UTF-16 after a UTF-16
// byte-order mark, else lenient UTF-8; the mark dropped.
std::u16string fileText(quillmere::TextBytes&& bytes) {
    std::u16string text = quillmere::AchText::fromFileBytes(std::move(bytes)).takeStr();
    if (!text.empty() && text.front() == u'\uFEFF') text.erase(0, 1);
    return text;
}

// Enough of a file's text to tell XML: its start, or all of it when the start is only white space.
std::u16string headText(const quillmere::TextBytes& bytes) {
    constexpr size_t kHeadBytes = 4096;
    const size_t n = std::min(bytes.size(), kHeadBytes);
    std::u16string head = fileText(quillmere::TextBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    const bool blank =
        std::all_of(head.begin(), head.end(), [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); });
    return blank && n < bytes.size() ? fileText(quillmere::TextBytes(bytes)) : head;
}

namespace {

bool endsWithXml(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".xml";
}

}  // namespace

// The window's test for a pain.001 document: a name ending in ".xml", or a
// text that begins, after white space, with "<?xml" or the whole word "<Document".
bool looksLikeXml(const std::string& path, std::u16string_view text) {
    if (endsWithXml(path)) return true;
    size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r') || text[at] == u'\uFEFF'))
        ++at;
    const auto startsWith = [&](std::u16string_view word) {
        if (text.size() - at < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i) {
            char16_t c = text[at + i];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
            if (c != word[i]) return false;
        }
        return true;
    };
    if (startsWith(u"<?xml")) return true;
    if (!startsWith(u"<document")) return false;
    const size_t next = at + 9;
    if (next >= text.size()) return true;
    const char16_t c = text[next];
    const bool wordGoesOn =
        (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    return !wordGoesOn;
}

}  // namespace cli
