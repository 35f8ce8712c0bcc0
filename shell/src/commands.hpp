// The bridge's commands: one table of every command the page may call, the
// session the commands share during one run of the program, and the dispatch
// of a call to its command.
#ifndef QUILLMERE_SHELL_COMMANDS_HPP
#define QUILLMERE_SHELL_COMMANDS_HPP

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "files.hpp"
#include "result.hpp"

namespace quillmere::shell {

// What a command answers: a JSON value, or bytes (a file's text) that the page
// fetches as the body of the answer instead of reading them out of JSON.
struct Reply {
  nlohmann::json value = nullptr;
  std::optional<std::string> body;
};

// Takes a command's one answer.
using Responder = std::function<void(Result<Reply>)>;

// Runs `work` on a worker thread, then what it returns on the main thread. The
// program runs file work this way so that the window keeps answering; tests run
// both at once.
using Continuation = std::function<void()>;
using Offload = std::function<void(std::function<Continuation()> work)>;

// What the commands remember during one run of the program. Used on the main
// thread only.
struct Session {
  // The paths the native dialogs returned: the only ones the file commands serve.
  std::set<std::string> chosen;
  // Saves under way (begin_save ... finish_save), by token.
  std::map<std::string, std::shared_ptr<PendingSave>> saves;
  // Answer bodies not yet fetched by the page, by token, oldest first.
  std::deque<std::pair<std::string, std::string>> bodies;

  // Keeps `body` for the page to fetch once; gives its token.
  std::string put_body(std::string body);
  // The body for `token`, which is then forgotten.
  std::optional<std::string> take_body(std::string_view token);
  // Drops bodies and saves that the page can no longer finish (it was reloaded).
  void forget_transfers();
};

// At most this many saves and unfetched bodies are kept at a time.
inline constexpr std::size_t kMaxTransfers = 8;

// One call as it reaches its command.
struct Call {
  std::vector<std::string> args;  // the command's string arguments, in its order
  nlohmann::json options;         // the whole argument object
  std::string body;               // bytes sent with the call
  Responder respond;
};

struct Env {
  std::shared_ptr<Session> session;
  Offload offload;
};

// One command of the bridge: its name, its required string arguments (checked in
// this order before it runs) and what it does.
struct Command {
  std::string_view name;
  std::vector<const char*> args;
  std::function<void(Env&, Call)> run;
};
using CommandTable = std::vector<Command>;

// The program's file commands: read_text_file and save_text_file, and the
// chunked save (begin_save, append_save with the bytes as the call's body,
// finish_save, abort_save).
CommandTable file_commands();

// Runs the command `name` of `table` with `args` (a JSON object) and `body`,
// answering exactly once through `respond`; false, answering nothing, when the
// table has no such command.
bool dispatch(const CommandTable& table, Env& env, std::string_view name, const nlohmann::json& args,
              std::string body, Responder respond);

// The path a file command may use: `path` checked by validate_path and chosen in
// a native dialog during this run.
Result<std::string> chosen_path(const Session& session, std::string_view path);

// A token no page can guess.
std::string random_token();

}  // namespace quillmere::shell

#endif
