// The GTK application: the window "main" with its menu, the web view on the
// embedded page, the bridge's message channel and the native file dialogs.
#include "app.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "assets.hpp"
#include "embedded.hpp"

namespace quillmere::shell {

std::optional<Context> assemble_context() {
  auto permissions = resolve_permissions(shell_services(), main_capability());
  if (!permissions) return std::nullopt;
  return Context{kProductName,          kVersion,     kIdentifier,       kMainWindow,
                 kContentSecurityPolicy, kPackageInfo, &window_icon(),    std::move(*permissions),
                 embedded::kBridgeScript, embedded::kDialogScript, embedded::kAssets.size()};
}

namespace {

constexpr const char* kChannel = "quillmere";

struct AppState {
  Builder builder;
  Context context;
  bool automation = false;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool closing = false;  // the page agreed to close (or cannot be asked)
};

std::string cstr(std::string_view s) { return std::string(s); }

std::string not_found(std::string_view cmd) { return "Command " + std::string(cmd) + " not found"; }

// ------------------------------------------------------------------ replies

// Owns one bridge call's reply; answers it exactly once, also when dropped.
class Reply {
 public:
  Reply(WebKitScriptMessageReply* reply, JSCContext* js)
      : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() {
    if (!sent_) send(Answer{false, nullptr, "The command gave no answer"});
    webkit_script_message_reply_unref(reply_);
    g_object_unref(js_);
  }
  void send(const Answer& answer) {
    if (sent_) return;
    sent_ = true;
    const nlohmann::json body = answer.ok ? nlohmann::json{{"ok", answer.value}} : nlohmann::json{{"err", answer.error}};
    const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_string(js_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
  bool sent_ = false;
};

Responder responder_for(std::shared_ptr<Reply> reply) {
  return [reply](Answer answer) { reply->send(answer); };
}

// ------------------------------------------------------------------ dialogs

void add_filters(GtkFileChooser* chooser, const nlohmann::json& filters) {
  if (!filters.is_array()) return;
  for (const auto& f : filters) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    if (f.contains("name") && f["name"].is_string()) gtk_file_filter_set_name(filter, f["name"].get<std::string>().c_str());
    if (f.contains("extensions") && f["extensions"].is_array()) {
      for (const auto& e : f["extensions"]) {
        if (!e.is_string()) continue;
        // "*.[aA][cC][hH]": extensions match in any case.
        std::string pattern = "*.";
        for (const char c : e.get<std::string>()) {
          if (g_ascii_isalpha(c))
            pattern += std::string("[") + g_ascii_tolower(c) + g_ascii_toupper(c) + "]";
          else if (c == '*' || c == '?' || c == '[' || c == ']')
            pattern += std::string("[") + c + "]";
          else
            pattern += c;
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
  Responder respond;
  bool multiple;
};

void on_dialog_response(GtkNativeDialog* dialog, int response, gpointer) {
  auto* pending = static_cast<PendingDialog*>(g_object_get_data(G_OBJECT(dialog), "pending"));
  nlohmann::json value = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    nlohmann::json paths = nlohmann::json::array();
    for (GSList* f = files; f; f = f->next) paths.push_back(static_cast<char*>(f->data));
    g_slist_free_full(files, g_free);
    if (!paths.empty()) value = pending->multiple ? paths : paths.front();
  }
  pending->respond(Answer{true, value, {}});
  g_object_unref(dialog);
}

// The open and save dialogs run alongside the event loop; the call is answered
// when the user has chosen.
void run_dialog(AppState& app, std::string_view command, const nlohmann::json& args, Responder respond) {
  const bool save = command == "save";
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
    } else if (save) {
      gchar* folder = g_path_get_dirname(default_path.c_str());
      gchar* name = g_path_get_basename(default_path.c_str());
      if (std::strcmp(folder, ".") != 0) gtk_file_chooser_set_current_folder(chooser, folder);
      gtk_file_chooser_set_current_name(chooser, name);
      g_free(folder);
      g_free(name);
    }
  }
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);

  g_object_set_data_full(G_OBJECT(dialog), "pending", new PendingDialog{std::move(respond), multiple},
                         [](gpointer p) { delete static_cast<PendingDialog*>(p); });
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), nullptr);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// ------------------------------------------------------------------ the bridge

bool is_local(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  const std::string prefix = cstr(kScheme) + ":";
  return uri && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

// One page call: a shell service command "<service>|<command>" passes the
// permission table; any other name goes to the program's command handler.
void dispatch(AppState& app, const std::string& cmd, const nlohmann::json& args, Responder respond) {
  const std::string_view window = app.context.window.label;
  const bool local = is_local(app.view);
  if (!local) return respond(Answer{false, nullptr, "Command " + cmd + " is not allowed for remote content"});

  const auto bar = cmd.find('|');
  if (bar != std::string::npos) {
    const std::string service = cmd.substr(0, bar), command = cmd.substr(bar + 1);
    switch (check_access(app.context.permissions, service, command, window, local)) {
      case Access::unknown: return respond(Answer{false, nullptr, not_found(cmd)});
      case Access::refused: return respond(Answer{false, nullptr, refusal_text(service, command, window)});
      case Access::allowed: break;
    }
    if (service == "dialog" && app.builder.dialogs && (command == "open" || command == "save"))
      return run_dialog(app, command, args, std::move(respond));
    return respond(Answer{false, nullptr, not_found(cmd)});
  }
  if (!app.builder.handler || !app.builder.handler(cmd, args, respond))
    respond(Answer{false, nullptr, not_found(cmd)});
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto& app = *static_cast<AppState*>(data);
  Responder respond = responder_for(std::make_shared<Reply>(reply, jsc_value_get_context(value)));
  nlohmann::json message;
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    message = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
  }
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    respond(Answer{false, nullptr, "Malformed bridge message"});
    return TRUE;
  }
  const nlohmann::json args = message.contains("args") ? message["args"] : nlohmann::json::object();
  dispatch(app, message["cmd"].get<std::string>(), args, std::move(respond));
  return TRUE;
}

// ------------------------------------------------------------------ the page

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  gchar* path = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr);
  const std::string key = key_for_path(path ? path : "");
  g_free(path);

  auto bytes = asset_bytes(key);
  const bool found = bytes.has_value();
  auto* body = new std::string(found ? std::move(*bytes) : "Not Found");
  GBytes* gbytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                              [](gpointer p) { delete static_cast<std::string*>(p); }, body);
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

