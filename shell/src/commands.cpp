// The command table, the session and the dispatch of a bridge call.
#include "commands.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "messages.hpp"

namespace quillmere::shell {

// Runs the page's bridge calls: dispatch finds the command, checks its string arguments and hands
// a Call to the handler, which must answer through its responder. File work goes to env.offload,
// and the continuation it returns gives the answer. Saves and outgoing bodies live in the session
// under random tokens between calls; handlers touch the session before offloading or in the
// continuation, not in the offloaded work itself. A chunked save runs begin_save, then append_save
// for each piece, then finish_save or abort_save.
std::string random_token() {
    unsigned char bytes[16] = {};
    std::size_t got = 0;
    // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from `got` until all 16 are filled. They become 32 hex digits.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    std::string out;
    char hex[3];
    for (const unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        out += hex;
    }
    return out;
}

// ---------------------------------------------------------------- session

std::string Session::put_body(std::string text) {
    // At the limit the oldest body is dropped to make room, and its token then finds nothing in
    // next_piece.
    if (bodies.size() >= kMaxTransfers) bodies.pop_front();
    std::string token = random_token();
    bodies.push_back({token, std::move(text), 0});
    return token;
}

std::optional<TextPiece> Session::next_piece(std::string_view token) {
    const auto it = std::find_if(bodies.begin(), bodies.end(), [&](const Body& b) { return b.token == token; });
    if (it == bodies.end()) return std::nullopt;
    const std::string& text = it->text;
    std::size_t end = std::min(text.size(), it->sent + kPieceBytes);
    // Back up to the start of a UTF-8 sequence: a piece holds whole characters.
    while (end < text.size() && end > it->sent && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    TextPiece piece{text.substr(it->sent, end - it->sent), end == text.size()};
    it->sent = end;
    // `text` refers into the body, so the erase has to come after the piece is copied. An empty
    // text gives one empty piece marked last.
    if (piece.last) bodies.erase(it);
    return piece;
}

// The chosen paths stay, so files already picked can still be read and saved.
void Session::forget_transfers() {
    bodies.clear();
    saves.clear();
}

// Validation comes first, and the lookup uses the value it returns rather than the text the page
// sent. A well-formed path is still refused unless it is in the session's chosen set, which
// dialog_answer fills.
Result<std::string> chosen_path(const Session& session, std::string_view path) {
    auto valid = validate_path(path);
    if (!valid) return valid;
    if (!session.chosen.contains(*valid.value)) return failure(std::string(msg::not_chosen));
    return valid;
}

Result<Reply> dialog_answer(Session& session, const std::vector<std::string>& paths, bool multiple) {
    // Every path is checked before any is inserted, so one bad path leaves the chosen set as it
    // was. The JSON library also throws when it serialises a string that is not UTF-8.
    for (const auto& p : paths)
        if (!valid_utf8(p)) return failure(std::string(msg::path_not_utf8));
    if (paths.empty()) return Result<Reply>::ok(Reply{});
    session.chosen.insert(paths.begin(), paths.end());
    // With `multiple` the answer is an array even for a single path; otherwise it is a plain
    // string.
    return Result<Reply>::ok(Reply{multiple ? nlohmann::json(paths) : nlohmann::json(paths.front()), {}, {}});
}

// ---------------------------------------------------------------- arguments

namespace {

// `detail` is filled only for booleans and numbers. For 5 the caller builds "invalid type: integer
// `5`, expected a string", and for null it leaves out the quoted part.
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
    if (!args.is_object() || !args.contains(key))
        return failure(msg::invalid_argument(command, key, msg::missing_key(command, key)));
    const auto& v = args.at(key);
    if (v.is_string()) return Result<std::string>::ok(v.get<std::string>());
    std::string detail;
    const char* kind = json_type_description(v, detail);
    std::string reason =
        std::string("invalid type: ") + kind + (detail.empty() ? "" : " `" + detail + "`") + ", expected a string";
    return failure(msg::invalid_argument(command, key, reason));
}

Result<Reply> null_reply() { return Result<Reply>::ok(Reply{}); }

// ---------------------------------------------------------------- the file commands

// Runs `work` (which gives a result) off the main thread and answers with it.
template <class Work>
void answer_off_main(Env& env, const Responder& respond, Work work) {
    env.offload([respond, work = std::move(work)]() mutable -> Continuation {
        // The failure is stored before the work starts, so running out of memory needs no further
        // allocation to report it.
        auto result = std::make_shared<Result<Reply>>(failure(std::string(msg::out_of_memory)));
        try {
            *result = work();
        } catch (const std::bad_alloc&) {
            // answered with the message above
        }
        // The result is moved out, so the continuation may run only once.
        return [respond, result] { respond(std::move(*result)); };
    });
}

void run_read(Env& env, Call call) {
    auto path = chosen_path(*env.session, call.args[0]);
    if (!path) return call.respond(failure(std::move(path)));
    answer_off_main(env, call.respond, [p = std::move(*path.value)]() -> Result<Reply> {
        auto text = read_text_file(p);
        if (!text) return failure(std::move(text));
        // The text travels beside a null JSON value, not inside it.
        return Result<Reply>::ok(Reply{nullptr, std::move(*text.value), std::nullopt});
    });
}

void run_save(Env& env, Call call) {
    auto path = chosen_path(*env.session, call.args[0]);
    if (!path) return call.respond(failure(std::move(path)));
    answer_off_main(env, call.respond,
                    [p = std::move(*path.value), contents = std::move(call.args[1])]() -> Result<Reply> {
                        auto saved = save_text_file(p, contents);
                        if (!saved) return failure(std::move(saved));
                        return null_reply();
                    });
}

void run_begin_save(Env& env, Call call) {
    auto path = chosen_path(*env.session, call.args[0]);
    if (!path) return call.respond(failure(std::move(path)));
    // Unlike put_body, a full table refuses the newcomer: dropping an older save would lose a file
    // that is still being written.
    if (env.session->saves.size() >= kMaxTransfers) return call.respond(failure(std::string(msg::too_many_saves)));
    env.offload([session = env.session, respond = call.respond, p = std::move(*path.value)]() -> Continuation {
        auto begun = std::make_shared<Result<PendingSave>>(begin_save(p));
        return [session, respond, begun] {
            if (!*begun) return respond(failure(std::move(begun->error)));
            const std::string token = random_token();
            // The token is made and stored only once begin_save has succeeded, so a failed start
            // leaves nothing to abort.
            session->saves.emplace(token, std::make_shared<PendingSave>(std::move(*begun->value)));
            respond(Result<Reply>::ok(Reply{token, std::nullopt, std::nullopt}));
        };
    });
}

// The save of `token`, taken out of the session while a worker uses it: a second
// call for the same save meanwhile finds none.
std::shared_ptr<PendingSave> take_save(Session& session, const std::string& token) {
    const auto it = session.saves.find(token);
    if (it == session.saves.end()) return nullptr;
    auto save = std::move(it->second);
    session.saves.erase(it);
    return save;
}

// Why the body of a piece cannot be written, or nothing when it can. A piece
// sent as bytes names its length: a request's body comes through WebKit as a
// stream, and a stream that ends early must not pass for the whole piece. A
// text piece may name its length too, which is then checked as well.
std::optional<std::string_view> piece_fault(const Call& call) {
    const auto length = call.options.find("length");
    if (length == call.options.end())
        return call.body_kind == BodyKind::bytes ? std::optional(msg::piece_without_length) : std::nullopt;
    // The length must be a non-negative JSON integer equal to the body's byte count. A length of 5
    // with 3 bytes received fails, and so do "5", 5.0 and -1.
    if (length->is_number_unsigned() && length->get<uint64_t>() == call.body.size()) return std::nullopt;
    return msg::piece_cut_short;
}

void run_append_save(Env& env, Call call) {
    // The save is out of the session until the continuation puts it back under the same token, so
    // the page must wait for each answer before sending the next piece.
    auto save = take_save(*env.session, call.args[0]);
    if (!save) return call.respond(failure(std::string(msg::unknown_save)));
    // A piece that did not arrive whole ends the save: its temporary file goes with it.
    if (const auto fault = piece_fault(call)) return call.respond(failure(std::string(*fault)));
    env.offload([session = env.session, respond = call.respond, token = call.args[0], save,
                 body = std::move(call.body)]() -> Continuation {
        auto written = std::make_shared<Result<Nothing>>(append_save(*save, body));
        return [session, respond, token, save, written] {
            // A failed write ends the save: its temporary file goes with it.
            if (!*written) return respond(failure(std::move(written->error)));
            session->saves.emplace(token, save);
            respond(null_reply());
        };
    });
}

// The save is not put back whatever the outcome, so after a failed finish the page has to start
// again with begin_save.
void run_finish_save(Env& env, Call call) {
    auto save = take_save(*env.session, call.args[0]);
    if (!save) return call.respond(failure(std::string(msg::unknown_save)));
    answer_off_main(env, call.respond, [save]() -> Result<Reply> {
        auto done = finish_save(std::move(*save));
        if (!done) return failure(std::move(done));
        return null_reply();
    });
}

void run_read_body(Env& env, Call call) {
    // Answered at once without a worker, since the piece is cut from memory. After the last piece
    // the token is unknown.
    auto piece = env.session->next_piece(call.args[0]);
    if (!piece) return call.respond(failure(std::string(msg::unknown_body)));
    call.respond(Result<Reply>::ok(Reply{nullptr, std::nullopt, std::move(*piece)}));
}

void run_abort_save(Env& env, Call call) {
    auto save = take_save(*env.session, call.args[0]);
    // An unknown token counts as success, so aborting a save that has already ended is harmless.
    if (!save) return call.respond(null_reply());
    answer_off_main(env, call.respond, [save]() -> Result<Reply> {
        *save = PendingSave{};  // removes the temporary file
        return null_reply();
    });
}

}  // namespace

// The argument names are also an order: dispatch fills call.args in this sequence, so run_save
// finds the path at 0 and the contents at 1. Reordering them here means changing the handler too.
CommandTable file_commands() {
    return {
        {"save_text_file", {"path", "contents"}, run_save},
        {"read_text_file", {"path"}, run_read},
        {"read_body", {"token"}, run_read_body},
        {"begin_save", {"path"}, run_begin_save},
        {"append_save", {"token"}, run_append_save},
        {"finish_save", {"token"}, run_finish_save},
        {"abort_save", {"token"}, run_abort_save},
    };
}

// ---------------------------------------------------------------- dispatch

bool dispatch(const CommandTable& table, Env& env, std::string_view name, const nlohmann::json& args, std::string body,
              Responder respond, BodyKind kind) {
    const Command* command = nullptr;
    for (const auto& c : table)
        if (c.name == name) command = &c;
    // False means that nothing was answered. True means only that the command exists; its answer
    // may still be a failure.
    if (!command) return false;

    // `respond` is moved into the call, so from here on answers must go through call.respond.
    Call call{{}, args, std::move(body), std::move(respond), kind};
    for (const char* key : command->args) {
        auto value = string_argument(name, args, key);
        if (!value) {
            call.respond(failure(std::move(value)));
            return true;
        }
        call.args.push_back(std::move(*value.value));
    }
    // The handler owns the call from here and may answer after dispatch has returned, once its
    // offloaded work is done.
    command->run(env, std::move(call));
    return true;
}

}  // namespace quillmere::shell
