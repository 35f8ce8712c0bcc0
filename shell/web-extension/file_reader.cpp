// The program's code inside WebKit's web process: it takes the files the program
// opened after its open dialog (their descriptors, sent with a message) and lets
// the window's own page read them into its buffers in ranges, so a large file
// reaches the page without WebKit carrying every piece of it between processes.
//
// The page of the program's own origin (and no other, nor any frame inside a
// page) gets the object kOpenedFilesObject with
//   read(token, offset, into: Uint8Array) -> bytes read into the view (0 at the end)
//   close(token)
// A page that is left or reloaded closes every file it had.
#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <memory>
#include <string>

#include "opened_files.hpp"

namespace {

using quillmere::shell::kFileOpenedMessage;
using quillmere::shell::kOpenedFilesObject;
using quillmere::shell::OpenedFiles;

struct Reader {
    std::string origin;  // "<scheme>://<host>", given by the program
    OpenedFiles files;
};

// The one reader of this web process (the program shows one page).
Reader* reader = nullptr;

bool of_origin(const char* uri) {
    if (!uri || reader->origin.empty()) return false;
    const std::string& origin = reader->origin;
    return std::strncmp(uri, origin.c_str(), origin.size()) == 0 && uri[origin.size()] == '/';
}

// A file the program opened: kept under its token; the reply says whether.
gboolean on_user_message(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
    if (std::strcmp(webkit_user_message_get_name(message), kFileOpenedMessage) != 0) return FALSE;
    GVariant* params = webkit_user_message_get_parameters(message);
    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    bool taken = false;
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(st)")) && fds && g_unix_fd_list_get_length(fds) == 1) {
        const char* token = nullptr;
        guint64 size = 0;
        g_variant_get(params, "(&st)", &token, &size);
        const int fd = g_unix_fd_list_get(fds, 0, nullptr);  // a copy of the descriptor, ours to close
        if (fd >= 0) taken = reader->files.add(token, fd, size);
    }
    webkit_user_message_send_reply(message, webkit_user_message_new(kFileOpenedMessage, g_variant_new_boolean(taken)));
    return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

// read(token, offset, into): the file's bytes at `offset` written into the
// Uint8Array `into` (a view anywhere in its buffer, such as a range of the
// core's memory, so the bytes are written once, where they are used); a
// failure is thrown as an Error.
double js_read(const char* token, double offset, JSCValue* into, gpointer) {
    JSCContext* context = jsc_context_get_current();
    if (!token || !(offset >= 0) || offset > 9007199254740991.0 || !jsc_value_is_typed_array(into) ||
        jsc_value_typed_array_get_type(into) != JSC_TYPED_ARRAY_UINT8) {
        jsc_context_throw(context, "read(token, offset, into) needs a token, an offset and a Uint8Array");
        return 0;
    }
    gsize length = 0;
    auto* data = static_cast<std::byte*>(jsc_value_typed_array_get_data(into, &length));
    auto read = reader->files.read(token, static_cast<std::uint64_t>(offset), {data, length});
    if (!read) {
        jsc_context_throw(context, read.error.c_str());
        return 0;
    }
    return static_cast<double>(*read.value);
}

void js_close(const char* token, gpointer) {
    if (token) reader->files.close(token);
}

JSCValue* reader_object(JSCContext* context) {
    JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
    JSCValue* read = jsc_value_new_function(context, "read", G_CALLBACK(js_read), nullptr, nullptr, G_TYPE_DOUBLE, 3,
                                            G_TYPE_STRING, G_TYPE_DOUBLE, JSC_TYPE_VALUE);
    JSCValue* close =
        jsc_value_new_function(context, "close", G_CALLBACK(js_close), nullptr, nullptr, G_TYPE_NONE, 1, G_TYPE_STRING);
    jsc_value_object_define_property_data(object, "read", JSC_VALUE_PROPERTY_ENUMERABLE, read);
    jsc_value_object_define_property_data(object, "close", JSC_VALUE_PROPERTY_ENUMERABLE, close);
    g_object_unref(read);
    g_object_unref(close);
    return object;
}

// A new document in a page's main frame: the files of the one before are closed,
// and a document of the program's origin gets the reader.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame)) return;
    reader->files.close_all();
    if (!of_origin(webkit_frame_get_uri(frame))) return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* object = reader_object(context);
    JSCValue* global = jsc_context_get_global_object(context);
    jsc_value_object_define_property_data(global, kOpenedFilesObject, JSC_VALUE_PROPERTY_ENUMERABLE, object);
    g_object_unref(global);
    g_object_unref(object);
    g_object_unref(context);
}

}  // namespace

// Called by WebKit when the web process starts; `data` is the program's origin.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
    reader = new Reader{};  // lives as long as the process
    auto* variant = const_cast<GVariant*>(data);
    if (variant && g_variant_is_of_type(variant, G_VARIANT_TYPE_STRING))
        reader->origin = g_variant_get_string(variant, nullptr);
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
}
