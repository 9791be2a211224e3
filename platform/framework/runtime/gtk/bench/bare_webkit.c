/* A bare WebKitGTK window loading the same page as startup_app.cpp, without the framework: the
 * baseline of bench/startup.sh. Ends when the page reports that it has painted. */

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

/* The page posts to the "painted" handler only after two animation frames, that is once its first
   frame has been painted. */
static const char kPage[] =
    "<!doctype html><title>start</title>\n<h1>Brindlemoor</h1>\n<script>\n"
    "  requestAnimationFrame(() => requestAnimationFrame(() =>\n"
    "      window.webkit.messageHandlers.painted.postMessage('')));\n</script>";

/* Quitting makes gtk_main return and main return 0, so the first message ends the process. */
static void on_painted(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                       gpointer data) {
  (void)manager;
  (void)result;
  (void)data;
  gtk_main_quit();
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitUserContentManager* scripts = webkit_user_content_manager_new();
  /* The "::painted" detail selects only messages sent to the handler named "painted", the name
     registered next and posted to by the page. */
  g_signal_connect(scripts, "script-message-received::painted", G_CALLBACK(on_painted), NULL);
  webkit_user_content_manager_register_script_message_handler(scripts, "painted");
  WebKitSettings* settings = webkit_settings_new();
  /* GPU acceleration is off for the pages, as make_web_settings sets it for Compositing::Never. */
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", scripts,
                                            "settings", settings, NULL));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "http://localhost/");
  gtk_main();
  return 0;
}
