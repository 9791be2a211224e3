/* The floor that any shell on this engine starts from, for side_by_side.py: one 1280 x 840 GTK
 * window with two WebKit web views in one web context, a 68-px rail and the site beside it, each
 * loading its address, with persistent data and cache folders as the program has. Nothing else.
 *
 * Usage: bare_window RAIL_URL SITE_URL DATA_FOLDER [never]
 *   never  compositing policy "never", as the program sets it on a machine without a render node
 * Stays open until it is ended; exits 2 when a page fails to load. */

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static gboolean load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                            gpointer data) {
  (void)view, (void)event, (void)data;
  fprintf(stderr, "cannot load %s: %s\n", uri, error->message);
  exit(2);
}

static GtkWidget* web_view(WebKitWebContext* context, const char* uri, gboolean never) {
  GtkWidget* view = webkit_web_view_new_with_context(context);
  if (never) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(view, "load-failed", G_CALLBACK(load_failed), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  return view;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: bare_window RAIL_URL SITE_URL DATA_FOLDER [never]\n");
    return 2;
  }
  gboolean never = argc > 4 && strcmp(argv[4], "never") == 0;
  gtk_init(NULL, NULL);
  gchar* data = g_build_filename(argv[3], "data", NULL);
  gchar* cache = g_build_filename(argv[3], "cache", NULL);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", cache, NULL);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  GtkWidget* fixed = gtk_fixed_new();
  GtkWidget* rail = web_view(context, argv[1], never);
  GtkWidget* site = web_view(context, argv[2], never);
  gtk_widget_set_size_request(rail, 68, 840);
  gtk_widget_set_size_request(site, 1280 - 68, 840);
  gtk_fixed_put(GTK_FIXED(fixed), rail, 0, 0);
  gtk_fixed_put(GTK_FIXED(fixed), site, 68, 0);
  gtk_container_add(GTK_CONTAINER(window), fixed);
  gtk_widget_show_all(window);
  gtk_main();
  g_free(cache);
  g_free(data);
  return 0;
}
