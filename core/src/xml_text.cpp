#include "xml_text.hpp"

#include <array>

#include "quillmere/field_values.hpp"

namespace quillmere {

namespace {

bool asciiAlnum(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool sameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// XML white space, which may follow a tag's name.
bool xmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Where a tag's name begins when the tag starts at `at` (just after "<" or
// "</"): after an optional prefix and its colon. The prefix run is scanned
// once; text between two "<" is never scanned from two of them.
size_t nameStart(std::u16string_view xml, size_t at, bool dashInPrefix) {
    size_t i = at;
    while (i < xml.size() && (asciiAlnum(xml[i]) || xml[i] == u'_' || (dashInPrefix && xml[i] == u'-'))) ++i;
    return i > at && i < xml.size() && xml[i] == u':' ? i + 1 : at;
}

constexpr std::u16string_view COMMENT_OPEN = u"<!--";
constexpr std::u16string_view COMMENT_CLOSE = u"-->";
constexpr std::u16string_view PI_OPEN = u"<?";
constexpr std::u16string_view PI_CLOSE = u"?>";
constexpr std::u16string_view CDATA_OPEN = u"<![CDATA[";
constexpr std::u16string_view CDATA_CLOSE = u"]]>";

bool startsAt(std::u16string_view xml, size_t at, std::u16string_view s) { return xml.substr(at).starts_with(s); }

// The end of a section opened by `open` at `at`, closed by the first `close`
// after it: just after the close, or the text's end when it never closes.
size_t sectionEnd(std::u16string_view xml, size_t at, std::u16string_view open, std::u16string_view close) {
    const size_t found = xml.find(close, at + open.size());
    return found == std::u16string_view::npos ? xml.size() : found + close.size();
}

// The end of a markup declaration such as "<!DOCTYPE d [ ... ]>": its ">"
// outside quotes and outside the internal subset, whose comments are skipped.
size_t declarationEnd(std::u16string_view xml, size_t at) {
    int depth = 0;
    for (size_t i = at + 2; i < xml.size(); ++i) {
        const char16_t c = xml[i];
        if (c == u'"' || c == u'\'') {
            const size_t q = xml.find(c, i + 1);
            if (q == std::u16string_view::npos) return xml.size();
            i = q;
        } else if (c == u'<' && startsAt(xml, i, COMMENT_OPEN)) {
            i = sectionEnd(xml, i, COMMENT_OPEN, COMMENT_CLOSE) - 1;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            --depth;
        } else if (c == u'>' && depth <= 0) {
            return i + 1;
        }
    }
    return xml.size();
}

// What the "<" at `lt` opens.
enum class Markup { Tag, Comment, Instruction, CData, Declaration };

Markup markupAt(std::u16string_view xml, size_t lt) {
    if (lt + 1 >= xml.size()) return Markup::Tag;
    if (xml[lt + 1] == u'?') return Markup::Instruction;
    if (xml[lt + 1] != u'!') return Markup::Tag;
    if (startsAt(xml, lt, COMMENT_OPEN)) return Markup::Comment;
    if (startsAt(xml, lt, CDATA_OPEN)) return Markup::CData;
    return Markup::Declaration;
}

// Where the comment, processing instruction, CDATA section or declaration
// that begins at `lt` ends (its text is never read as elements).
size_t hiddenEnd(std::u16string_view xml, size_t lt, Markup kind) {
    switch (kind) {
        case Markup::Comment: return sectionEnd(xml, lt, COMMENT_OPEN, COMMENT_CLOSE);
        case Markup::Instruction: return sectionEnd(xml, lt, PI_OPEN, PI_CLOSE);
        case Markup::CData: return sectionEnd(xml, lt, CDATA_OPEN, CDATA_CLOSE);
        case Markup::Declaration: return declarationEnd(xml, lt);
        case Markup::Tag: break;
    }
    return lt;
}

// The next "<" at or after `pos` that begins a tag (or a closing tag),
// stepping over comments, processing instructions, CDATA sections and
// declarations; npos when there is none.
size_t nextTag(std::u16string_view xml, size_t pos) {
    while (pos < xml.size()) {
        const size_t lt = xml.find(u'<', pos);
        if (lt == std::u16string_view::npos) return lt;
        const Markup kind = markupAt(xml, lt);
        if (kind == Markup::Tag) return lt;
        pos = hiddenEnd(xml, lt, kind);
    }
    return std::u16string_view::npos;
}

bool nameAt(std::u16string_view xml, size_t at, std::u16string_view name) {
    return xml.size() - at >= name.size() && sameName(xml.substr(at, name.size()), name);
}

struct OpenTag {
    size_t begin;  // the "<"
    size_t end;    // just after its ">"
};

// What the tag whose name would begin at `at` is for `name`.
struct Probe {
    enum Kind { Other, Open, Empty, Unended } kind;
    size_t end;  // just after the tag's ">" (Open and Empty)
};

Probe probeOpen(std::u16string_view xml, size_t at, std::u16string_view name) {
    if (!nameAt(xml, at, name)) return {Probe::Other, 0};
    const size_t after = at + name.size();
    if (after >= xml.size()) return {Probe::Unended, 0};
    if (xml[after] == u'>') return {Probe::Open, after + 1};
    if (!xmlSpace(xml[after])) return {Probe::Other, 0};
    const size_t gt = xml.find(u'>', after);
    if (gt == std::u16string_view::npos) return {Probe::Unended, 0};
    return {xml[gt - 1] == u'/' ? Probe::Empty : Probe::Open, gt + 1};
}

// The first opening tag `name` at or after `from`. A tag without its ">"
// ends the search (no ">" follows, so no later tag ends either); "<x ... />"
// opens nothing, and every candidate before its ">" ends at it too.
std::optional<OpenTag> findOpen(std::u16string_view xml, std::u16string_view name, size_t from, bool dashInPrefix) {
    size_t pos = from;
    while (pos < xml.size()) {
        const size_t lt = nextTag(xml, pos);
        if (lt == std::u16string_view::npos) return std::nullopt;
        const Probe p = probeOpen(xml, nameStart(xml, lt + 1, dashInPrefix), name);
        if (p.kind == Probe::Open) return OpenTag{lt, p.end};
        if (p.kind == Probe::Unended) return std::nullopt;
        pos = p.kind == Probe::Empty ? p.end : lt + 1;
    }
    return std::nullopt;
}

struct CloseTag {
    size_t begin;
    size_t end;
};

// The first closing tag `name` at or after `from`.
std::optional<CloseTag> findClose(std::u16string_view xml, std::u16string_view name, size_t from) {
    size_t pos = from;
    while (pos < xml.size()) {
        const size_t lt = nextTag(xml, pos);
        if (lt == std::u16string_view::npos) return std::nullopt;
        pos = lt + 1;
        if (lt + 1 >= xml.size() || xml[lt + 1] != u'/') continue;
        pos = lt + 2;
        const size_t at = nameStart(xml, lt + 2, true);
        if (!nameAt(xml, at, name)) continue;
        size_t i = at + name.size();
        while (i < xml.size() && xmlSpace(xml[i])) ++i;
        if (i < xml.size() && xml[i] == u'>') return CloseTag{lt, i + 1};
    }
    return std::nullopt;
}

struct Entity {
    std::u16string_view name;  // between "&" and ";", inclusive of ";"
    char16_t ch;
};

constexpr std::array<Entity, 5> ENTITIES{{
    {u"lt;", u'<'},
    {u"gt;", u'>'},
    {u"quot;", u'"'},
    {u"apos;", u'\''},
    {u"amp;", u'&'},
}};

}  // namespace

namespace {

// Appends `text` with the five entities decoded.
void appendDecoded(std::u16string& out, std::u16string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find(u'&', i);
        if (amp == std::u16string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, amp - i));
        i = amp + 1;
        const std::u16string_view rest = text.substr(i);
        const Entity* hit = nullptr;
        for (const Entity& e : ENTITIES)
            if (rest.starts_with(e.name)) hit = &e;
        if (hit == nullptr) {
            out.push_back(u'&');
            continue;
        }
        out.push_back(hit->ch);
        i += hit->name.size();
    }
}

}  // namespace

