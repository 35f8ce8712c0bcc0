// The GTK application: the window "main" with its menu, the web view on the
// embedded page, the bridge's message channel and the native file dialogs.
#include "app.hpp"

#include <gdk/gdkx.h>
#include <gio/gunixfdlist.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "assets.hpp"
#include "embedded.hpp"
#include "messages.hpp"
#include "opened_files.hpp"
#include "page_loads.hpp"

namespace quillmere::shell {

std::optional<Context> assemble_context() {
    auto permissions = resolve_permissions(shell_services(), main_capability());
    if (!permissions) return std::nullopt;
    return Context{kProductName,
                   kVersion,
                   kIdentifier,
                   kMainWindow,
                   kContentSecurityPolicy,
                   kPackageInfo,
                   &window_icon(),
                   std::move(*permissions),
                   embedded::kBridgeScript,
                   embedded::kDialogScript,
                   embedded::kAssets.size()};
}

namespace {

constexpr const char* kChannel = "quillmere";

struct AppState {
    Builder builder;
    Context context;
    CommandTable commands;
    Env env;
    bool automation = false;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    PageLoads loads{};     // the page loads the bridge's calls are stamped with
    bool closing = false;  // the page agreed to close (or cannot be asked)
};

std::string cstr(std::string_view s) { return std::string(s); }

// The one text form of an answer: {"ok": value}, {"body": token} (the text waits
// under the token for read_body) or {"err": message}.
std::string answer_text(Session& session, Result<Reply> result) {
    nlohmann::json body;
    if (!result) body = {{"err", result.error}};
    else if (result.value->body) body = {{"body", session.put_body(std::move(*result.value->body))}};
    else body = {{"ok", std::move(result.value->value)}};
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ------------------------------------------------------------------ file work off the main thread

// One piece of work on the pool; what it gives back runs on the main thread,
// where the job is also freed (so its captures die there).
struct Job {
    std::function<Continuation()> work;
    Continuation then;
};

gboolean finish_job(gpointer data) {
    std::unique_ptr<Job> job(static_cast<Job*>(data));
    if (job->then) job->then();
    return G_SOURCE_REMOVE;
}

void run_job(gpointer data, gpointer) {
    auto* job = static_cast<Job*>(data);
    try {
        job->then = job->work();
    } catch (...) {
        job->then = nullptr;  // the call's responder answers when it is dropped
    }
    g_idle_add(finish_job, job);
}

Offload thread_pool_offload() {
    static GThreadPool* pool = g_thread_pool_new(run_job, nullptr, 4, FALSE, nullptr);
    return [](std::function<Continuation()> work) {
        g_thread_pool_push(pool, new Job{std::move(work), nullptr}, nullptr);
    };
}

// ------------------------------------------------------------------ replies

// Owns one bridge call's reply; answers it exactly once, also when dropped.
class ChannelReply {
public:
    ChannelReply(WebKitScriptMessageReply* reply, JSCContext* js, std::shared_ptr<Session> session)
        : reply_(webkit_script_message_reply_ref(reply)),
          js_(JSC_CONTEXT(g_object_ref(js))),
          session_(std::move(session)) {}
    ChannelReply(const ChannelReply&) = delete;
    ChannelReply& operator=(const ChannelReply&) = delete;
    ~ChannelReply() {
        if (!sent_) send(failure(std::string(msg::no_answer)));
        webkit_script_message_reply_unref(reply_);
        g_object_unref(js_);
    }
    // A piece of text goes as an object {text, last} whose text is a string of its
    // own; every other answer as its JSON text.
    void send(Result<Reply> result) {
        if (sent_) return;
        sent_ = true;
        JSCValue* value;
        if (result && result.value->piece) {
            TextPiece& piece = *result.value->piece;
            auto* owned = new std::string(std::move(piece.text));
            GBytes* bytes = g_bytes_new_with_free_func(
                owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
            JSCValue* text = jsc_value_new_string_from_bytes(js_, bytes);
            g_bytes_unref(bytes);
            JSCValue* last = jsc_value_new_boolean(js_, piece.last);
            value = jsc_value_new_object(js_, nullptr, nullptr);
            jsc_value_object_set_property(value, "text", text);
            jsc_value_object_set_property(value, "last", last);
            g_object_unref(text);
            g_object_unref(last);
        } else {
            value = jsc_value_new_string(js_, answer_text(*session_, std::move(result)).c_str());
        }
        webkit_script_message_reply_return_value(reply_, value);
        g_object_unref(value);
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* js_;
    std::shared_ptr<Session> session_;
    bool sent_ = false;
};

// Owns the answer to a call that came as a request (its bytes the request's
// body): the answer's JSON text is the response; sent exactly once, also when
// dropped.
class RequestReply {
public:
    RequestReply(WebKitURISchemeRequest* request, std::shared_ptr<Session> session)
        : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), session_(std::move(session)) {}
    RequestReply(const RequestReply&) = delete;
    RequestReply& operator=(const RequestReply&) = delete;
    ~RequestReply() {
        if (!sent_) send(failure(std::string(msg::no_answer)));
        g_object_unref(request_);
    }
    void send(Result<Reply> result) {
        if (sent_) return;
        sent_ = true;
        auto* text = new std::string(answer_text(*session_, std::move(result)));
        GBytes* bytes = g_bytes_new_with_free_func(
            text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
        webkit_uri_scheme_response_set_content_type(response, "application/json");
        webkit_uri_scheme_request_finish_with_response(request_, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    }

private:
    WebKitURISchemeRequest* request_;
    std::shared_ptr<Session> session_;
    bool sent_ = false;
};

template <class R>
Responder responder_for(std::shared_ptr<R> reply) {
    return [reply](Result<Reply> result) { reply->send(std::move(result)); };
}

// ------------------------------------------------------------------ dialogs

void add_filters(GtkFileChooser* chooser, const nlohmann::json& filters) {
    if (!filters.is_array()) return;
    for (const auto& f : filters) {
        if (!f.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        if (f.contains("name") && f["name"].is_string())
            gtk_file_filter_set_name(filter, f["name"].get<std::string>().c_str());
        if (f.contains("extensions") && f["extensions"].is_array()) {
            for (const auto& e : f["extensions"]) {
                if (!e.is_string()) continue;
                // "*.[aA][cC][hH]": extensions match in any case.
                std::string pattern = "*.";
                for (const char c : e.get<std::string>()) {
                    if (g_ascii_isalpha(c)) pattern += std::string("[") + g_ascii_tolower(c) + g_ascii_toupper(c) + "]";
                    else if (c == '*' || c == '?' || c == '[' || c == ']') pattern += std::string("[") + c + "]";
                    else pattern += c;
                }
                gtk_file_filter_add_pattern(filter, pattern.c_str());
            }
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

std::string string_option(const nlohmann::json& args, const char* key) {
    return args.is_object() && args.contains(key) && args[key].is_string() ? args[key].get<std::string>() : "";
}

struct PendingDialog {
    AppState* app;
    Responder respond;
    bool multiple;
};

void on_dialog_response(GtkNativeDialog* dialog, int response, gpointer) {
    auto* pending = static_cast<PendingDialog*>(g_object_get_data(G_OBJECT(dialog), "pending"));
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* f = files; f; f = f->next) paths.emplace_back(static_cast<char*>(f->data));
        g_slist_free_full(files, g_free);
    }
    pending->respond(dialog_answer(*pending->app->env.session, paths, pending->multiple));
    g_object_unref(dialog);
}

// The open and save dialogs run alongside the event loop; the call is answered
// when the user has chosen.
void run_dialog(AppState& app, bool save, Call call) {
    const nlohmann::json& args = call.options;
    const std::string title = string_option(args, "title");
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.empty() ? (save ? "Save File" : "Open File") : title.c_str(), GTK_WINDOW(app.window),
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, save ? "_Save" : "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    add_filters(chooser, args.is_object() && args.contains("filters") ? args["filters"] : nlohmann::json());

    const bool multiple = !save && args.is_object() && args.value("multiple", nlohmann::json(false)) == true;
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    const std::string default_path = string_option(args, "defaultPath");
    if (!default_path.empty()) {
        if (g_file_test(default_path.c_str(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
        } else if (!save) {
            gtk_file_chooser_select_filename(chooser, default_path.c_str());  // its folder, the file selected
        } else {
            gchar* folder = g_path_get_dirname(default_path.c_str());
            gchar* name = g_path_get_basename(default_path.c_str());
            if (std::strcmp(folder, ".") != 0) gtk_file_chooser_set_current_folder(chooser, folder);
            gtk_file_chooser_set_current_name(chooser, name);
            g_free(folder);
            g_free(name);
        }
    }
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);

    g_object_set_data_full(G_OBJECT(dialog), "pending", new PendingDialog{&app, std::move(call.respond), multiple},
                           [](gpointer p) { delete static_cast<PendingDialog*>(p); });
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), nullptr);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// ------------------------------------------------------------------ a chosen file for the page

// The web process's reader took the file (or not): the call is answered with
// the file's token and size, which the page reads it by.
struct PendingHandOver {
    Responder respond;
    std::string token;
    std::uint64_t size;
};

void on_file_handed(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingHandOver> pending(static_cast<PendingHandOver*>(data));
    WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    GVariant* params = reply ? webkit_user_message_get_parameters(reply) : nullptr;
    const bool taken = params && g_variant_is_of_type(params, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(params);
    if (reply) g_object_unref(reply);
    if (!taken) return pending->respond(failure(std::string(msg::file_not_handed)));
    nlohmann::json value = {{"token", pending->token}, {"size", pending->size}};
    pending->respond(Result<Reply>::ok(Reply{std::move(value), std::nullopt, std::nullopt}));
}

// Sends the opened file's descriptor to the web process, whose reader keeps it
// under a new token; this process keeps no copy.
void hand_file_to_page(AppState& app, OpenedFile file, Responder respond) {
    std::string token = random_token();
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&file.fd, 1);  // takes the descriptor
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
        kFileOpenedMessage, g_variant_new("(st)", token.c_str(), static_cast<guint64>(file.size)), fds);
    g_object_unref(fds);
    webkit_web_view_send_message_to_page(app.view, message, nullptr, on_file_handed,
                                         new PendingHandOver{std::move(respond), std::move(token), file.size});
}

// "open_chosen_file" {path}: a file a native dialog returned in this run, opened
// with the checks of every read (off the main thread) and handed to the page's
// reader in the web process, so that the page reads its bytes straight into its
// own buffer instead of through WebKit's stream of a chosen File. Answers
// {token, size}.
void run_open_chosen(AppState& app, Call call) {
    auto path = chosen_path(*app.env.session, call.args[0]);
    if (!path) return call.respond(failure(std::move(path)));
    app.env.offload([&app, respond = call.respond, p = std::move(*path.value)]() -> Continuation {
        auto opened = std::make_shared<Result<OpenedFile>>(open_for_reading(p));
        return [&app, respond, opened] {
            if (!*opened) return respond(failure(std::move(opened->error)));
            hand_file_to_page(app, *opened->value, respond);
        };
    });
}

// The program's commands, "open_chosen_file" and, with the dialog service,
// "dialog|open" and "dialog|save": the one table every call is looked up in.
CommandTable command_table(AppState& app) {
    CommandTable table = app.builder.commands;
    table.push_back({"open_chosen_file", {"path"}, [&app](Env&, Call call) { run_open_chosen(app, std::move(call)); }});
    if (app.builder.dialogs) {
        table.push_back({"dialog|open", {}, [&app](Env&, Call call) { run_dialog(app, false, std::move(call)); }});
        table.push_back({"dialog|save", {}, [&app](Env&, Call call) { run_dialog(app, true, std::move(call)); }});
    }
    return table;
}

// ------------------------------------------------------------------ the bridge

// One page call, stamped when it reached the shell. Only the embedded page's
// calls run, and only while the load that made them is still shown; a shell
// service's command ("<service>|<command>") must pass the permission table;
// then the command table runs it.
void dispatch_call(AppState& app, const CallStamp& stamp, const std::string& cmd, const nlohmann::json& args,
                   std::string body, BodyKind kind, Responder respond) {
    const std::string_view window = app.context.window.label;
    switch (check_call(app.loads, stamp)) {
        case CallCheck::remote: return respond(failure(msg::not_for_remote(cmd)));
        case CallCheck::page_left: return respond(failure(std::string(msg::page_left)));
        case CallCheck::served: break;
    }
    const bool local = true;  // checked above

    const auto bar = cmd.find('|');
    if (bar != std::string::npos) {
        const std::string service = cmd.substr(0, bar), command = cmd.substr(bar + 1);
        switch (check_access(app.context.permissions, service, command, window, local)) {
            case Access::unknown: return respond(failure(msg::not_found(cmd)));
            case Access::refused: return respond(failure(refusal_text(service, command, window)));
            case Access::allowed: break;
        }
    }
    if (!dispatch(app.commands, app.env, cmd, args, std::move(body), respond, kind))
        respond(failure(msg::not_found(cmd)));
}

// Runs the call whose JSON text {"cmd", "args"} is `text`, with `body`.
void dispatch_text(AppState& app, const CallStamp& stamp, const char* text, std::string body, BodyKind kind,
                   Responder respond) {
    const nlohmann::json message = text ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string())
        return respond(failure(std::string(msg::malformed_message)));
    const nlohmann::json args = message.contains("args") ? message["args"] : nlohmann::json::object();
    dispatch_call(app, stamp, message["cmd"].get<std::string>(), args, std::move(body), kind, std::move(respond));
}

// A call is its JSON text {"cmd", "args"}, or an object {call: that text, text: a
// string} when it carries a long text, which so crosses without JSON escaping.
// (The channel carries no bytes: a typed array arrives as an object of numbered
// members. Bytes come as the body of a request, on_call_request.)
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto& app = *static_cast<AppState*>(data);
    const CallStamp stamp = stamp_message(app.loads);
    Responder respond =
        responder_for(std::make_shared<ChannelReply>(reply, jsc_value_get_context(value), app.env.session));
    JSCValue* call = value;
    std::string body;
    if (jsc_value_is_object(value)) {
        call = jsc_value_object_get_property(value, "call");
        JSCValue* text = jsc_value_object_get_property(value, "text");
        if (jsc_value_is_string(text)) {
            GBytes* bytes = jsc_value_to_string_as_bytes(text);
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            body.assign(data, size);
            g_bytes_unref(bytes);
        }
        g_object_unref(text);
    } else {
        g_object_ref(call);
    }
    gchar* text = jsc_value_is_string(call) ? jsc_value_to_string(call) : nullptr;
    g_object_unref(call);
    dispatch_text(app, stamp, text, std::move(body), BodyKind::text, std::move(respond));
    g_free(text);
    return TRUE;
}

// A call that carries bytes (a piece of a save as UTF-8): POST kCallPath?<its
// JSON text, URI-encoded>, the bytes its body, the answer's JSON text the
// response. The body is read without blocking the loop.
constexpr std::string_view kCallPath = "/.bridge/call";
constexpr gsize kBodyReadBytes = 16u << 20;  // per read: the bridge's pieces (at most 12 MiB) in one

struct BodyRead {
    AppState* app;
    CallStamp stamp;   // taken when the request arrived
    std::string call;  // the call's JSON text
    std::string body;
    Responder respond;
    GInputStream* stream;
};

void on_body_read(GObject* source, GAsyncResult* result, gpointer data);

void read_body_on(std::unique_ptr<BodyRead> read) {
    g_input_stream_read_bytes_async(read->stream, kBodyReadBytes, G_PRIORITY_DEFAULT, nullptr, on_body_read,
                                    read.get());
    read.release();  // taken back by on_body_read
}

void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
    GError* error = nullptr;
    GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    gsize size = 0;
    if (chunk) {
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
        read->body.append(bytes, size);
        g_bytes_unref(chunk);
    }
    if (size > 0) return read_body_on(std::move(read));
    g_object_unref(read->stream);
    if (!chunk) {
        read->respond(failure(error ? std::string(error->message) : std::string(msg::no_answer)));
        g_clear_error(&error);
        return;
    }
    dispatch_text(*read->app, read->stamp, read->call.c_str(), std::move(read->body), BodyKind::bytes,
                  std::move(read->respond));
}

// A header of the request, when it has one.
std::optional<std::string_view> request_header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    if (!value) return std::nullopt;
    return std::string_view(value);
}

// Stamps a request with the page it came from, then reads its call and its
// body and runs it.
void on_call_request(AppState& app, WebKitURISchemeRequest* request) {
    const CallStamp stamp =
        stamp_request(app.loads, {request_header(request, "Referer"), request_header(request, "Origin")});
    Responder respond = responder_for(std::make_shared<RequestReply>(request, app.env.session));
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* query = uri ? std::strchr(uri, '?') : nullptr;
    gchar* call = query ? g_uri_unescape_string(query + 1, nullptr) : nullptr;
    auto read = std::make_unique<BodyRead>(BodyRead{
        &app, stamp, call ? call : "", {}, std::move(respond), webkit_uri_scheme_request_get_http_body(request)});
    g_free(call);
    if (read->stream) return read_body_on(std::move(read));
    dispatch_text(app, stamp, read->call.c_str(), {}, BodyKind::bytes, std::move(read->respond));
}

// ------------------------------------------------------------------ the page

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    gchar* path = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr);
    const std::string request_path = path ? path : "";
    g_free(path);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (request_path == kCallPath && method && std::strcmp(method, "POST") == 0)
        return on_call_request(*static_cast<AppState*>(data), request);
    const std::string key = key_for_path(request_path);

