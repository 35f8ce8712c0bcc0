// Filling message templates by name: each ${name} placeholder takes the value
// given for that name, wherever it stands and however often.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "quillmere/field_values.hpp"

namespace quillmere {

// One value of a message: the name of its placeholder and the text put there.
struct MessageValue {
    std::u16string_view name;
    std::u16string_view value;
};

// Replaces each ${name} of `tmpl` by the value given for `name` (a value with
// no name stands for none given). Every placeholder must have a value and every
// value a placeholder: a placeholder without one is left as written, and each
// fault is told to the handler of onMessageFault.
std::u16string fillMessage(std::u16string_view tmpl, std::initializer_list<MessageValue> values);

// What fillMessage calls with the template and a sentence for each fault of a
// fill; none by default. The tests set one that fails the test, so that any
// fill they reach with a name that is not the template's is found.
using MessageFaultHandler = void (*)(std::u16string_view tmpl, const std::u16string& fault);
void onMessageFault(MessageFaultHandler handler);

}  // namespace quillmere
