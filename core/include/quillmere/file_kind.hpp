// What a file brought in is, told once for the window and the command line:
// a pain.001 XML document or an ACH file; and the text of a file that is
// converted or opened rather than analysed.
#pragma once

#include <cstddef>
#include <string_view>

#include "quillmere/ach_text.hpp"

namespace quillmere {

enum class FileKind { Ach, Pain001 };

// The bytes of a file's head that its kind is told from (all of the file when
// they are only white space).
inline constexpr size_t FILE_KIND_HEAD_BYTES = 4096;

// A pain.001 document when `name` ends in ".xml" (in any case), or when the
// file's text begins, after white space (a byte-order mark counted), with "<?xml"
// or the whole word "<Document" (in any case); else an ACH file. `bytes` are
// the file's bytes (UTF-16 after a UTF-16 byte-order mark, else UTF-8); only
// the head is read unless it is all white space.
FileKind fileKind(std::string_view name, std::string_view bytes);

// A file's text as it is converted or opened: UTF-16 after a UTF-16
// byte-order mark, else lenient UTF-8 (AchText::fromFileBytes); a leading
// byte-order mark dropped.
AchText fileText(TextBytes&& bytes);

}  // namespace quillmere
