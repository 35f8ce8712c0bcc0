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
        if (close == std::u16string_view::npos) break;
        out.append(tmpl.substr(pos, open - pos));
        if (next != values.end()) out.append(*next++);
        pos = close + 1;
    }
    if (pos < tmpl.size()) out.append(tmpl.substr(pos));
    return out;
}

}  // namespace quillmere
