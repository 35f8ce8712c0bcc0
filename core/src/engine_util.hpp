// Small helpers shared by the walk and the validators of analyzeAch.
#pragma once

#include <cstdint>
#include <string_view>

#include "quillmere/layouts.hpp"
#include "quillmere/split.hpp"

namespace quillmere {

// The field of `layout` with `key`; the keys used by the engine exist in every layout it names.
inline const FieldDef& def(const RecordLayout& layout, std::u16string_view key) { return *fieldDef(layout, key); }

// Exactly `n` ASCII digits and nothing else.
inline bool isDigitsN(std::u16string_view s, size_t n) { return s.size() == n && isDigits(s); }

}  // namespace quillmere