    auto bytes = asset_bytes(key);
    const bool found = bytes.has_value();
    auto* body = new std::string(found ? std::move(*bytes) : "Not Found");
    GBytes* gbytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));

    const std::string type = found ? cstr(content_type(key)) : "text/plain";
    const bool text = type.rfind("text/", 0) == 0;
    webkit_uri_scheme_response_set_status(response, found ? 200 : 404, found ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", (type + (text ? "; charset=utf-8" : "")).c_str());
    if (found && is_markup(key))
        soup_message_headers_append(headers, "Content-Security-Policy", policy_for_page(key).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers

    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(gbytes);
}

// The program's reader of chosen files in the web process (web-extensions/
// beside the executable, its link resolved), told the page's origin. Without it
// the page opens files through its file input.
void use_file_reader(WebKitWebContext* context) {
    gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
    if (!exe) return;
    gchar* folder = g_path_get_dirname(exe);
    gchar* extensions = g_build_filename(folder, "web-extensions", nullptr);
    webkit_web_context_set_web_extensions_directory(context, extensions);
    webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                   g_variant_new_string(cstr(kOrigin).c_str()));
    g_free(extensions);
    g_free(folder);
    g_free(exe);
}

// Local storage (the vault and the projects) lives under the user's data folder.
WebKitWebContext* make_web_context(AppState& app) {
    gchar* base = g_build_filename(g_get_user_data_dir(), app.context.package.package_name.data(), nullptr);
    gchar* cache = g_build_filename(g_get_user_cache_dir(), app.context.package.package_name.data(), nullptr);
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", base, "base-cache-directory", cache, nullptr);
    g_free(base);
    g_free(cache);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    use_file_reader(context);

    const std::string scheme = cstr(kScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request, &app, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    return context;
}

// The page's two font lists (its --font and --mono) name the fonts of several
// systems before the generic family. WebKitGTK looks up each name that comes
// before one it finds as it lays out text, and that made the inspector's first
// layout of a 2 MiB file about a third slower (about 310 against 200 ms); the
// window gives both lists as the generic families alone, which fontconfig
// resolves to the desktop's own fonts (the ones the lists ended with). A user
// style sheet's !important wins over the page's own declarations.
constexpr const char* kGenericFonts = ":root { --font: sans-serif !important; --mono: monospace !important; }";

WebKitUserContentManager* make_content_manager(AppState& app) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kChannel, nullptr);
    g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kChannel).c_str(),
                     G_CALLBACK(on_script_message), &app);
    for (const auto source : {app.context.bridge_script, app.context.dialog_script}) {
        WebKitUserScript* script =
            webkit_user_script_new(cstr(source).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    }
    WebKitUserStyleSheet* fonts = webkit_user_style_sheet_new(kGenericFonts, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(manager, fonts);
    webkit_user_style_sheet_unref(fonts);
    return manager;
}

// ------------------------------------------------------------------ automation

WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<AppState*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, cstr(kProductName).c_str());
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), data);
}

