// run(), the two native commands and validate_path.
#include "lib.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>

#include "commands.hpp"

namespace quillmere::shell {

// ---------------------------------------------------------------- messages

namespace msg {
constexpr std::string_view empty_path = "File path cannot be empty.";
constexpr std::string_view traversal = "Parent directory traversal ('..') is not allowed.";
constexpr std::string_view no_extension = "File must have an allowed extension.";
constexpr std::string_view not_regular = "Target path is not a regular file.";
constexpr std::string_view too_large = "File exceeds maximum allowed size (200 MB).";
constexpr std::string_view not_utf8 = "stream did not contain valid UTF-8";
constexpr std::string_view nul_byte = "file name contained an unexpected NUL byte";
std::string unsupported_extension(std::string_view ext) { return "Unsupported file extension '." + std::string(ext) + "'."; }
std::string missing_key(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}
std::string invalid_argument(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid argument `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
         std::string(reason);
}
}  // namespace msg

constexpr std::array<std::string_view, 9> kAllowedExtensions = {
    "ach", "txt", "dat", "csv", "xml", "html", "nacha", "quillset", "quillsafe"};

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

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

// The path as a C string for a system call; paths holding NUL never reach one.
Result<std::string> system_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return Result<std::string>::fail(std::string(msg::nul_byte));
  return Result<std::string>::ok(std::string(path));
}

Result<std::string> canonical(std::string_view path) {
  auto p = system_path(path);
  if (!p.has_value()) return p;
  char* resolved = ::realpath(p.value->c_str(), nullptr);
  if (!resolved) return Result<std::string>::fail(os_error_text(errno));
  std::string out(resolved);
  std::free(resolved);
  return Result<std::string>::ok(std::move(out));
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parent_of(const std::string& path) {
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
int create_folders(const std::string& path) {
  if (path.empty() || path == "/") return 0;
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  if (errno != ENOENT) return is_directory(path) ? 0 : errno;
  if (const int err = create_folders(parent_of(path))) return err;
  if (::mkdir(path.c_str(), 0777) == 0 || is_directory(path)) return 0;
  return errno;
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Writes `contents` to a new file beside `target` and renames it over the target.
// An existing target keeps its permission bits; a new one gets 0666 less the umask.
Result<Nothing> replace_file(const std::string& folder, const std::string& target, std::string_view contents) {
  struct stat existing;
  bool exists = false;
  if (::stat(target.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return Result<Nothing>::fail(os_error_text(EISDIR));
    exists = S_ISREG(existing.st_mode);
    // The rename below could replace a file the user may not write (a read-only
    // file in a writable folder); refuse it as writing it in place would.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      return Result<Nothing>::fail(os_error_text(errno));
  }

  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
    temp = folder + "/.quillmere-save-" + suffix + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Result<Nothing>::fail(os_error_text(errno));
  }
  if (fd < 0) return Result<Nothing>::fail(os_error_text(EEXIST));

  int err = write_all(fd, contents);
  if (!err && exists && ::fchmod(fd, existing.st_mode & 07777) != 0) err = errno;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    return Result<Nothing>::fail(os_error_text(err));
  }
  return Result<Nothing>::ok({});
}

}  // namespace

// ---------------------------------------------------------------- validate_path

Result<std::string> validate_path(std::string_view path) {
  const std::string_view trimmed = trim_white_space(path);
  if (trimmed.empty()) return Result<std::string>::fail(std::string(msg::empty_path));
  const Components c = components(trimmed);
  for (const auto name : c.names)
    if (name == "..") return Result<std::string>::fail(std::string(msg::traversal));

  const std::string_view last = c.names.empty() ? std::string_view{} : c.names.back();
  const std::size_t dot = last == "." ? std::string_view::npos : last.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || !valid_utf8(last.substr(dot + 1)))
    return Result<std::string>::fail(std::string(msg::no_extension));
  const std::string ext = ascii_lower(last.substr(dot + 1));
  for (const auto allowed : kAllowedExtensions)
    if (ext == allowed) return Result<std::string>::ok(std::string(trimmed));
  return Result<std::string>::fail(msg::unsupported_extension(ext));
}

// ---------------------------------------------------------------- read_text_file

Result<std::string> read_text_file(std::string_view path) {
  using R = Result<std::string>;
  const auto valid = validate_path(path);
  if (!valid.has_value()) return valid;
  const auto real = canonical(*valid.value);
  if (!real.has_value()) return real;

  struct stat st;
  if (::stat(real.value->c_str(), &st) != 0) return R::fail(os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return R::fail(std::string(msg::not_regular));
  if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) return R::fail(std::string(msg::too_large));

  const int fd = ::open(real.value->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return R::fail(os_error_text(errno));
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return R::fail(os_error_text(err));
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!valid_utf8(text)) return R::fail(std::string(msg::not_utf8));
  return R::ok(std::move(text));
}

// ---------------------------------------------------------------- save_text_file

Result<Nothing> save_text_file(std::string_view path, std::string_view contents) {
  using R = Result<Nothing>;
  const auto valid = validate_path(path);
  if (!valid.has_value()) return R::fail(valid.error);

  const Components c = components(*valid.value);
  const std::string name(c.names.back());
  const std::string folder_part = parent_of(*valid.value);

  std::string folder;
  if (!folder_part.empty()) {
    const auto sys = system_path(folder_part);
    if (!sys.has_value()) return R::fail(sys.error);
    if (const int err = create_folders(folder_part)) return R::fail(os_error_text(err));
    const auto real = canonical(folder_part);
    if (!real.has_value()) return R::fail(real.error);
    folder = *real.value;
  } else {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return R::fail(os_error_text(errno));
    folder = cwd;
  }
  if (name.find('\0') != std::string::npos) return R::fail(std::string(msg::nul_byte));
  std::string target = (folder == "/" ? "" : folder) + "/" + name;

  // Saving through a symbolic link replaces the file it points to, not the link.
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (const auto real = canonical(target); real.has_value()) {
      target = *real.value;
      folder = parent_of(target);
    }
  }
  return replace_file(folder, target, contents);
}

// ---------------------------------------------------------------- dispatch

namespace {

const char* json_type_description(const nlohmann::json& v, std::string& detail) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: detail = v.dump(); return "boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: detail = v.dump(); return "integer";
    case nlohmann::json::value_t::number_float: detail = v.dump(); return "floating point";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

// The string argument `key`, or the argument error that answers the call.
Result<std::string> string_argument(std::string_view command, const nlohmann::json& args, const char* key) {
  using R = Result<std::string>;
  if (!args.is_object() || !args.contains(key))
    return R::fail(msg::invalid_argument(command, key, msg::missing_key(command, key)));
  const auto& v = args.at(key);
  if (v.is_string()) return R::ok(v.get<std::string>());
  std::string detail;
  const char* kind = json_type_description(v, detail);
  std::string reason = std::string("invalid type: ") + kind + (detail.empty() ? "" : " `" + detail + "`") +
                       ", expected a string";
  return R::fail(msg::invalid_argument(command, key, reason));
}

Answer to_answer(const Result<std::string>& r) {
  return r.has_value() ? Answer{true, *r.value, {}} : Answer{false, nullptr, r.error};
}
Answer to_answer(const Result<Nothing>& r) {
  return r.has_value() ? Answer{true, nullptr, {}} : Answer{false, nullptr, r.error};
}

}  // namespace

bool handle_command(std::string_view name, const nlohmann::json& args, const Responder& respond) {
  if (name == "save_text_file") {
    const auto path = string_argument(name, args, "path");
    if (!path.has_value()) return respond(Answer{false, nullptr, path.error}), true;
    const auto contents = string_argument(name, args, "contents");
    if (!contents.has_value()) return respond(Answer{false, nullptr, contents.error}), true;
    respond(to_answer(save_text_file(*path.value, *contents.value)));
    return true;
  }
  if (name == "read_text_file") {
    const auto path = string_argument(name, args, "path");
    if (!path.has_value()) return respond(Answer{false, nullptr, path.error}), true;
    respond(to_answer(read_text_file(*path.value)));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- run

namespace {

[[noreturn]] void fail(const std::string& line) {
  // Two threads can fail at once (each X connection reports a lost display):
  // the first one writes the one line and ends the program, the others wait.
  static std::atomic<bool> failing{false};
  if (failing.exchange(true)) {
    for (;;) pause();
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  std::_Exit(kFailureStatus);
}

struct Assembly {
  const StartupOptions* options;
  std::optional<Context> context;
};

// An exception out of the assembly (memory exhausted, say) is a failed assembly.
void* assemble_on_thread(void* arg) {
  auto* job = static_cast<Assembly*>(arg);
  pthread_setname_np(pthread_self(), "gen-app-context");
  try {
    job->context = job->options->assemble();
  } catch (...) {
    job->context.reset();
  }
  return nullptr;
}

[[noreturn]] void fail_while_running(const std::string& reason) {
  fail("error while running ACH Quillmere: " + reason);
}

[[noreturn]] void on_terminate() {
  std::string reason = "an unexpected internal error";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
    }
  }
  fail_while_running(reason);
}

}  // namespace

void install_failure_handler() { std::set_terminate(on_terminate); }

void run_with(const StartupOptions& options) {
  install_failure_handler();
  Builder builder;
  builder.dialogs = DialogService{};
  builder.handler = handle_command;

  // The context is assembled on a thread with a large stack; the main thread waits.
  Assembly job{&options, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int err = pthread_attr_setstacksize(&attr, options.stack_bytes);
  pthread_t thread;
  if (!err) err = pthread_create(&thread, &attr, assemble_on_thread, &job);
  pthread_attr_destroy(&attr);
  if (err) fail("unable to create thread with 8MiB stack: " + os_error_text(err));
  pthread_join(thread, nullptr);
  if (!job.context) fail("the generated application context failed during its creation");

  if (auto error = build_and_run(std::move(builder), std::move(*job.context), fail_while_running))
    fail_while_running(*error);
}

void run() { run_with(StartupOptions{}); }

}  // namespace quillmere::shell
