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

namespace {

// Where the bytes for `target` go once it is known to be a regular file or a
// new one: the file a symbolic link leads to (found through the kernel's own
// walk, so a link the system forbids following is not followed), else the
// target itself.
bool isLink(const std::string& path) {
    struct stat link {};
    return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
}

std::string resolvedTarget(const std::string& target, int pathFd) {
    if (!isLink(target)) return target;
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(pathFd), ec);
    if (!ec) return real.string();
    const std::filesystem::path canonical = std::filesystem::canonical(target, ec);
    if (ec) throw Failure("cannot write " + target + ": " + ec.message());
    return canonical.string();
}

mode_t defaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    if (target_ == "-") {
        inPlace_ = true;
        fd_ = STDOUT_FILENO;
        return;
    }
    if (std::filesystem::path(target_).filename().empty())
        throw Failure("cannot write " + target_ + ": it names a folder, not a file");
    std::string file = target_;
    mode_ = defaultMode();
    const int pathFd = ::open(target_.c_str(), O_PATH | O_CLOEXEC);
    if (pathFd < 0 && errno != ENOENT) fail("");
    if (pathFd < 0 && isLink(target_))
        throw Failure("cannot write " + target_ + ": it is a symbolic link to a file that does not exist");
    if (pathFd >= 0) {
        struct stat st {};
        const int statted = ::fstat(pathFd, &st);
        try {
            if (statted != 0) fail("");
            if (S_ISDIR(st.st_mode)) throw Failure("cannot write " + target_ + ": it is a folder");
            // A device or a pipe (/dev/null, a named pipe) is written in place: it cannot be replaced
            // by a new file. So is a file reached through a link under /dev (/dev/stdout, /dev/fd/3),
            // as the shell opened it: added at its end.
            const bool linkedFromDev = S_ISREG(st.st_mode) && target_.rfind("/dev/", 0) == 0 && isLink(target_);
            if (!S_ISREG(st.st_mode) || linkedFromDev) {
                ::close(pathFd);
                fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (linkedFromDev ? O_APPEND : 0));
                if (fd_ < 0) fail("");
                inPlace_ = true;
                return;
            }
            // An existing file keeps its permissions; a symbolic link keeps leading to the new file.
            mode_ = st.st_mode & 0777;
            file = resolvedTarget(target_, pathFd);
        } catch (...) {
            ::close(pathFd);
            throw;
        }
        ::close(pathFd);
    }
    const std::filesystem::path t(file);
    const std::filesystem::path folder = t.has_parent_path() ? t.parent_path() : std::filesystem::path(".");
    // The name cut so that the temporary one stays within a file name's 255 bytes.
    std::string name = ".";
    name += t.filename().string().substr(0, 200);
    name += ".XXXXXX";
    std::string pattern = (folder / name).string();
    // The temporary file is private (0600) until it is complete; its mode is set just before the rename.
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) fail("");
    temporary_ = pattern;
    file_ = file;
}

OutputFile::~OutputFile() {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::fail(const std::string& what) {
    const int err = errno;
    throw Failure("cannot write " + (target_ == "-" ? std::string("to standard output") : target_) + ": " + what +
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
    if (inPlace_) {
        if (fd_ == STDOUT_FILENO) return;
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail("");
        return;
    }
    if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) fail("");
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("");
    if (::rename(temporary_.c_str(), file_.c_str()) != 0) fail("");
    temporary_.clear();
}

void writeWholeFile(const std::string& target, std::string_view bytes) {
    OutputFile out(target);
    out.write(bytes);
    out.commit();
}

}  // namespace cli