// ------------------------------------------------------------------ menu

WebKitWebView* view_of(gpointer data) { return static_cast<AppState*>(data)->view; }
GtkWindow* window_of(gpointer data) { return GTK_WINDOW(static_cast<AppState*>(data)->window); }

GdkPixbuf* icon_pixbuf(const AppState& app) {
    return gdk_pixbuf_new_from_data(app.context.icon->data(), GDK_COLORSPACE_RGB, TRUE, 8, kIconSize, kIconSize,
                                    kIconSize * 4, nullptr, nullptr);
}

void show_about(GSimpleAction*, GVariant*, gpointer data) {
    const auto& app = *static_cast<AppState*>(data);
    const auto& p = app.context.package;
    const std::string authors = cstr(p.authors);
    const char* author_list[] = {authors.c_str(), nullptr};
    GdkPixbuf* logo = icon_pixbuf(app);
    const std::string title = "About " + cstr(p.name);
    gtk_show_about_dialog(window_of(data), "title", title.c_str(), "program-name", cstr(p.name).c_str(), "version",
                          cstr(p.version).c_str(), "comments", cstr(p.description).c_str(), "authors", author_list,
                          "logo", logo, nullptr);
    g_object_unref(logo);
}

constexpr char kUndo[] = WEBKIT_EDITING_COMMAND_UNDO, kRedo[] = WEBKIT_EDITING_COMMAND_REDO,
               kCut[] = WEBKIT_EDITING_COMMAND_CUT, kCopy[] = WEBKIT_EDITING_COMMAND_COPY,
               kPaste[] = WEBKIT_EDITING_COMMAND_PASTE, kSelectAll[] = WEBKIT_EDITING_COMMAND_SELECT_ALL;