// Local storage (the vault and the projects) lives under the user's data folder.
WebKitWebContext* make_web_context(const AppState& app) {
  gchar* base = g_build_filename(g_get_user_data_dir(), app.context.package.package_name.data(), nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), app.context.package.package_name.data(), nullptr);
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", base, "base-cache-directory", cache, nullptr);
  g_free(base);
  g_free(cache);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  const std::string scheme = cstr(kScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  return context;
}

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
                        cstr(p.version).c_str(),
                        "comments", cstr(p.description).c_str(), "authors", author_list, "logo", logo, nullptr);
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
  app.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                          manager, "is-controlled-by-automation", app.automation ? TRUE : FALSE,
                                          nullptr));
  g_object_unref(manager);
  g_object_unref(context);

  gtk_container_add(GTK_CONTAINER(app.window), GTK_WIDGET(app.view));
  g_signal_connect(app.window, "delete-event", G_CALLBACK(on_delete), &app);
  g_signal_connect(app.view, "close", G_CALLBACK(on_page_close), &app);
  g_signal_connect(app.view, "notify::title", G_CALLBACK(on_title), &app);

  const std::string entry = cstr(kOrigin) + "/" + cstr(w.page);
  webkit_web_view_load_uri(app.view, entry.c_str());
  gtk_widget_show_all(app.window);
  gtk_window_present(window);
  gtk_widget_grab_focus(GTK_WIDGET(app.view));
}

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

std::optional<std::string> build_and_run(Builder builder, Context context, FailureHandler fail) {
  g_log_set_writer_func(drop_log, nullptr, nullptr);
  if (!gtk_init_check(nullptr, nullptr)) return "cannot open display";
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    display_failure = fail;
    XSetIOErrorHandler(on_display_lost);
  }

  AppState app{std::move(builder), std::move(context)};
  const char* automation = std::getenv(kAutomationVariable);
  app.automation = automation && std::strcmp(automation, "1") == 0;

  const std::string id = cstr(app.context.identifier);
  GtkApplication* application = gtk_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "startup", G_CALLBACK(on_startup), &app);
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), &app);
  const int status = g_application_run(G_APPLICATION(application), 0, nullptr);
  g_object_unref(application);
  if (status != 0) return "the event loop ended with status " + std::to_string(status);
  return std::nullopt;
}

}  // namespace quillmere::shell
