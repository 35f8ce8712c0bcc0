#include "quillmere/file_kind.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace quillmere {

namespace {

// White space as the page's regular expressions know it (\s): ASCII's, the
// byte-order mark and Unicode's spaces and line separators.
bool isBlank(char16_t c) {
    if (c == u' ' || (c >= u'\t' && c <= u'\r')) return true;
    if (c < 0xA0) return false;
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool endsWithXml(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view end = name.substr(name.size() - 4);
    return end[0] == '.' && std::equal(end.begin() + 1, end.end(), "xml",
                                       [](char c, char w) { return lower(static_cast<unsigned char>(c)) == w; });
}

// The text of bytes [0, n) of the file.
std::u16string textOf(std::string_view bytes, size_t n) {
    return fileText(TextBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n))).takeStr();
}

// Enough of a file's text to tell XML: its head, or all of it when the head is only white space.
std::u16string headText(std::string_view bytes) {
    const size_t n = std::min(bytes.size(), FILE_KIND_HEAD_BYTES);
    std::u16string head = textOf(bytes, n);
    const bool blank = std::all_of(head.begin(), head.end(), isBlank);
    return blank && n < bytes.size() ? textOf(bytes, bytes.size()) : head;
}

bool isWordUnit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// "<?xml" or the whole word "<Document" (in any case) after white space.
bool beginsAsXml(std::u16string_view text) {
    size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    const auto startsWith = [&](std::u16string_view word) {
        if (text.size() - at < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (lower(text[at + i]) != word[i]) return false;
        return true;
    };
    if (startsWith(u"<?xml")) return true;
    if (!startsWith(u"<document")) return false;
    const size_t next = at + 9;
    return next >= text.size() || !isWordUnit(text[next]);
}

}  // namespace

FileKind fileKind(std::string_view name, std::string_view bytes) {
    return endsWithXml(name) || beginsAsXml(headText(bytes)) ? FileKind::Pain001 : FileKind::Ach;
}

AchText fileText(TextBytes&& bytes) {
    AchText text = AchText::fromFileBytes(std::move(bytes));
    if (text.empty() || text[0] != u'\uFEFF') return text;
    std::u16string units = std::move(text).takeStr();
    units.erase(0, 1);  // the mark, kept as U+FEFF
    return AchText::fromUnits(std::move(units));
}

}  // namespace quillmere
