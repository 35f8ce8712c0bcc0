// The files the window's page may read straight into its own memory: each one a
// descriptor the program opened after its open dialog, handed to the web
// process under a token no page can guess, and read there in ranges.
#ifndef QUILLMERE_SHELL_OPENED_FILES_HPP
#define QUILLMERE_SHELL_OPENED_FILES_HPP

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "result.hpp"

namespace quillmere::shell {

// The name of the message that hands an opened file to the web process: its
// parameters are the token and the file's size ("(st)"), its one descriptor the
// file; the reply's parameter says whether it was taken ("b").
inline constexpr const char* kFileOpenedMessage = "quillmere-file-opened";

// The name of the object the window's page reads opened files through.
inline constexpr const char* kOpenedFilesObject = "__QUILLMERE_FILES__";

class OpenedFiles {
public:
    // At most this many files are open at a time.
    static constexpr std::size_t kMaxOpen = 8;

    OpenedFiles() = default;
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;
    ~OpenedFiles() { close_all(); }

    // Keeps `fd` (a file of `size` bytes when it was opened) under `token`; false,
    // closing `fd`, when the token is empty or taken or kMaxOpen files are open.
    bool add(std::string token, int fd, std::uint64_t size);

    // Reads the bytes at `offset` into `into`, never past the size the file had
    // when it was opened: how many were read (0 at that end, fewer than asked
    // where the file itself ends sooner), or why nothing could be.
    Result<std::size_t> read(std::string_view token, std::uint64_t offset, std::span<std::byte> into) const;

    // Closes the file of `token` (nothing when there is none).
    void close(std::string_view token);
    void close_all();

    std::size_t size() const { return files_.size(); }

private:
    struct File {
        int fd;
        std::uint64_t size;
    };
    std::map<std::string, File, std::less<>> files_;
};

}  // namespace quillmere::shell

#endif
