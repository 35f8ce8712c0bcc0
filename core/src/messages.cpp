// Filling the engine's message texts.
#include "messages.hpp"

namespace quillmere {

std::u16string fillMessage(std::u16string_view tmpl, std::initializer_list<std::u16string_view> values) {
    std::u16string out;
    out.reserve(tmpl.size() + 32);
    auto next = values.begin();
    size_t pos = 0;
    while (pos < tmpl.size()) {
        const size_t open = tmpl.find(u"${", pos);
        const size_t close = open == std::u16string_view::npos ? open : tmpl.find(u'}', open);
        // An opening without a closing brace ends the loop too; the rest, from `pos` on, is then
        // copied as it stands.
        if (close == std::u16string_view::npos) break;
        out.append(tmpl.substr(pos, open - pos));
        // The name inside the braces is not looked at. Once the values run out, further
        // placeholders vanish; spare values are ignored.
        if (next != values.end()) out.append(*next++);
        pos = close + 1;
    }
    if (pos < tmpl.size()) out.append(tmpl.substr(pos));
    return out;
}

std::u16string decimal(int64_t v) {
    const bool negative = v < 0;
    // Negated as unsigned, since the lowest int64_t has no positive counterpart.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    char16_t buf[24];
    size_t i = sizeof(buf) / sizeof(buf[0]);
    // Runs at least once, so 0 gives "0".
    do {
        buf[--i] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative) buf[--i] = u'-';
    return std::u16string(buf + i, buf + sizeof(buf) / sizeof(buf[0]));
}

}  // namespace quillmere
