#include "files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "exit_status.hpp"

namespace cli {

namespace {

constexpr size_t kPieceBytes = size_t{1} << 20;

std::string systemReason(int err) { return std::strerror(err); }

Failure cannotRead(const std::string& path, const std::string& reason) {
    return Failure("cannot read " + shownName(path) + ": " + reason);
}

// Reads `fd` to its end into `bytes` (sized to the expected length, grown when
// more arrives); refuses more than kMaxFileBytes.
void readAll(int fd, const std::string& path, quillmere::TextBytes& bytes) {
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > kMaxFileBytes) break;
            bytes.resize(std::min<size_t>(used + std::max(used, kPieceBytes), kMaxFileBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw cannotRead(path, systemReason(errno));
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    if (used > kMaxFileBytes)
        throw cannotRead(path, "the file is larger than 200 MB, which is too big for an ACH file");
    bytes.resize(used);
}

}  // namespace

std::string shownName(const std::string& path) { return path == "-" ? "(standard input)" : path; }

std::string baseName(const std::string& path) {
    if (path == "-") return "stdin";
    const std::string name = std::filesystem::path(path).filename().string();
    return name.empty() ? path : name;
}

quillmere::TextBytes readFileBytes(const std::string& path) {
    quillmere::TextBytes bytes;
    if (path == "-") {
        readAll(STDIN_FILENO, path, bytes);
        return bytes;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw cannotRead(path, systemReason(errno));
    struct stat st {};
    try {
        if (::fstat(fd, &st) != 0) throw cannotRead(path, systemReason(errno));
        if (S_ISDIR(st.st_mode)) throw cannotRead(path, "it is a folder");
        if (S_ISREG(st.st_mode)) {
            if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes)
                throw cannotRead(path, "the file is larger than 200 MB, which is too big for an ACH file");
            // Room for the whole file and one byte more, so that the end is seen without growing.
            bytes.resize(static_cast<size_t>(st.st_size) + 1);
        }
        readAll(fd, path, bytes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return bytes;
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    if (target_ == "-") {
        toStdout_ = true;
        fd_ = STDOUT_FILENO;
        return;
    }
    const std::filesystem::path t(target_);
    if (t.filename().empty()) throw Failure("cannot write " + target_ + ": it names a folder, not a file");
    const std::filesystem::path folder = t.has_parent_path() ? t.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + t.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) throw Failure("cannot write " + target_ + ": " + systemReason(errno));
    temporary_ = pattern;
    // The new file takes the mode of the one it replaces, or what the umask leaves of rw-rw-rw-.
    struct stat st {};
    mode_t mode;
    if (::stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
}

OutputFile::~OutputFile() {
    if (toStdout_) return;
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::fail(const std::string& what) {
    const int err = errno;
    throw Failure("cannot write " + (toStdout_ ? std::string("to standard output") : target_) + ": " + what +
                  systemReason(err));
}

void OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("");
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void OutputFile::commit() {
    if (toStdout_) return;
    if (::fsync(fd_) != 0) fail("");
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("");
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail("");
    temporary_.clear();
}

void writeWholeFile(const std::string& target, std::string_view bytes) {
    OutputFile out(target);
    out.write(bytes);
    out.commit();
}

}  // namespace cli
