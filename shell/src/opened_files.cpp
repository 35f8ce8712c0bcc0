// The web process's table of files opened for the page, read with pread.
#include "opened_files.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "messages.hpp"

namespace quillmere::shell {

// The descriptor belongs to the table from this call on, even when it is refused, so the caller
// must not close it afterwards.
bool OpenedFiles::add(std::string token, int fd, std::uint64_t size) {
    if (token.empty() || files_.size() >= kMaxOpen || files_.contains(token)) {
        ::close(fd);
        return false;
    }
    files_.emplace(std::move(token), File{fd, size});
    return true;
}

Result<std::size_t> OpenedFiles::read(std::string_view token, std::uint64_t offset, std::span<std::byte> into) const {
    const auto it = files_.find(token);
    if (it == files_.end()) return failure(std::string(msg::file_not_open));
    const File& file = it->second;
    if (offset >= file.size) return Result<std::size_t>::ok(0);
    // The check above keeps the subtraction from wrapping. With a size of 10, an offset of 8 and
    // room for 4 bytes, `want` is 2.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), file.size - offset));
    std::size_t got = 0;
    while (got < want) {
        // pread may return less than asked, so the loop goes on at offset + got. It leaves the
        // descriptor's file position alone, so reads need no order among them.
        const ssize_t n = ::pread(file.fd, into.data() + got, want - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return os_failure(errno);
        if (n == 0) break;  // the file ends sooner than it did when it was opened
        got += static_cast<std::size_t>(n);
    }
    return Result<std::size_t>::ok(got);
}

void OpenedFiles::close(std::string_view token) {
    const auto it = files_.find(token);
    if (it == files_.end()) return;
    ::close(it->second.fd);
    files_.erase(it);
}

void OpenedFiles::close_all() {
    // File does not close its descriptor itself, so clearing the map alone would leak them.
    for (const auto& [token, file] : files_) ::close(file.fd);
    files_.clear();
}

}  // namespace quillmere::shell
