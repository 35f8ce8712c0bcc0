// Writing what the core made to an output file (files.hpp): a held text as
// UTF-8, or an export a part at a time.
#pragma once

#include <functional>
#include <string>

#include "quillmere/ach_text.hpp"
#include "quillmere/export_part.hpp"

namespace cli {

// A held text as UTF-8 (its bytes as they are on the ASCII road).
void writeText(const std::string& target, const quillmere::AchText& text);
void writeText(const std::string& target, std::u16string_view text);

// The parts `next()` gives, until one is done.
void writeParts(const std::string& target, const std::function<quillmere::ExportPart()>& next);

}  // namespace cli
