// The page's two native commands, read_text_file and save_text_file, their path
// check and the handler that dispatches a bridge call to them.
#ifndef QUILLMERE_SHELL_COMMANDS_HPP
#define QUILLMERE_SHELL_COMMANDS_HPP

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillmere::shell {

// A value or one message sentence; never both.
template <class T>
struct Result {
  std::optional<T> value;
  std::string error;
  static Result ok(T v) { return {std::move(v), {}}; }
  static Result fail(std::string message) { return {std::nullopt, std::move(message)}; }
  bool has_value() const { return value.has_value(); }
};

struct Nothing {};

inline constexpr std::uint64_t kMaxReadBytes = 209'715'200;  // 200 MiB

// The trimmed path, or why it is refused (empty, a ".." component, no or an
// unsupported extension).
Result<std::string> validate_path(std::string_view path);

// The whole text of a regular UTF-8 file of at most kMaxReadBytes.
Result<std::string> read_text_file(std::string_view path);

// Writes `contents` to `path`, creating missing folders. The text goes to a
// temporary file in the target's folder that is then renamed over the target, so a
// failed save leaves any existing file as it was.
Result<Nothing> save_text_file(std::string_view path, std::string_view contents);

// "<system text> (os error N)" for an errno value.
std::string os_error_text(int err);

// The one answer to a bridge call: a JSON value, or an error text.
struct Answer {
  bool ok;
  nlohmann::json value;  // when ok
  std::string error;     // when not
};
using Responder = std::function<void(Answer)>;

// The program's command handler. Takes "save_text_file" and "read_text_file"
// (answering exactly once through `respond`) and declines every other name by
// returning false without answering.
bool handle_command(std::string_view name, const nlohmann::json& args, const Responder& respond);

}  // namespace quillmere::shell

#endif