std::u16string xmlDecode(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t lt = text.find(u'<', i);
        const size_t stop = lt == std::u16string_view::npos ? text.size() : lt;
        appendDecoded(out, text.substr(i, stop - i));
        if (stop == text.size()) break;
        const Markup kind = markupAt(text, lt);
        if (kind == Markup::Tag) {  // markup inside a value stays as written
            out.push_back(u'<');
            i = lt + 1;
            continue;
        }
        if (kind != Markup::CData) {
            i = hiddenEnd(text, lt, kind);
            continue;
        }
        // A CDATA section is text as written, entities and all (to the end when it never closes).
        const size_t from = lt + CDATA_OPEN.size();
        const size_t close = text.find(CDATA_CLOSE, from);
        const size_t to = close == std::u16string_view::npos ? text.size() : close;
        out.append(text.substr(from, to - from));
        i = close == std::u16string_view::npos ? text.size() : close + CDATA_CLOSE.size();
    }
    return std::u16string(trimAll(out));
}

std::u16string xmlEscape(std::u16string_view text) {
    struct Out {
        std::u16string s;
        void put(std::u16string_view piece) { s.append(piece); }
    } out;
    out.s.reserve(text.size() + text.size() / 8);
    xmlEscapeTo(out, text);
    return std::move(out.s);
}

