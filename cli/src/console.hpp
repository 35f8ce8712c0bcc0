// What the program prints: results on standard output through one buffer
// (flushed in large writes, so a file of millions of findings prints at the
// speed of the disk), messages on standard error a line at a time.
#pragma once

#include <string>
#include <string_view>

#include "quillmere/message_list.hpp"

namespace cli {

class StdoutBuffer {
public:
    ~StdoutBuffer() { flush(); }
    void append(std::string_view s) {
        buffer_.append(s);
        if (buffer_.size() >= kFlushBytes) flush();
    }
    void append(std::u16string_view s);  // as UTF-8
    void flush();
    // Whether a write to standard output failed (a full disk, a closed file).
    bool failed() const { return failed_; }

private:
    static constexpr size_t kFlushBytes = size_t{1} << 20;
    std::string buffer_;
    bool failed_ = false;
};

// `text` appended to `out` with every control character (U+0000-U+001F,
// U+007F-U+009F) written as \u001b, so that what a file holds can neither
// break a line in two nor send the terminal an escape sequence.
void appendPrintable(std::u16string& out, std::u16string_view text);
// The same for UTF-8 text (invalid bytes become U+FFFD).
std::string printable(std::string_view text);

// The one buffer of standard output.
StdoutBuffer& out();

// One line on standard error ("quillmere: " is not added), made printable.
void note(std::string_view line);
void note(std::u16string_view line);

// The messages of a tool's list, each on its own line behind `label`; what
// the list only counted is said by kind.
void noteMessages(const quillmere::MessageList& list, std::u16string_view label);

}  // namespace cli
