// validate_path, reading a text file and saving one.
#include "files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "messages.hpp"

namespace quillmere::shell {

constexpr std::array<std::string_view, 9> kAllowedExtensions = {"ach",  "txt",   "dat",      "csv",      "xml",
                                                                "html", "nacha", "quillset", "quillsafe"};

// ---------------------------------------------------------------- text helpers

namespace {

// Decodes one UTF-8 sequence at s[i] strictly (no overlongs, surrogates or values
// above U+10FFFF); returns its length, 0 when malformed.
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    std::size_t len;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return len;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 bytes (byte-order mark included, kept as U+FEFF) as UTF-8; an odd byte
// count or an unpaired surrogate is malformed.
Result<std::string> utf16_to_utf8(std::string_view bytes, bool big_endian) {
    if (bytes.size() % 2 != 0) return failure(std::string(msg::not_utf16));
    const auto unit = [&](std::size_t i) -> char16_t {
        const auto hi = static_cast<unsigned char>(bytes[big_endian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(bytes[big_endian ? i + 1 : i]);
        return static_cast<char16_t>(hi << 8 | lo);
    };
    std::string out;
    out.reserve(bytes.size() / 2);  // the size of a mostly ASCII text
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xDC00 && u <= 0xDFFF) return failure(std::string(msg::not_utf16));
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 4 > bytes.size()) return failure(std::string(msg::not_utf16));
            const char16_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return failure(std::string(msg::not_utf16));
            append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
        } else {
            append_utf8(out, u);
        }
    }
    return Result<std::string>::ok(std::move(out));
}

// The file's bytes as UTF-8 text: UTF-16 after its byte-order mark, else as is
// when valid.
Result<std::string> decode_text(std::string bytes) {
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) return utf16_to_utf8(bytes, false);
        if (b0 == 0xFE && b1 == 0xFF) return utf16_to_utf8(bytes, true);
    }
    if (!valid_utf8(bytes)) return failure(std::string(msg::not_utf8));
    return Result<std::string>::ok(std::move(bytes));
}

// Unicode White_Space.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
    char32_t cp;
    std::size_t start = 0;
    while (start < s.size()) {
        const std::size_t n = utf8_sequence(s, start, cp);
        if (n == 0 || !is_white_space(cp)) break;
        start += n;
    }
    std::size_t end = s.size();
    while (end > start) {
        std::size_t begin = end - 1;  // back up to the start of the last sequence
        while (begin > start && (static_cast<unsigned char>(s[begin]) & 0xC0) == 0x80) --begin;
        if (utf8_sequence(s, begin, cp) != end - begin || !is_white_space(cp)) break;
        end = begin;
    }
    return s.substr(start, end - start);
}

// A path as its components: a leading "/" as `absolute`, then the names, with
// empty and "." components dropped (a leading "." kept, as the platform does).
struct Components {
    bool absolute = false;
    std::vector<std::string_view> names;
};

Components components(std::string_view path) {
    Components out;
    out.absolute = !path.empty() && path.front() == '/';
    std::size_t i = 0;
    bool first = true;
    while (i <= path.size()) {
        const std::size_t slash = path.find('/', i);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        const std::string_view name = path.substr(i, end - i);
        if (!name.empty() && (name != "." || (first && !out.absolute))) out.names.push_back(name);
        first = false;
        if (slash == std::string_view::npos) break;
        i = slash + 1;
    }
    return out;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The extension rule for a path's last name: one of the allowed extensions.
Result<Nothing> check_extension(const Components& c) {
    const std::string_view last = c.names.empty() ? std::string_view{} : c.names.back();
    const std::size_t dot = last == "." ? std::string_view::npos : last.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || !valid_utf8(last.substr(dot + 1)))
        return failure(std::string(msg::no_extension));
    const std::string ext = ascii_lower(last.substr(dot + 1));
    for (const auto allowed : kAllowedExtensions)
        if (ext == allowed) return Result<Nothing>::ok({});
    return failure(msg::unsupported_extension(ext));
}

// The path as a C string for a system call; paths holding NUL never reach one.
Result<std::string> system_path(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return failure(std::string(msg::nul_byte));
    return Result<std::string>::ok(std::string(path));
}

Result<std::string> canonical(std::string_view path) {
    auto p = system_path(path);
    if (!p) return p;
    char* resolved = ::realpath(p.value->c_str(), nullptr);
    if (!resolved) return os_failure(errno);
    std::string out(resolved);
    std::free(resolved);
    return Result<std::string>::ok(std::move(out));
}

bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parent_of(std::string_view path) {
    const Components c = components(path);
    if (c.names.empty()) return {};
    std::string out = c.absolute ? "/" : "";
    for (std::size_t k = 0; k + 1 < c.names.size(); ++k) {
        if (k) out += '/';
        out += c.names[k];
    }
    return out;
}

// Creates `path` and every missing folder above it, 0777 less the umask; an
// existing folder is no error.
Result<Nothing> create_folders(const std::string& path) {
    if (path.empty() || path == "/") return Result<Nothing>::ok({});
    if (::mkdir(path.c_str(), 0777) == 0) return Result<Nothing>::ok({});
    if (errno != ENOENT) return is_directory(path) ? Result<Nothing>::ok({}) : os_failure(errno);
    if (auto above = create_folders(parent_of(path)); !above) return above;
    if (::mkdir(path.c_str(), 0777) == 0 || is_directory(path)) return Result<Nothing>::ok({});
    return os_failure(errno);
}

Result<Nothing> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_failure(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return Result<Nothing>::ok({});
}

// The process's file-creation mask, read without changing it (umask() would set
// it for every thread for a moment).
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// An existing target that a save may replace: a regular file the user may write.
// Gives whether it exists.
Result<bool> check_existing_target(const std::string& target, struct stat& st) {
    if (::stat(target.c_str(), &st) != 0) return Result<bool>::ok(false);
    if (S_ISDIR(st.st_mode)) return os_failure(EISDIR);
    if (!S_ISREG(st.st_mode)) return failure(std::string(msg::not_regular));
    // The rename could replace a file the user may not write (a read-only file in a
    // writable folder); refuse it as writing it in place would.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return os_failure(errno);
    return Result<bool>::ok(true);
}

std::string random_suffix() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
    return suffix;
}

}  // namespace

bool valid_utf8(std::string_view s) {
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        // Fast path over ASCII runs: a 200 MB file is mostly ASCII.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = utf8_sequence(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// ---------------------------------------------------------------- validate_path

Result<std::string> validate_path(std::string_view path) {
    const std::string_view trimmed = trim_white_space(path);
    if (trimmed.empty()) return failure(std::string(msg::empty_path));
    const Components c = components(trimmed);
    for (const auto name : c.names)
        if (name == "..") return failure(std::string(msg::traversal));
    if (auto ext = check_extension(c); !ext) return failure(std::move(ext));
    return Result<std::string>::ok(std::string(trimmed));
}

// ---------------------------------------------------------------- read_text_file

Result<std::string> read_at_most(int fd, std::uint64_t limit) {
    constexpr std::size_t kBlock = 1 << 20;
    std::string bytes;
    // Room for the whole file as its size says, so that the text is held once.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), limit)) +
                      kBlock);
    for (;;) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kBlock);
        const ssize_t n = ::read(fd, bytes.data() + at, kBlock);
        if (n < 0) {
            if (errno == EINTR) {
                bytes.resize(at);
                continue;
            }
            return os_failure(errno);
        }
        bytes.resize(at + static_cast<std::size_t>(n));
        if (n == 0) break;
        if (bytes.size() > limit) return failure(std::string(msg::too_large));
    }
    return Result<std::string>::ok(std::move(bytes));
}

Result<OpenedFile> open_for_reading(std::string_view path) {
    const auto valid = validate_path(path);
    if (!valid) return failure(std::move(valid));
    const auto real = canonical(*valid.value);
    if (!real) return failure(std::move(real));
    // A link's target must pass the rule of the name.
    if (auto ext = check_extension(components(*real.value)); !ext) return failure(std::move(ext));

    struct stat st;
    if (::stat(real.value->c_str(), &st) != 0) return os_failure(errno);
    if (!S_ISREG(st.st_mode)) return failure(std::string(msg::not_regular));
    if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) return failure(std::string(msg::too_large));

    // Not blocking (a pipe put in its place meanwhile would wait for a writer) and
    // not through a link put in its place: the opened file must be the one checked.
    const int fd = ::open(real.value->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return os_failure(errno);
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != st.st_dev ||
        opened.st_ino != st.st_ino) {
        ::close(fd);
        return failure(std::string(msg::not_regular));
    }
    return Result<OpenedFile>::ok(OpenedFile{fd, static_cast<std::uint64_t>(opened.st_size)});
}

Result<std::string> read_text_file(std::string_view path) {
    auto opened = open_for_reading(path);
    if (!opened) return failure(std::move(opened));
    auto bytes = read_at_most(opened.value->fd, kMaxReadBytes);
    ::close(opened.value->fd);
    if (!bytes) return bytes;
    return decode_text(std::move(*bytes.value));
}

// ---------------------------------------------------------------- saving

