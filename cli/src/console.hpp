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

// The one buffer of standard output.
StdoutBuffer& out();

// One line on standard error ("quillmere: " is not added).
void note(std::string_view line);
void note(std::u16string_view line);

// The messages of a tool's list, each on its own line behind `label`; what
// the list only counted is said by kind.
void noteMessages(const quillmere::MessageList& list, std::u16string_view label);

}  // namespace cli
