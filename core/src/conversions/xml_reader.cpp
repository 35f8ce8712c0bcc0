/*
 * Walks an XML 1.0 text once from start to end, checks it, and reports open tags, text and
 * closings through the caller's callbacks without building a tree. Reader keeps one position, a
 * stack of open elements and a stack of namespace bindings, and the two stacks grow and shrink
 * together. The first fault is thrown as Failed, which readXml turns into a line number and a
 * reason. Events are sent during the walk, so a caller may have received many before a fault is
 * returned. Attribute values are checked during the walk but decoded only when xmlAttributeValue
 * is asked for them.
 */
#include "xml_reader.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace quillmere {

namespace {

namespace reason {
// These views refer to string literals, which live as long as the program, so a reason stays valid
// after the reader is gone.
constexpr std::u16string_view CHARACTER = u"a character that XML does not allow";
constexpr std::u16string_view UNDECODED = u"bytes that are not valid UTF-8 or UTF-16 (read as U+FFFD)";
constexpr std::u16string_view DECLARATION = u"the XML declaration is malformed or not at the very start";
constexpr std::u16string_view VERSION = u"only XML version 1.0 is read";
constexpr std::u16string_view ENCODING = u"the declared encoding is not UTF-8 or UTF-16";
constexpr std::u16string_view DOCTYPE = u"a DOCTYPE or other declaration, which a payment message does not carry";
constexpr std::u16string_view OUTSIDE = u"text outside the root element";
constexpr std::u16string_view NO_ROOT = u"no root element";
constexpr std::u16string_view NAME = u"a malformed name";
constexpr std::u16string_view TAG = u"a malformed tag";
constexpr std::u16string_view ATTRIBUTE = u"a malformed attribute (each needs a name, \"=\" and a quoted value)";
constexpr std::u16string_view REPEATED = u"an attribute given twice in one tag";
constexpr std::u16string_view LT_IN_VALUE = u"\"<\" inside an attribute value";
constexpr std::u16string_view REFERENCE =
    u"a reference other than &lt; &gt; &amp; &quot; &apos; or a character reference to an allowed character";
constexpr std::u16string_view MISMATCH = u"a closing tag that does not match the element it closes";
constexpr std::u16string_view UNCLOSED = u"the text ends before every element is closed";
constexpr std::u16string_view COMMENT = u"a malformed comment";
constexpr std::u16string_view INSTRUCTION = u"a malformed processing instruction";
constexpr std::u16string_view CDATA = u"a CDATA section that is not closed";
constexpr std::u16string_view CDATA_END = u"\"]]>\" in character data";
constexpr std::u16string_view PREFIX = u"a namespace prefix that is not declared";
constexpr std::u16string_view NAMESPACE = u"a namespace declaration that XML does not allow";
// The number is written out in the text, so it has to be changed together with XML_MAX_DEPTH.
constexpr std::u16string_view DEPTH = u"elements nested more than 256 deep";
}  // namespace reason

// The two reserved namespaces: declare() allows the first only for the prefix xml and refuses the
// second for every prefix.
constexpr std::u16string_view XML_NS = u"http://www.w3.org/XML/1998/namespace";
constexpr std::u16string_view XMLNS_NS = u"http://www.w3.org/2000/xmlns/";

bool space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
// Names are limited to ASCII letters, digits and a few signs, fewer than XML allows. The colon is
// left out because qname() treats it as the divider between prefix and local name.
bool nameStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool nameChar(char16_t c) { return nameStart(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-'; }

// Folds only ASCII letters, so the result does not depend on a locale: "utf-8" equals "UTF-8".
bool sameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The replacement character: what the text's decoding put for bytes that are
// not valid in its encoding, which a conforming reader refuses. Written as
// itself it is refused too (it cannot be told apart); a character reference
// to it is read.
constexpr char16_t UNDECODED_UNIT = 0xFFFD;

// How many units the character at `i` takes when XML allows it (2 for a
// surrogate pair), 0 when it does not (nor U+FFFD).
size_t charUnits(std::u16string_view s, size_t i) {
    const char16_t c = s[i];
    if (c >= 0x20 && c < 0xD800) return 1;
    if (c == u'\t' || c == u'\n' || c == u'\r') return 1;
    // Stops short of U+FFFD, which leaves out U+FFFE and U+FFFF as well.
    if (c >= 0xE000) return c < UNDECODED_UNIT ? 1 : 0;
    // A high surrogate counts only with a low one right after it. A lone half, of either kind,
    // falls through to 0.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) return 2;
    return 0;
}

// Judges the number in a character reference. Unlike charUnits it takes U+FFFD, since a reference
// states that character on purpose.
bool allowedCodePoint(uint32_t v) {
    return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) || (v >= 0xE000 && v <= 0xFFFD) ||
           (v >= 0x10000 && v <= 0x10FFFF);
}

void appendCodePoint(std::u16string& out, uint32_t v) {
    if (v < 0x10000) {
        out.push_back(static_cast<char16_t>(v));
        return;
    }
    // Splits a value above 0xFFFF into a surrogate pair. For 0x1F600 the rest is 0xF600, its upper
    // bits 0x3D give 0xD83D, and its lower ten bits 0x200 give 0xDE00.
    v -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
}

// The reference that begins at `amp` ("&"), decoded into `out`; the index
// just after its ";", or npos when it is not one XML allows without a DTD.
size_t decodeReference(std::u16string_view s, size_t amp, std::u16string& out) {
    // The semicolon is part of each name, so "&lt" without one does not match.
    static constexpr std::pair<std::u16string_view, char16_t> NAMED[] = {
        {u"lt;", u'<'}, {u"gt;", u'>'}, {u"amp;", u'&'}, {u"quot;", u'"'}, {u"apos;", u'\''}};
    const std::u16string_view rest = s.substr(amp + 1);
    for (const auto& [name, ch] : NAMED) {
        if (!rest.starts_with(name)) continue;
        out.push_back(ch);
        return amp + 1 + name.size();
    }
    if (rest.empty() || rest[0] != u'#') return std::u16string_view::npos;
    // Only a lower-case x marks hexadecimal. In "&#X41;" the X is read as a decimal digit and
    // refused.
    const bool hex = rest.size() > 1 && rest[1] == u'x';
    size_t i = hex ? 2 : 1;
    const size_t first = i;
    uint32_t v = 0;
    for (; i < rest.size() && rest[i] != u';'; ++i) {
        const char16_t c = rest[i];
        int d = -1;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
        if (d < 0) return std::u16string_view::npos;
        v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        // Checking after every digit also keeps v from overflowing: the largest value carried on,
        // 0x10FFFF, times 16 plus 15 still fits in 32 bits.
        if (v > 0x10FFFF) return std::u16string_view::npos;
    }
    // Refuses a reference with no digits ("&#;"), one with no semicolon, and one to a character
    // XML does not allow, such as "&#0;".
    if (i == first || i >= rest.size() || !allowedCodePoint(v)) return std::u16string_view::npos;
    appendCodePoint(out, v);
    // Counts the "&" and the ";" on top of i. For "&#65;" at 0, i is 3 in the rest, so the result
    // is 5.
    return amp + 1 + i + 1;
}

// The prefix is a view into the text being read, but the uri is owned because decoding may change
// it.
struct Binding {
    std::u16string_view prefix;  // empty: the default namespace
    std::u16string uri;
    size_t shadowed;  // the binding of the prefix it hides, or npos
};

constexpr size_t NONE = static_cast<size_t>(-1);

// The name is kept as written, for comparison with the closing tag. The count tells endElement how
// far to cut the bindings back.
struct OpenElement {
    std::u16string_view qname;
    size_t bindings;  // how many bindings were in force before it
};

// Thrown inside Reader and caught in readXml. The position is an index into the text, and it
// becomes a line number only there.
struct Failed {
    size_t at;
    std::u16string_view reason;
};

class Reader {
public:
    // Keeps a view and a reference, so both the text and the events must outlive the reader.
    Reader(std::u16string_view xml, const XmlEvents& events) : s_(xml), ev_(events) {}

    // The walk; throws Failed at the first fault.
    void run() {
        if (!s_.empty() && s_[0] == 0xFEFF) i_ = 1;
        // The white space test keeps "<?xml-stylesheet" from being taken for the declaration;
        // miscellany() then reads it as an ordinary instruction.
        if (s_.substr(i_).starts_with(u"<?xml") && i_ + 5 < s_.size() && space(s_[i_ + 5])) declaration();
        miscellany();
        if (i_ >= s_.size()) fail(reason::NO_ROOT);
        element();
        miscellany();
        if (i_ < s_.size()) fail(reason::OUTSIDE);
    }

private:
    // Reports the current position, so a caller that has already moved past the fault uses failAt.
    [[noreturn]] void fail(std::u16string_view why) const { throw Failed{i_, why}; }
    [[noreturn]] void failAt(size_t at, std::u16string_view why) const { throw Failed{at, why}; }
    // Why the character at `at` is refused (charUnits gave 0).
    [[noreturn]] void failChar(size_t at) const {
        failAt(at, s_[at] == UNDECODED_UNIT ? reason::UNDECODED : reason::CHARACTER);
    }

    bool at(std::u16string_view lit) const { return s_.substr(i_).starts_with(lit); }
    void skipSpace() {
        while (i_ < s_.size() && space(s_[i_])) ++i_;
    }
    // The position moves only on a match, so a failure points at the place where the literal was
    // due.
    void expect(std::u16string_view lit, std::u16string_view why) {
        if (!at(lit)) fail(why);
        i_ += lit.size();
    }

    // A qualified name at i_: NCName, or NCName ":" NCName.
    std::u16string_view qname() {
        const size_t from = i_;
        for (int part = 0; part < 2; ++part) {
            if (i_ >= s_.size() || !nameStart(s_[i_])) fail(reason::NAME);
            while (i_ < s_.size() && nameChar(s_[i_])) ++i_;
            // Stops after the second part, so "a:b:c" yields "a:b" and leaves ":c" for the caller
            // to refuse. A colon with no name after it fails at the start of the next round.
            if (part == 1 || i_ >= s_.size() || s_[i_] != u':') break;
            ++i_;
        }
        return s_.substr(from, i_ - from);
    }

    // A quoted literal of the declaration: its text.
    std::u16string_view quoted(std::u16string_view why) {
        // The characters inside need no check here, as declaration() compares each value with a
        // fixed set.
        if (i_ >= s_.size() || (s_[i_] != u'"' && s_[i_] != u'\'')) fail(why);
        const size_t close = s_.find(s_[i_], i_ + 1);
        if (close == std::u16string_view::npos) fail(why);
        const std::u16string_view v = s_.substr(i_ + 1, close - i_ - 1);
        i_ = close + 1;
        return v;
    }

    // One pseudo-attribute of the declaration, when `name` comes next.
    std::optional<std::u16string_view> pseudo(std::u16string_view name) {
        const size_t from = i_;
        skipSpace();
        // White space must come before the name. When it is missing or another name follows, the
        // position goes back, so the next optional part can be tried from the same place.
        if (i_ == from || !at(name)) {
            i_ = from;
            return std::nullopt;
        }
        i_ += name.size();
        skipSpace();
        expect(u"=", reason::DECLARATION);
        skipSpace();
        return quoted(reason::DECLARATION);
    }

    // <?xml version="1.0" encoding="..." standalone="..."?>
    void declaration() {
        i_ += 5;
        // The three parts are tried in a fixed order and only the version is required. One out of
        // order is left unread and fails at the closing "?>".
        const auto version = pseudo(u"version");
        if (!version) fail(reason::DECLARATION);
        if (*version != u"1.0") fail(reason::VERSION);
        if (const auto encoding = pseudo(u"encoding")) {
            // The name is only compared. The text is already in UTF-16 units, so nothing is
            // decoded by it.
            if (!sameIgnoringCase(*encoding, u"UTF-8") && !sameIgnoringCase(*encoding, u"UTF-16")) {
                fail(reason::ENCODING);
            }
        }
        if (const auto standalone = pseudo(u"standalone")) {
            if (*standalone != u"yes" && *standalone != u"no") fail(reason::DECLARATION);
        }
        skipSpace();
        expect(u"?>", reason::DECLARATION);
    }

    // White space, comments and processing instructions outside the root.
    void miscellany() {
        for (;;) {
            skipSpace();
            // "<!--" has to be tested before "<!", or every comment would be refused as a
            // declaration. Anything else ends the loop without moving, and run() decides whether
            // it may stand there.
            if (at(u"<!--")) comment();
            else if (at(u"<?")) instruction();
            else if (at(u"<!")) fail(reason::DOCTYPE);
            else return;
        }
    }

    // Checks every character of [from, to) (a run with no markup).
    void checkChars(size_t from, size_t to) const {
        for (size_t k = from; k < to;) {
            const size_t n = charUnits(s_, k);
            if (n == 0) failChar(k);
            k += n;
        }
    }

    void comment() {
        const size_t from = i_ + 4;
        const size_t dashes = s_.find(u"--", from);
        // The first "--" must be the one that closes, so "a -- b" inside a comment and an ending
        // of "--->" are both refused. An unclosed comment is reported at the end of the text.
        if (dashes == std::u16string_view::npos || dashes + 2 >= s_.size() || s_[dashes + 2] != u'>') {
            failAt(dashes == std::u16string_view::npos ? s_.size() : dashes, reason::COMMENT);
        }
        checkChars(from, dashes);
        i_ = dashes + 3;
    }

    void instruction() {
        i_ += 2;
        const size_t nameAt = i_;
        if (i_ >= s_.size() || !nameStart(s_[i_])) fail(reason::INSTRUCTION);
        while (i_ < s_.size() && nameChar(s_[i_])) ++i_;
        // The name xml, in any mix of cases, is refused here because the declaration may stand
        // only at the very start.
        if (sameIgnoringCase(s_.substr(nameAt, i_ - nameAt), u"xml")) failAt(nameAt, reason::DECLARATION);
        const size_t end = s_.find(u"?>", i_);
        if (end == std::u16string_view::npos) fail(reason::INSTRUCTION);
        // Something must separate the name from its data, but "<?a?>" has no data and passes.
        if (end != i_ && !space(s_[i_])) fail(reason::INSTRUCTION);
        checkChars(i_, end);
        i_ = end + 2;
    }

    // Character data from i_ to the next "<" (or the end), told in pieces.
    void characterData() {
        // Text from run up to i_ has been checked but not yet sent. The caller has to join the
        // pieces: "a&amp;b" arrives as "a", "&" and "b".
        size_t run = i_;
        const auto flush = [&](size_t to) {
            if (to > run && ev_.text) ev_.text(s_.substr(run, to - run));
        };
        while (i_ < s_.size()) {
            const char16_t c = s_[i_];
            if (c == u'<') break;
            if (c == u'&') {
                flush(i_);
                scratch_.clear();
                const size_t next = decodeReference(s_, i_, scratch_);
                if (next == std::u16string_view::npos) fail(reason::REFERENCE);
                // The scratch buffer is reused for the next reference, so the callback must copy
                // what it wants to keep.
                if (ev_.text) ev_.text(scratch_);
                i_ = run = next;
                continue;
            }
            // A carriage return, with or without a line feed after it, is told as one line feed,
            // as XML requires. One written as "&#13;" takes the branch above and stays a carriage
            // return.
            if (c == u'\r') {
                flush(i_);
                if (ev_.text) ev_.text(u"\n");
                i_ += i_ + 1 < s_.size() && s_[i_ + 1] == u'\n' ? 2 : 1;
                run = i_;
                continue;
            }
            // Tested before the ordinary character check, which would let "]" through. Writing
            // "]]&gt;" is accepted.
            if (c == u']' && at(u"]]>")) fail(reason::CDATA_END);
            const size_t n = charUnits(s_, i_);
            if (n == 0) failChar(i_);
            i_ += n;
        }
        flush(i_);
    }

    void cdata() {
        i_ += 9;  // <![CDATA[
        const size_t end = s_.find(u"]]>", i_);
        if (end == std::u16string_view::npos) fail(reason::CDATA);
        // References are not decoded in here, so "&amp;" is told as those five characters. Only
        // line endings are changed.
        checkChars(i_, end);
        size_t run = i_;
        for (size_t k = i_; k < end; ++k) {
            if (s_[k] != u'\r') continue;
            if (k > run && ev_.text) ev_.text(s_.substr(run, k - run));
            if (ev_.text) ev_.text(u"\n");
            run = k + 1 < end && s_[k + 1] == u'\n' ? k + 2 : k + 1;
            // Steps back one because the loop adds one. In "a\r\nb" the return is at 1, run
            // becomes 3 and k becomes 2, so the next round starts at b.
            k = run - 1;
        }
        if (end > run && ev_.text) ev_.text(s_.substr(run, end - run));
        i_ = end + 3;
    }

    // The attributes of the tag being read, up to its ">" or "/>".
    void attributes() {
        attrs_.clear();
        for (;;) {
            const size_t before = i_;
            skipSpace();
            if (at(u">") || at(u"/>")) return;
            // Requires white space before each attribute, so a="1"b="2" is refused.
            if (i_ == before) fail(reason::TAG);
            XmlAttribute a;
            a.name = qname();
            skipSpace();
            expect(u"=", reason::ATTRIBUTE);
            skipSpace();
            if (i_ >= s_.size() || (s_[i_] != u'"' && s_[i_] != u'\'')) fail(reason::ATTRIBUTE);
            // Only the same kind of quote ends the value; the other kind may stand inside it.
            const char16_t quote = s_[i_++];
            const size_t from = i_;
            while (i_ < s_.size() && s_[i_] != quote) {
                if (s_[i_] == u'<') fail(reason::LT_IN_VALUE);
                if (s_[i_] == u'&') {
                    scratch_.clear();
                    // Decoded only to check it; the result is thrown away. The stored value stays
                    // a raw view, and xmlAttributeValue can rely on its references being correct.
                    const size_t next = decodeReference(s_, i_, scratch_);
                    if (next == std::u16string_view::npos) fail(reason::REFERENCE);
                    i_ = next;
                    continue;
                }
                const size_t n = charUnits(s_, i_);
                if (n == 0) failChar(i_);
                i_ += n;
            }
            if (i_ >= s_.size()) fail(reason::ATTRIBUTE);
            a.value = s_.substr(from, i_ - from);
            ++i_;
            attrs_.push_back(a);
        }
    }

    std::u16string_view uriOf(std::u16string_view prefix, size_t at) const {
        if (prefix == u"xml") return XML_NS;
        // The view points into bindings_, so it holds only until a binding is added or removed.
        if (const auto it = inForce_.find(prefix); it != inForce_.end()) return bindings_[it->second].uri;
        if (!prefix.empty()) failAt(at, reason::PREFIX);
        // No prefix and no default declaration means no namespace, given as an empty view.
        return {};
    }

    static std::pair<std::u16string_view, std::u16string_view> split(std::u16string_view qname) {
        const size_t colon = qname.find(u':');
        if (colon == std::u16string_view::npos) return {{}, qname};
        return {qname.substr(0, colon), qname.substr(colon + 1)};
    }

    // The namespace declarations of the tag at `tagAt`, put in force.
    void declare(size_t tagAt) {
        for (const XmlAttribute& a : attrs_) {
            const auto [prefix, local] = split(a.name);
            const bool isDefault = prefix.empty() && local == u"xmlns";
            if (!isDefault && prefix != u"xmlns") continue;
            // The tag passed here holds only this attribute, so its own value is decoded even when
            // the same name occurs twice in the real tag.
            std::u16string uri = *xmlAttributeValue(XmlOpenTag{{}, {}, std::span(&a, 1)}, a.name);
            const std::u16string_view bound = isDefault ? std::u16string_view{} : local;
            const bool xmlPrefix = bound == u"xml";
            // The prefix xml and its namespace may be bound only to each other. xmlns="" is
            // accepted and removes the default, while xmlns:p="" is refused.
            if (bound == u"xmlns" || uri == XMLNS_NS || (xmlPrefix != (uri == XML_NS)) || (!isDefault && uri.empty()))
                failAt(tagAt, reason::NAMESPACE);
            // The next index is taken before the push. If p is bound at 0 and an inner tag binds
            // it at 3, the entry already exists, so 0 is saved as shadowed and the map then moves
            // to 3.
            const auto [it, added] = inForce_.try_emplace(bound, bindings_.size());
            bindings_.push_back({bound, std::move(uri), added ? NONE : it->second});
            it->second = bindings_.size() - 1;
        }
    }

    // No two attributes share a qualified name, nor a namespace and local name.
    void checkRepeats(size_t tagAt) {
        // One attribute cannot repeat, but leaving here also skips its prefix check; startTag
        // makes that check itself.
        if (attrs_.size() < 2) return;
        keys_.clear();
        for (const XmlAttribute& a : attrs_) {
            const auto [prefix, local] = split(a.name);
            const bool declaration = prefix == u"xmlns" || (prefix.empty() && local == u"xmlns");
            // With a and b bound to the same namespace, a:x and b:x give equal keys and count as a
            // repeat. An attribute without a prefix has no namespace, whatever the default is.
            keys_.push_back({declaration      ? a.name
                             : prefix.empty() ? std::u16string_view{}
                                              : uriOf(prefix, tagAt),
                             declaration ? std::u16string_view{} : local, declaration});
        }
        // Sorting puts equal keys side by side, so a tag with many attributes does not need every
        // pair compared.
        std::sort(keys_.begin(), keys_.end());
        if (std::adjacent_find(keys_.begin(), keys_.end()) != keys_.end()) failAt(tagAt, reason::REPEATED);
    }

    // A start tag at i_ ("<" then a name); returns whether it was empty ("/>").
    bool startTag() {
        const size_t tagAt = i_;
        ++i_;
        const std::u16string_view name = qname();
        attributes();
        const bool empty = at(u"/>");
        // attributes() returns only in front of ">" or "/>", so nothing else can be skipped here.
        i_ += empty ? 2 : 1;
        if (open_.size() == XML_MAX_DEPTH) failAt(tagAt, reason::DEPTH);
        // The count is taken before declare() adds this tag's bindings, so endElement removes
        // exactly those. The declarations must then be in force before any name is resolved, as
        // they apply to their own tag too.
        open_.push_back({name, bindings_.size()});
        declare(tagAt);
        checkRepeats(tagAt);
        for (const XmlAttribute& a : attrs_) {
            const auto [prefix, local] = split(a.name);
            // Called only because it fails on an undeclared prefix; the result is not needed.
            if (!prefix.empty() && prefix != u"xmlns") uriOf(prefix, tagAt);
        }
        const auto [prefix, local] = split(name);
        if (prefix == u"xmlns") failAt(tagAt, reason::NAMESPACE);
        const std::u16string_view uri = uriOf(prefix, tagAt);
        // The views lead into the text, bindings_ and attrs_, and the last two change as the walk
        // goes on, so the callback must copy what it keeps.
        if (ev_.open) ev_.open(XmlOpenTag{local, uri, attrs_});
        // An empty element is closed at once, so each open event still gets its close event.
        if (empty) endElement();
        return empty;
    }

    void endElement() {
        // Undoes this element's bindings from the newest down: a prefix goes back to the binding
        // it hid, or leaves the map if it hid none. This must come before the resize, which
        // destroys the entries read here.
        for (size_t k = bindings_.size(); k-- > open_.back().bindings;) {
            if (bindings_[k].shadowed == NONE) inForce_.erase(bindings_[k].prefix);
            else inForce_[bindings_[k].prefix] = bindings_[k].shadowed;
        }
        bindings_.resize(open_.back().bindings);
        open_.pop_back();
        if (ev_.close) ev_.close();
    }

    void endTag() {
        i_ += 2;
        const std::u16string_view name = qname();
        skipSpace();
        expect(u">", reason::TAG);
        // Compares the names as written, so a different prefix is a mismatch even when both stand
        // for one namespace. There is an open element to compare with because element() calls this
        // only while open_ is not empty.
        if (name != open_.back().qname) fail(reason::MISMATCH);
        endElement();
    }

    // The root element and everything inside it.
    void element() {
        if (!at(u"<") || i_ + 1 >= s_.size() || !nameStart(s_[i_ + 1])) fail(reason::OUTSIDE);
        if (startTag()) return;
        // A loop with its own stack takes the place of recursion, so deep nesting does not use up
        // the call stack. It ends when the root is closed and popped.
        while (!open_.empty()) {
            if (i_ >= s_.size()) fail(reason::UNCLOSED);
            if (s_[i_] != u'<') characterData();
            else if (at(u"</")) endTag();
            else if (at(u"<!--")) comment();
            else if (at(u"<![CDATA[")) cdata();
            else if (at(u"<?")) instruction();
            else if (at(u"<!")) fail(reason::DOCTYPE);
            else startTag();
        }
    }

    // The order and the equality cover the same three parts, which checkRepeats needs for equal
    // keys to end up next to each other.
    struct Key {
        std::u16string_view uri, local;
        bool declaration;
        bool operator<(const Key& o) const {
            return std::tie(uri, local, declaration) < std::tie(o.uri, o.local, o.declaration);
        }
        bool operator==(const Key& o) const { return uri == o.uri && local == o.local && declaration == o.declaration; }
    };

    std::u16string_view s_;
    const XmlEvents& ev_;
    // The next unit to read, and also the place that fail() reports.
    size_t i_ = 0;
    std::vector<OpenElement> open_;
    std::vector<Binding> bindings_;
    // Each prefix's binding in force (an index into bindings_), so that a
    // lookup does not walk every declaration: a root declaring many prefixes
    // above many elements stays linear. Ordered, so no crafted names collide.
    std::map<std::u16string_view, size_t, std::less<>> inForce_;
    // Refilled for each tag, so its memory is reused and its content lasts only until the next
    // start tag.
    std::vector<XmlAttribute> attrs_;
    std::vector<Key> keys_;
    std::u16string scratch_;
};

int64_t lineAt(std::u16string_view s, size_t at) {
    return 1 + static_cast<int64_t>(
                   std::count(s.begin(), s.begin() + static_cast<ptrdiff_t>(std::min(at, s.size())), u'\n'));
}

}  // namespace

// Looks for the name as written, prefix included. It expects a tag from Reader, whose checks
// guarantee that decodeReference finds a valid reference.
std::optional<std::u16string> xmlAttributeValue(const XmlOpenTag& tag, std::u16string_view name) {
    for (const XmlAttribute& a : tag.attributes) {
        if (a.name != name) continue;
        std::u16string out;
        const std::u16string_view v = a.value;
        for (size_t i = 0; i < v.size();) {
            const char16_t c = v[i];
            if (c == u'&') {
                i = decodeReference(v, i, out);
            } else if (c == u'\r' || c == u'\n' || c == u'\t') {
                // Each literal tab or line ending becomes one space, with "\r\n" counted as one. A
                // line feed written as "&#10;" is decoded above and stays a line feed.
                out.push_back(u' ');
                i += c == u'\r' && i + 1 < v.size() && v[i + 1] == u'\n' ? 2 : 1;
            } else {
                out.push_back(c);
                ++i;
            }
        }
        return out;
    }
    // Tells a missing attribute from an empty one, which gives an empty string.
    return std::nullopt;
}

// An empty result means the whole text was read without a fault. Only Failed is caught, so an
// exception thrown by a callback passes through to the caller.
std::optional<XmlFault> readXml(std::u16string_view xml, const XmlEvents& events) {
    Reader reader(xml, events);
    try {
        reader.run();
    } catch (const Failed& f) {
        return XmlFault{lineAt(xml, f.at), f.reason};
    }
    return std::nullopt;
}

}  // namespace quillmere
