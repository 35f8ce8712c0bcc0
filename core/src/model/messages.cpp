// Filling the engine's message texts.
#include "messages.hpp"

#include <algorithm>
#include <vector>

namespace quillmere {

namespace {

// Calls `part(text)` for each stretch of `tmpl` outside placeholders and
// `hole(name)` for each placeholder, in order. A "${" without its "}" is text.
template <typename Part, typename Hole>
void walkTemplate(std::u16string_view tmpl, Part part, Hole hole) {
    // `pos` is where the unread text starts. For "Hi ${name}!" the first turn gives part("Hi "),
    // hole("name") and pos 10, and the line after the loop hands over "!". A placeholder at `pos`
    // itself gives an empty part first.
    size_t pos = 0;
    while (pos < tmpl.size()) {
        const size_t open = tmpl.find(u"${", pos);
        // A missing "${" carries npos over into `close`, so the one test below ends the loop for
        // either missing mark.
        const size_t close = open == std::u16string_view::npos ? open : tmpl.find(u'}', open);
        if (close == std::u16string_view::npos) break;
        part(tmpl.substr(pos, open - pos));
        hole(tmpl.substr(open + 2, close - open - 2));
        pos = close + 1;
    }
    if (pos < tmpl.size()) part(tmpl.substr(pos));
}

MessageFaultHandler& faultHandler() {
    static MessageFaultHandler handler = nullptr;
    return handler;
}

void tell(std::u16string_view tmpl, std::u16string fault) {
    if (faultHandler() != nullptr) faultHandler()(tmpl, fault);
}

}  // namespace

void onMessageFault(MessageFaultHandler handler) { faultHandler() = handler; }

std::u16string fillMessage(std::u16string_view tmpl, std::initializer_list<MessageValue> values) {
    std::u16string out;
    out.reserve(tmpl.size() + 32);
    // Marked by position, not by name: the search takes the first value of a name, so a second one
    // with the same name stays unmarked and is reported.
    std::vector<bool> used(values.size(), false);
    walkTemplate(
        tmpl, [&](std::u16string_view text) { out.append(text); },
        [&](std::u16string_view name) {
            const auto given =
                std::find_if(values.begin(), values.end(), [&](const MessageValue& v) { return v.name == name; });
            // The test for an empty name comes first, since a value without a name would otherwise
            // match "${}".
            if (name.empty() || given == values.end()) {
                out.append(u"${").append(name).append(u"}");
                tell(tmpl, u"no value for ${" + std::u16string(name) + u"}");
                return;
            }
            out.append(given->value);
            used[static_cast<size_t>(given - values.begin())] = true;
        });
    size_t k = 0;
    // `k++` must stay first in the condition, so that `k` keeps step with `v` for values without a
    // name too.
    for (const MessageValue& v : values)
        if (!used[k++] && !v.name.empty()) tell(tmpl, u"no placeholder for " + std::u16string(v.name));
    return out;
}

}  // namespace quillmere