template <const char* Command>
void edit(GSimpleAction*, GVariant*, gpointer data) {
    webkit_web_view_execute_editing_command(view_of(data), Command);
}

void window_minimize(GSimpleAction*, GVariant*, gpointer data) { gtk_window_iconify(window_of(data)); }
void window_maximize(GSimpleAction*, GVariant*, gpointer data) {
    GtkWindow* w = window_of(data);
    gtk_window_is_maximized(w) ? gtk_window_unmaximize(w) : gtk_window_maximize(w);
}
void window_close(GSimpleAction*, GVariant*, gpointer data) { gtk_window_close(window_of(data)); }

GMenu* section(std::initializer_list<std::pair<const char*, const char*>> items) {
    GMenu* menu = g_menu_new();
    for (const auto& [label, action] : items) g_menu_append(menu, label, action);
    return menu;
}

void add_submenu(GMenu* bar, const char* label, std::initializer_list<GMenu*> sections) {
    GMenu* menu = g_menu_new();
    for (GMenu* s : sections) {
        g_menu_append_section(menu, nullptr, G_MENU_MODEL(s));
        g_object_unref(s);
    }
    g_menu_append_submenu(bar, label, G_MENU_MODEL(menu));
    g_object_unref(menu);
}

// The standard application menu. Only Quit has a key: the page owns Ctrl+Z, Ctrl+O,
// Ctrl+P and Ctrl+S, and the web view handles the editing keys itself.
void on_startup(GApplication* application, gpointer data) {
    auto& app = *static_cast<AppState*>(data);
    const GActionEntry actions[] = {
        {"about", show_about, nullptr, nullptr, nullptr, {}},
        {"quit", window_close, nullptr, nullptr, nullptr, {}},
        {"undo", edit<kUndo>, nullptr, nullptr, nullptr, {}},
        {"redo", edit<kRedo>, nullptr, nullptr, nullptr, {}},
        {"cut", edit<kCut>, nullptr, nullptr, nullptr, {}},
        {"copy", edit<kCopy>, nullptr, nullptr, nullptr, {}},
        {"paste", edit<kPaste>, nullptr, nullptr, nullptr, {}},
        {"select-all", edit<kSelectAll>, nullptr, nullptr, nullptr, {}},
        {"minimize", window_minimize, nullptr, nullptr, nullptr, {}},
        {"maximize", window_maximize, nullptr, nullptr, nullptr, {}},
        {"close", window_close, nullptr, nullptr, nullptr, {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(application), actions, G_N_ELEMENTS(actions), &app);
    const char* quit_keys[] = {"<Primary>q", nullptr};
    gtk_application_set_accels_for_action(GTK_APPLICATION(application), "app.quit", quit_keys);

    const std::string about = "About " + cstr(app.context.product_name);
    GMenu* bar = g_menu_new();
    add_submenu(bar, cstr(app.context.product_name).c_str(),
                {section({{about.c_str(), "app.about"}}), section({{"Quit", "app.quit"}})});
    add_submenu(bar, "Edit",
                {section({{"Undo", "app.undo"}, {"Redo", "app.redo"}}),
                 section({{"Cut", "app.cut"}, {"Copy", "app.copy"}, {"Paste", "app.paste"}}),
                 section({{"Select All", "app.select-all"}})});
    add_submenu(bar, "Window",
                {section({{"Minimize", "app.minimize"}, {"Maximize", "app.maximize"}}),
                 section({{"Close Window", "app.close"}})});
    gtk_application_set_menubar(GTK_APPLICATION(application), G_MENU_MODEL(bar));
    g_object_unref(bar);
}

// ------------------------------------------------------------------ the window

// Closing asks the page first (its leave-page guard); a page that does not
// answer is not asked.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& app = *static_cast<AppState*>(data);
    if (app.closing || !webkit_web_view_get_is_web_process_responsive(app.view)) return FALSE;
    webkit_web_view_try_close(app.view);
    return TRUE;
}

void on_page_close(WebKitWebView*, gpointer data) {
    auto& app = *static_cast<AppState*>(data);
    app.closing = true;
    gtk_widget_destroy(app.window);
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto& app = *static_cast<AppState*>(data);
    const char* title = webkit_web_view_get_title(view);
    gtk_window_set_title(GTK_WINDOW(app.window), title && *title ? title : cstr(app.context.window.title).c_str());
}

// A page that starts loading anew can no longer fetch earlier answers' bodies or
// finish its earlier saves, and calls made before are no longer served; the
// page that commits is the one calls come from from then on.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto& app = *static_cast<AppState*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
        app.env.session->forget_transfers();
        note_load_started(app.loads);
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        const char* uri = webkit_web_view_get_uri(view);
        note_load_committed(app.loads, uri ? uri : "");
    }
}

