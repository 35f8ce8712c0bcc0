/* The bare window the desktop program's start-up is measured against
 * (bench/window-start.mjs): GTK 3 and WebKitGTK, one window of the program's
 * size showing one word, nothing else. With QUILLMERE_WEBDRIVER=1 it lets
 * WebKitWebDriver drive it, as the program does.
 *   cc bench/bare-window.c -o bare-window $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
 */
#include <gtk/gtk.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static WebKitWebView *view;

static WebKitWebView *on_automation_web_view(WebKitAutomationSession *session, gpointer data) {
    (void)session;
    (void)data;
    return view;
}

static void on_automation_started(WebKitWebContext *context, WebKitAutomationSession *session, gpointer data) {
    (void)context;
    (void)data;
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), NULL);
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    const char *automation = getenv("QUILLMERE_WEBDRIVER");
    const gboolean driven = automation && strcmp(automation, "1") == 0;
    WebKitWebContext *context = webkit_web_context_new();
    if (driven) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), NULL);
    }
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation",
                                        driven, NULL));
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1220, 820);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_html(view, "<!DOCTYPE html><title>Bare</title><p>Ready</p>", "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
