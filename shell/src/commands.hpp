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

// A piece of a long text, handed to the page as a string of its own (never
// inside a JSON text, where control characters and quotes would grow six-fold).
struct TextPiece {
    std::string text;  // UTF-8, cut between characters
    bool last;
};

// What a command answers: a JSON value; or a file's text (`body`), which waits in
// the session for the page to fetch it piece by piece with read_body; or one such
// piece.
struct Reply {
    nlohmann::json value = nullptr;
    std::optional<std::string> body;
    std::optional<TextPiece> piece;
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
    // Answer bodies not yet fetched by the page, oldest first: the token, the text
    // and how much of it the page has fetched.
    struct Body {
        std::string token, text;
        std::size_t sent = 0;
    };
    std::deque<Body> bodies;

    // Keeps `text` for the page to fetch; gives its token.
    std::string put_body(std::string text);
    // The next piece of the body of `token` (the body is forgotten after its last).
    std::optional<TextPiece> next_piece(std::string_view token);
    // Drops bodies and saves that the page can no longer finish (it was reloaded).
    void forget_transfers();
};

// At most this many saves and unfetched bodies are kept at a time.
inline constexpr std::size_t kMaxTransfers = 8;
// The most bytes of a body handed over in one piece.
inline constexpr std::size_t kPieceBytes = 4u << 20;

// How a call's body reached the shell: as a string of the message channel, or as
// the bytes of a request's body (a stream, which may end early).
enum class BodyKind { text, bytes };

// One call as it reaches its command.
struct Call {
    std::vector<std::string> args;  // the command's string arguments, in its order
    nlohmann::json options;         // the whole argument object
    std::string body;               // text sent with the call beside its arguments (UTF-8)
    Responder respond;
    BodyKind body_kind = BodyKind::text;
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

// The program's file commands: read_text_file and save_text_file; read_body,
// which hands over an answer's text piece by piece; and the save in pieces
// (begin_save, append_save with the piece as the call's text, finish_save,
// abort_save).
CommandTable file_commands();

// Runs the command `name` of `table` with `args` (a JSON object) and `body`
// (which came as `kind`), answering exactly once through `respond`; false,
// answering nothing, when the table has no such command.
bool dispatch(const CommandTable& table, Env& env, std::string_view name, const nlohmann::json& args, std::string body,
              Responder respond, BodyKind kind = BodyKind::text);

// The path a file command may use: `path` checked by validate_path and chosen in
// a native dialog during this run.
Result<std::string> chosen_path(const Session& session, std::string_view path);

// The answer to a native dialog that returned `paths` (none when cancelled): null,
// the path, or the list of paths when several may be chosen; each is served by the
// file commands from then on. A path that is not UTF-8 could not reach the page
// unchanged: the answer refuses it, never altering it.
Result<Reply> dialog_answer(Session& session, const std::vector<std::string>& paths, bool multiple);

// A token no page can guess.
std::string random_token();

}  // namespace quillmere::shell

#endif
