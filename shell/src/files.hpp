// The file work behind the page's native commands: the path check, reading a
// text file and saving one through a private temporary file.
#ifndef QUILLMERE_SHELL_FILES_HPP
#define QUILLMERE_SHELL_FILES_HPP

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace quillmere::shell {

inline constexpr std::uint64_t kMaxReadBytes = 209'715'200;  // 200 MiB

// The trimmed path, or why it is refused (empty, a ".." component, no or an
// unsupported extension).
Result<std::string> validate_path(std::string_view path);

// Whether `s` is well-formed UTF-8 (no overlongs, surrogates or values above
// U+10FFFF).
bool valid_utf8(std::string_view s);

// A file opened for reading: its descriptor (the caller closes it) and its size.
struct OpenedFile {
    int fd;
    std::uint64_t size;
};

// Opens `path` for reading with the checks every read of a file passes: the path
// checked by validate_path, a symbolic link read through with its target checked
// as the name, a regular file of at most kMaxReadBytes, and the opened file the
// one checked (no link or pipe put in its place meanwhile).
Result<OpenedFile> open_for_reading(std::string_view path);

// The whole text of a regular file of at most kMaxReadBytes, as UTF-8. A file that
// begins with a UTF-16 byte-order mark (little or big endian) is decoded as UTF-16;
// any other file must hold valid UTF-8. The text is answered as read: a leading
// byte-order mark and the line ends stay in it. A path that is a symbolic link is
// read through, and its target must pass the same checks as the name.
Result<std::string> read_text_file(std::string_view path);

// Reads `fd` to its end, failing with the size message as soon as more than
// `limit` bytes arrive (a file that grows while it is read is not read whole).
Result<std::string> read_at_most(int fd, std::uint64_t limit);

// A save under way: a temporary file, private (0600) from its creation, beside
// the target. finish_save() renames it over the target; dropping it unfinished
// removes it.
class PendingSave {
public:
    PendingSave() = default;
    PendingSave(PendingSave&& other) noexcept;
    PendingSave& operator=(PendingSave&& other) noexcept;
    PendingSave(const PendingSave&) = delete;
    PendingSave& operator=(const PendingSave&) = delete;
    ~PendingSave();

    const std::string& temp_path() const { return temp_; }
    const std::string& target() const { return target_; }

private:
    friend Result<PendingSave> begin_save(std::string_view path);
    friend Result<Nothing> append_save(PendingSave& save, std::string_view bytes);
    friend Result<Nothing> finish_save(PendingSave save);
    void discard();

    int fd_ = -1;
    std::string folder_, target_, temp_;
    off_t written_ = 0;  // bytes appended so far
};

// Checks `path`, creates its missing folders (0777 less the umask), resolves a
// symbolic link at the target (whose target must pass the checks of the name
// and be a regular file when it exists) and opens the temporary file.
Result<PendingSave> begin_save(std::string_view path);

// Appends `bytes` to the temporary file and starts writing them to the disk.
Result<Nothing> append_save(PendingSave& save, std::string_view bytes);

// Gives the temporary file the target's permission bits and group (0666 less the
// umask for a new file), syncs it, renames it over the target and syncs the
// folder. An existing target the user may not write is not replaced.
Result<Nothing> finish_save(PendingSave save);

// begin_save, append_save and finish_save in one: writes `contents` to `path`. A
// failed save leaves any existing file as it was.
Result<Nothing> save_text_file(std::string_view path, std::string_view contents);

}  // namespace quillmere::shell

#endif
