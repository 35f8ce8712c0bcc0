// Reading the files a command is given and writing the file it makes.
//
// A file is read whole into one buffer of its size, as bytes (what the core's
// file-bytes road takes); "-" reads standard input. Files larger than the
// viewer's limit are refused as it refuses them. An output file is written
// through a private temporary file in the target's folder, renamed over the
// target only when every byte is written and flushed; when anything fails the
// temporary file is removed and the target stays as it was. An existing target
// keeps its permissions, and a symbolic link its place (the file it leads to is
// replaced). "-" as the output writes to standard output; a device or a pipe
// (/dev/null, /dev/stdout, a named pipe) is written in place.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "quillmere/text_bytes.hpp"

namespace cli {

// The viewer's limit: 200 MiB.
inline constexpr std::uint64_t kMaxFileBytes = 209'715'200;

// The bytes of `path` ("-": standard input). Throws Failure (exit status 3)
// with one line naming the file when it cannot be read.
quillmere::TextBytes readFileBytes(const std::string& path);

// The name a file is shown under: "(standard input)" for "-".
std::string shownName(const std::string& path);
// The last part of a path (the file's own name); "stdin" for "-".
std::string baseName(const std::string& path);

// An output being written: open() makes the temporary file, write() adds
// bytes, commit() puts it in place. Destroyed before commit(), it removes
// the temporary file.
class OutputFile {
public:
    explicit OutputFile(std::string target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);
    void commit();

private:
    void fail(const std::string& what);
    std::string target_;  // as given
    std::string file_;    // the file renamed over: the target, or where its symbolic link leads
    std::string temporary_;
    int fd_ = -1;
    mode_t mode_ = 0600;    // the mode the file gets at the rename
    bool inPlace_ = false;  // standard output, a device or a pipe: written straight, not renamed
};

// Writes `bytes` to `target` through an OutputFile.
void writeWholeFile(const std::string& target, std::string_view bytes);

}  // namespace cli
