/* The floor that any shell on this engine starts from, for the benchmarks beside this file: one
 * 1280 x 840 GTK window with web views in one web context, a 68-px rail and the first site beside
 * it, each loading its address, with persistent data and cache folders as the program has. Nothing
 * else, except what a shell of several sites needs at least: the rail page may ask for another
 * site by posting its number (counted from 0) to the message handler "rail"
 * (window.webkit.messageHandlers.rail.postMessage(n)); that site's view is made the first time,
 * and then shown in place of the one before, which stays, hidden. The views follow the window's
 * size.
 *
 * Usage: bare_window RAIL_URL DATA_FOLDER [never] [sandbox] SITE_URL [SITE_URL...]
 *   never    no compositing, set as the program sets it on a machine without a render node: the
 *            engine's variable WEBKIT_DISABLE_COMPOSITING_MODE (unless set already) and the policy
 *   sandbox  the engine's web-process sandbox, as the program runs it where it can start
 * Stays open until it is ended; exits 2 when a page fails to load. */

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

enum { kRailWidth = 68 };

static WebKitWebContext* context;
static gboolean never;
static GtkWidget* fixed;
static GtkWidget* rail;
static char** sites;
static int site_count;
static GtkWidget** views; /* by site; null until first shown */
static int shown = -1;

static gboolean load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                            gpointer data) {
  (void)view, (void)event, (void)data;
  fprintf(stderr, "cannot load %s: %s\n", uri, error->message);
  exit(2);
}

static GtkWidget* web_view(const char* uri, WebKitUserContentManager* scripts) {
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", scripts, NULL));
  if (never) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(view, "load-failed", G_CALLBACK(load_failed), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  return view;
}

/* The rail and the site views take the client area's height; the views the width beside the rail. */
static void place(GtkWidget* view, int width, int height) {
  int old_width = 0;
  int old_height = 0;
  gtk_widget_get_size_request(view, &old_width, &old_height);
  if (old_width != width || old_height != height) gtk_widget_set_size_request(view, width, height);
}

static guint placing;

static gboolean place_all(gpointer data) {
  (void)data;
  placing = 0;
  GtkAllocation area;
  gtk_widget_get_allocation(fixed, &area);
  place(rail, kRailWidth, area.height);
  for (int i = 0; i < site_count; ++i) {
    if (views[i] != NULL) place(views[i], area.width - kRailWidth, area.height);
  }
  return G_SOURCE_REMOVE;
}

/* After the allocation pass: a size request changed within it would wait for the next one. */
static void on_allocated(GtkWidget* widget, GdkRectangle* area, gpointer data) {
  (void)widget, (void)area, (void)data;
  if (placing == 0) placing = g_idle_add_full(G_PRIORITY_HIGH_IDLE + 10, place_all, NULL, NULL);
}

static void show_site(int site) {
  if (site < 0 || site >= site_count || site == shown) return;
  if (views[site] == NULL) {
    views[site] = web_view(sites[site], NULL);
    GtkAllocation area;
    gtk_widget_get_allocation(fixed, &area);
    int height = area.height > 1 ? area.height : 840;
    gtk_widget_set_size_request(views[site], (area.width > 1 ? area.width : 1280) - kRailWidth,
                                height);
    gtk_fixed_put(GTK_FIXED(fixed), views[site], kRailWidth, 0);
  }
  if (shown >= 0) gtk_widget_hide(views[shown]);
  gtk_widget_show(views[site]);
  shown = site;
}

static void on_rail_message(WebKitUserContentManager* manager, WebKitJavascriptResult* message,
                            gpointer data) {
  (void)manager, (void)data;
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (jsc_value_is_number(value)) show_site(jsc_value_to_int32(value));
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: bare_window RAIL_URL DATA_FOLDER [never] [sandbox] SITE_URL...\n");
    return 2;
  }
  gboolean sandbox = FALSE;
  sites = g_new0(char*, argc);
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "never") == 0) {
      never = TRUE;
    } else if (strcmp(argv[i], "sandbox") == 0) {
      sandbox = TRUE;
    } else {
      sites[site_count++] = argv[i];
    }
  }
  if (site_count == 0) {
    fprintf(stderr, "bare_window: no site\n");
    return 2;
  }
  views = g_new0(GtkWidget*, site_count);
  if (never) setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  gtk_init(NULL, NULL);
  gchar* data = g_build_filename(argv[2], "data", NULL);
  gchar* cache = g_build_filename(argv[2], "cache", NULL);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", cache, NULL);
  context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_web_context_set_sandbox_enabled(context, sandbox);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  fixed = gtk_fixed_new();
  g_signal_connect(fixed, "size-allocate", G_CALLBACK(on_allocated), NULL);
  WebKitUserContentManager* rail_scripts = webkit_user_content_manager_new();
  g_signal_connect(rail_scripts, "script-message-received::rail", G_CALLBACK(on_rail_message),
                   NULL);
  webkit_user_content_manager_register_script_message_handler(rail_scripts, "rail");
  rail = web_view(argv[1], rail_scripts);
  gtk_widget_set_size_request(rail, kRailWidth, 840);
  gtk_fixed_put(GTK_FIXED(fixed), rail, 0, 0);
  show_site(0);
  gtk_container_add(GTK_CONTAINER(window), fixed);
  gtk_widget_show_all(window);
  gtk_main();
  g_free(cache);
  g_free(data);
  return 0;
}
