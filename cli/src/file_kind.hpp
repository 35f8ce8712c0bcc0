// What kind of file a command was given, told as the window tells it, and a
// file's text as the window decodes one it converts.
#pragma once

#include <string>
#include <string_view>

#include "quillmere/ach_text.hpp"

namespace cli {

// UTF-16 after a UTF-16 byte-order mark, else lenient UTF-8; the mark dropped.
std::u16string fileText(quillmere::TextBytes&& bytes);

// Enough of a file's text to tell XML: its start, or all of it when the start is only white space.
std::u16string headText(const quillmere::TextBytes& bytes);

// The window's test for a pain.001 document: a name ending in ".xml" (in any
// case), or a text that begins, after white space, with "<?xml" or the whole
// word "<Document" (in any case).
bool looksLikeXml(const std::string& path, std::u16string_view text);

}  // namespace cli
