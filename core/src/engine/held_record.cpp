// Fields read in place from an analysis's held text.
#include "held_record.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "engine_util.hpp"
#include "quillmere/field_values.hpp"

namespace quillmere {

HeldRecord::HeldRecord(const AnalysisResult& result, int32_t line)
    : text_(*result.text),
      start_(result.lines.start(static_cast<size_t>(line - 1))),
      length_(std::min<uint32_t>(result.lines.length(static_cast<size_t>(line - 1)), RECORD_LENGTH)) {}

HeldRecord::Span HeldRecord::columns(const FieldDef& f) const {
    const auto first = std::min<size_t>(static_cast<size_t>(f.start - 1), length_);
    const auto last = std::min<size_t>(static_cast<size_t>(f.end), length_);
    return {start_ + first, last - first};
}

// The blanks that fill a short record are trimmed away with the field's own
// white space, so the trimmed value needs only the units inside the record.
HeldRecord::Span HeldRecord::trimmed(const FieldDef& f) const {
    Span s = columns(f);
    if (!text_.isAscii()) {
        const std::u16string_view v = trimAll(text_.units().substr(s.from, s.count));
        return {static_cast<size_t>(v.data() - text_.units().data()), v.size()};
    }
    const std::string_view bytes = text_.bytes();
    // Blanks and printable ASCII answer at once; only control bytes ask isTrimSpace.
    const auto space = [&](size_t i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        return c == ' ' || ((c < ' ' || c >= 0x7F) && isTrimSpace(c));
    };
    // A field's trailing blanks, eight at a time first.
    for (uint64_t word = 0; s.count >= 8; s.count -= 8) {
        std::memcpy(&word, bytes.data() + s.from + s.count - 8, 8);
        if (word != 0x2020202020202020ULL) break;
    }
    while (s.count > 0 && space(s.from + s.count - 1)) --s.count;
    while (s.count > 0 && space(s.from)) ++s.from, --s.count;
    return s;
}

std::u16string_view HeldRecord::value(const FieldDef& f, std::u16string& scratch) const {
    const Span s = trimmed(f);
    if (!text_.isAscii()) return text_.units().substr(s.from, s.count);
    scratch.resize(s.count);
    text_.copy(s.from, s.count, scratch.data());
    return scratch;
}

std::string_view HeldRecord::valueBytes(const FieldDef& f) const {
    const Span s = trimmed(f);
    return text_.bytes().substr(s.from, s.count);
}

void HeldRecord::appendValue(std::u16string& out, const FieldDef& f) const {
    const Span s = trimmed(f);
    const size_t at = out.size();
    out.resize(at + s.count);
    text_.copy(s.from, s.count, out.data() + at);
}

void HeldRecord::appendRaw(std::u16string& out, const FieldDef& f) const {
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(f.width()));
    readUnits(text_, start_, length_, static_cast<size_t>(f.start - 1), static_cast<size_t>(f.width()),
              out.data() + at);
}

const RecordLayout& HeldRecord::addendaLayout() const {
    std::array<char16_t, 3> head{};
    readUnits(text_, start_, length_, 0, head.size(), head.data());
    return quillmere::addendaLayout(std::u16string_view(head.data(), head.size()));
}

}  // namespace quillmere