void on_activate(GApplication* application, gpointer data) {
    auto& app = *static_cast<AppState*>(data);
    if (app.window) return gtk_window_present(GTK_WINDOW(app.window));
    const WindowConfig& w = app.context.window;

    app.window = gtk_application_window_new(GTK_APPLICATION(application));
    GtkWindow* window = GTK_WINDOW(app.window);
    gtk_window_set_title(window, cstr(w.title).c_str());
    gtk_window_set_default_size(window, w.width, w.height);
    GdkGeometry limits{};
    limits.min_width = w.min_width;
    limits.min_height = w.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
    GdkPixbuf* icon = icon_pixbuf(app);
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);

    WebKitWebContext* context = make_web_context(app);
    if (app.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &app);
    }
    WebKitUserContentManager* manager = make_content_manager(app);
    app.view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager,
                                     "is-controlled-by-automation", app.automation ? TRUE : FALSE, nullptr));
    g_object_unref(manager);
    g_object_unref(context);
    // Drawn without GPU compositing: the page is text and tables, which WebKitGTK
    // paints as fast without it, and its compositor made every frame cost 50 to
    // 100 ms more where the GPU is emulated (a 2 MiB file opened in about half the
    // time without it) and held about 100 MiB more in the web process.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(app.view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    gtk_container_add(GTK_CONTAINER(app.window), GTK_WIDGET(app.view));
    g_signal_connect(app.window, "delete-event", G_CALLBACK(on_delete), &app);
    g_signal_connect(app.view, "close", G_CALLBACK(on_page_close), &app);
    g_signal_connect(app.view, "notify::title", G_CALLBACK(on_title), &app);
    g_signal_connect(app.view, "load-changed", G_CALLBACK(on_load_changed), &app);

    const std::string entry = cstr(kOrigin) + "/" + cstr(w.page);
    webkit_web_view_load_uri(app.view, entry.c_str());
    gtk_widget_show_all(app.window);
    gtk_window_present(window);
    gtk_widget_grab_focus(GTK_WIDGET(app.view));
}

