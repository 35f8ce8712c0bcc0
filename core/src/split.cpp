// Record splitting and the small value helpers shared by the engine and the tools.
#include "quillmere/split.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "engine_util.hpp"
#include "issue_sink.hpp"

namespace quillmere {

std::u16string_view lineEndingName(LineEnding e) {
    switch (e) {
        case LineEnding::CRLF: return u"CRLF";
        case LineEnding::LF: return u"LF";
        case LineEnding::CR: return u"CR";
        case LineEnding::None: break;
    }
    return u"none";
}

namespace {

// Index of the first unit at or after `from` outside printable ASCII (line
// breaks among them), or the text's size. Records are printable, so the scan
// looks at four units at a time and only then at each unit.
size_t findUnprintable(const char16_t* p, size_t from, size_t n) {
    size_t i = from;
    for (; i + 4 <= n; i += 4) {
        uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        if ((lanes::below(word, 0x20) | lanes::above(word, 0x7E)) != 0) break;
    }
    for (; i < n; ++i) {
        if (p[i] < 0x20 || p[i] > 0x7E) return i;
    }
    return n;
}

bool isBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// Notes line `line` as holding a unit outside printable ASCII (once).
void mark(std::vector<uint32_t>* marks, size_t line) {
    if (marks != nullptr && (marks->empty() || marks->back() != line)) marks->push_back(static_cast<uint32_t>(line));
}

void cutEvery94(std::u16string_view text, SplitResult& out, std::vector<uint32_t>* marks) {
    const size_t n = static_cast<size_t>(RECORD_LENGTH);
    out.lines.reserve(text.size() / n + 1);
    for (size_t pos = 0; pos < text.size(); pos += n) {
        const std::u16string_view line = text.substr(pos, n);
        if (findUnprintable(line.data(), 0, line.size()) < line.size()) mark(marks, out.lines.size());
        out.lines.push_back(line);
    }
    if (text.size() > n) {
        out.issues.push_back(issueOf(issue::NO_LINE_BREAKS, std::u16string(issue::NO_LINE_BREAKS.message)));
    }
}

// Cuts at CR, LF and CR LF; false when the text holds no line break at all.
bool cutAtBreaks(std::u16string_view text, SplitResult& out, std::vector<uint32_t>* marks) {
    const char16_t* p = text.data();
    const size_t n = text.size();
    // CR LF as soon as one CR is followed by LF; else LF when any LF; else CR.
    bool sawCrlf = false;
    bool sawLf = false;
    bool sawBreak = false;
    out.lines.reserve(n / (RECORD_LENGTH + 1) + 1);
    size_t start = 0;
    for (size_t at = findUnprintable(p, 0, n); at < n; at = findUnprintable(p, at + 1, n)) {
        if (!isBreak(p[at])) {
            mark(marks, out.lines.size());
            continue;
        }
        sawBreak = true;
        out.lines.push_back(text.substr(start, at - start));
        if (p[at] == u'\r' && at + 1 < n && p[at + 1] == u'\n') {
            sawCrlf = true;
            ++at;
        } else {
            sawLf = sawLf || p[at] == u'\n';
        }
        start = at + 1;
    }
    if (!sawBreak) return false;
    out.lineEnding = sawCrlf ? LineEnding::CRLF : sawLf ? LineEnding::LF : LineEnding::CR;
    out.lines.push_back(text.substr(start));
    while (!out.lines.empty() && out.lines.back().empty()) out.lines.pop_back();
    return true;
}

SplitResult split(std::u16string_view text, std::vector<uint32_t>* marks) {
    SplitResult out;
    if (!text.empty() && text.front() == u'\uFEFF') {
        text.remove_prefix(1);
        out.issues.push_back(issueOf(issue::BOM, std::u16string(issue::BOM.message), 1));
    }
    if (!cutAtBreaks(text, out, marks)) {
        out.lines.clear();
        if (marks != nullptr) marks->clear();
        cutEvery94(text, out, marks);
    }
    return out;
}

}  // namespace

SplitResult splitRecords(std::u16string_view text) { return split(text, nullptr); }

SplitResult splitRecords(std::u16string_view text, std::vector<uint32_t>& unprintable) {
    unprintable.clear();
    return split(text, &unprintable);
}

}  // namespace quillmere
