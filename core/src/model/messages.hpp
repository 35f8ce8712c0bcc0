// Filling message templates: each ${...} placeholder is replaced, in order,
// by the value given for it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "quillmere/field_values.hpp"

namespace quillmere {

// Replaces each ${...} of `tmpl`, left to right, by the next of `values`.
std::u16string fillMessage(std::u16string_view tmpl, std::initializer_list<std::u16string_view> values);

}  // namespace quillmere