// JavaScriptCore's optimising tier for WebAssembly inlines the calls of each
// function it compiles. On the core's functions, grown hot on a first large
// file, those compiles ran on in the background long after the step that
// started them, and the page's next step waited behind them (an undo right
// after a save of a 2 MiB file took two to four times Chromium's, about 1.2
// times without inlining). The code compiled without it ran the analysis as
// fast (the 199 MiB file's warm analysis 455 against 470 ms), and the web
// process held about 80 MiB less. The web process reads the engine's options
// from the environment it inherits; one the user set stays.
void tune_script_engine() { g_setenv("JSC_useOMGInlining", "0", FALSE); }

// No logger: the toolkit's own log messages are dropped.
GLogWriterOutput drop_log(GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; }

// Losing the X display ends the program inside Xlib; the toolkit's own handler
// would exit with status 1 and a log message that is dropped, so the loss is
// reported like every other failure instead.
FailureHandler display_failure = nullptr;
int on_display_lost(Display*) {
    display_failure("lost the connection to the display");
    std::_Exit(1);  // not reached: the failure handler ends the program
}

}  // namespace

Result<Nothing> build_and_run(Builder builder, Context context, FailureHandler fail) {
    tune_script_engine();
    g_log_set_writer_func(drop_log, nullptr, nullptr);
    if (!gtk_init_check(nullptr, nullptr)) return failure("cannot open display");
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
        display_failure = fail;
        XSetIOErrorHandler(on_display_lost);
    }

    AppState app{std::move(builder), std::move(context), {}, Env{std::make_shared<Session>(), thread_pool_offload()}};
    app.commands = command_table(app);
    const char* automation = std::getenv(kAutomationVariable);
    app.automation = automation && std::strcmp(automation, "1") == 0;

    const std::string id = cstr(app.context.identifier);
    GtkApplication* application = gtk_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "startup", G_CALLBACK(on_startup), &app);
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), &app);
    const int status = g_application_run(G_APPLICATION(application), 0, nullptr);
    g_object_unref(application);
    if (status != 0) return failure("the event loop ended with status " + std::to_string(status));
    return Result<Nothing>::ok({});
}

}  // namespace quillmere::shell