std::optional<std::u16string> xmlAttribute(std::u16string_view tag, std::u16string_view name) {
    size_t i = 1;
    while (i < tag.size() && !xmlSpace(tag[i]) && tag[i] != u'>' && tag[i] != u'/') ++i;  // the element's name
    for (;;) {
        while (i < tag.size() && xmlSpace(tag[i])) ++i;
        const size_t nameBegin = i;
        while (i < tag.size() && tag[i] != u'=' && !xmlSpace(tag[i]) && tag[i] != u'>' && tag[i] != u'/') ++i;
        if (i == nameBegin) return std::nullopt;
        const std::u16string_view attr = tag.substr(nameBegin, i - nameBegin);
        while (i < tag.size() && xmlSpace(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != u'=') return std::nullopt;
        ++i;
        while (i < tag.size() && xmlSpace(tag[i])) ++i;
        if (i >= tag.size() || (tag[i] != u'"' && tag[i] != u'\'')) return std::nullopt;
        const size_t close = tag.find(tag[i], i + 1);
        if (close == std::u16string_view::npos) return std::nullopt;
        const std::u16string_view value = tag.substr(i + 1, close - i - 1);
        i = close + 1;
        const size_t local = nameStart(attr, 0, true);
        if (sameName(attr.substr(local), name)) return xmlDecode(value);
    }
}

std::optional<XmlElement> xmlFind(std::u16string_view xml, std::u16string_view name, size_t from) {
    const auto open = findOpen(xml, name, from, true);
    if (!open) return std::nullopt;
    const auto close = findClose(xml, name, open->end);
    if (!close) return std::nullopt;
    return XmlElement{open->begin, open->end, close->begin, close->end};
}

std::u16string_view xmlInner(std::u16string_view xml, std::u16string_view name) {
    const auto el = xmlFind(xml, name);
    return el ? xml.substr(el->innerBegin, el->innerEnd - el->innerBegin) : std::u16string_view{};
}

std::u16string xmlTag(std::u16string_view xml, std::u16string_view name) { return xmlDecode(xmlInner(xml, name)); }

std::vector<std::u16string_view> xmlBlocks(std::u16string_view xml, std::u16string_view name) {
    std::vector<std::u16string_view> out;
    size_t pos = 0;
    while (const auto el = xmlFind(xml, name, pos)) {
        out.push_back(xml.substr(el->innerBegin, el->innerEnd - el->innerBegin));
        pos = el->end;
    }
    return out;
}

void xmlFirstOpenTags(std::u16string_view xml, std::span<const std::u16string_view> names, std::span<size_t> at) {
    size_t left = names.size();
    for (size_t i = 0; i < names.size(); ++i) at[i] = std::u16string_view::npos;
    size_t pos = 0;
    while (left > 0 && pos < xml.size()) {
        const size_t lt = nextTag(xml, pos);
        if (lt == std::u16string_view::npos) return;
        const size_t nameAtLt = nameStart(xml, lt + 1, true);
        pos = lt + 1;
        for (size_t i = 0; i < names.size(); ++i) {
            if (at[i] != std::u16string_view::npos) continue;
            const Probe p = probeOpen(xml, nameAtLt, names[i]);
            if (p.kind == Probe::Unended) return;
            if (p.kind == Probe::Empty) pos = p.end;
            if (p.kind != Probe::Open) continue;
            at[i] = lt;
            --left;
        }
    }
}

bool xmlHasOpenTag(std::u16string_view xml, std::u16string_view name) {
    return findOpen(xml, name, 0, false).has_value();
}

}  // namespace quillmere