PendingSave::PendingSave(PendingSave&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      folder_(std::move(other.folder_)),
      target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})),
      written_(std::exchange(other.written_, 0)) {}

PendingSave& PendingSave::operator=(PendingSave&& other) noexcept {
    if (this != &other) {
        discard();
        fd_ = std::exchange(other.fd_, -1);
        folder_ = std::move(other.folder_);
        target_ = std::move(other.target_);
        temp_ = std::exchange(other.temp_, {});
        written_ = std::exchange(other.written_, 0);
    }
    return *this;
}

PendingSave::~PendingSave() { discard(); }

void PendingSave::discard() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
    fd_ = -1;
    temp_.clear();
}

Result<PendingSave> begin_save(std::string_view path) {
    const auto valid = validate_path(path);
    if (!valid) return failure(valid);

    const Components c = components(*valid.value);
    const std::string name(c.names.back());
    const std::string folder_part = parent_of(*valid.value);

    PendingSave save;
    if (!folder_part.empty()) {
        if (auto sys = system_path(folder_part); !sys) return failure(std::move(sys));
        if (auto made = create_folders(folder_part); !made) return failure(std::move(made));
        auto real = canonical(folder_part);
        if (!real) return failure(std::move(real));
        save.folder_ = std::move(*real.value);
    } else {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return os_failure(errno);
        save.folder_ = cwd;
    }
    if (name.find('\0') != std::string::npos) return failure(std::string(msg::nul_byte));
    save.target_ = (save.folder_ == "/" ? "" : save.folder_) + "/" + name;

    // Saving through a symbolic link replaces the file it points to, not the link;
    // that file must pass the rule of the name.
    struct stat st;
    if (::lstat(save.target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (auto real = canonical(save.target_)) {
            if (auto ext = check_extension(components(*real.value)); !ext) return failure(std::move(ext));
            save.target_ = std::move(*real.value);
            save.folder_ = parent_of(save.target_);
        }
    }
    if (auto existing = check_existing_target(save.target_, st); !existing) return failure(std::move(existing));

    for (int attempt = 0; save.fd_ < 0 && attempt < 16; ++attempt) {
        save.temp_ = save.folder_ + "/.quillmere-save-" + random_suffix() + ".tmp";
        save.fd_ = ::open(save.temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (save.fd_ < 0) {
            const int err = errno;
            save.temp_.clear();
            if (err != EEXIST) return os_failure(err);
        }
    }
    if (save.fd_ < 0) return os_failure(EEXIST);
    return Result<PendingSave>::ok(std::move(save));
}

Result<Nothing> append_save(PendingSave& save, std::string_view bytes) {
    if (save.fd_ < 0) return os_failure(EBADF);
    auto written = write_all(save.fd_, bytes);
    if (!written) return written;
    // The piece starts on its way to the disk now, while the next is made, so
    // that the sync at the end waits for little more than the last piece. Only
    // a hint: the sync at the end still decides whether the save succeeded.
    (void)::sync_file_range(save.fd_, save.written_, static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
    save.written_ += static_cast<off_t>(bytes.size());
    return written;
}

Result<Nothing> finish_save(PendingSave save) {
    if (save.fd_ < 0) return os_failure(EBADF);
    struct stat existing;
    auto exists = check_existing_target(save.target_, existing);
    if (!exists) return failure(std::move(exists));

    // The new file takes the old one's group (where the user may give it) and
    // permission bits before it replaces it.
    mode_t mode = 0666 & ~current_umask();
    if (*exists.value) {
        struct stat own;
        if (::fstat(save.fd_, &own) == 0 && own.st_gid != existing.st_gid)
            (void)::fchown(save.fd_, static_cast<uid_t>(-1), existing.st_gid);
        mode = existing.st_mode & 07777;
    }
    if (::fchmod(save.fd_, mode) != 0) return os_failure(errno);
    if (::fsync(save.fd_) != 0) return os_failure(errno);
    const int fd = std::exchange(save.fd_, -1);
    if (::close(fd) != 0) return os_failure(errno);
    if (::rename(save.temp_.c_str(), save.target_.c_str()) != 0) return os_failure(errno);
    save.temp_.clear();  // renamed: nothing left to remove

    // The rename itself reaches the disk only with its folder.
    const int dir = ::open(save.folder_.empty() ? "/" : save.folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return Result<Nothing>::ok({});
}

Result<Nothing> save_text_file(std::string_view path, std::string_view contents) {
    auto save = begin_save(path);
    if (!save) return failure(std::move(save));
    if (auto written = append_save(*save.value, contents); !written) return written;
    return finish_save(std::move(*save.value));
}

}  // namespace quillmere::shell
