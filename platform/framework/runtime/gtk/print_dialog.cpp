// Printing a page: the print dialog that a page's print() shows, on the user's action only.
//
// NOTE: the engine's own print dialog is modal and runs a loop of its own until it closes: while it
// shows, no other window of the program takes a click, and a page that calls print() again once
// it closes has the program for as long as it likes. This dialog is not modal and returns at
// once; the page's print() returns before the user has chosen, and at most one such dialog shows
// at a time.

#include <gtk/gtkunixprint.h>

#include "platform/framework/runtime/gtk/engine.h"

namespace fw::gtk {

namespace {

constexpr const char* kOperationKey = "fw-print-operation";

WebKitPrintOperation* operation_of(GtkWidget* dialog) {
  return WEBKIT_PRINT_OPERATION(g_object_get_data(G_OBJECT(dialog), kOperationKey));
}

// Prints with what the user chose, or nothing for any answer but Print.
void on_print_dialog_response(GtkDialog* dialog, int response, gpointer) {
  if (response == GTK_RESPONSE_OK) {
    auto* chosen = GTK_PRINT_UNIX_DIALOG(dialog);
    WebKitPrintOperation* operation = operation_of(GTK_WIDGET(dialog));
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(chosen);
    if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(chosen)) {
      gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
    }
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_set_page_setup(operation, gtk_print_unix_dialog_get_page_setup(chosen));
    g_object_unref(settings);
    webkit_print_operation_print(operation);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_print_dialog_destroyed(GtkWidget* dialog, gpointer runtime) {
  auto& owner = *static_cast<GtkRuntime*>(runtime);
  if (owner.print_dialog() == dialog) owner.set_print_dialog(nullptr);
}

}  // namespace

gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer data) {
  auto& webview = *static_cast<NativeWebview*>(data);
  GtkRuntime& runtime = *webview.runtime;
  // Returning TRUE stops the engine's own dialog: the request is refused, or this dialog shows.
  // 1. One print dialog at a time: the page asks again while the user has not answered.
  if (runtime.print_dialog() != nullptr) return TRUE;
  // 2. The page prints on the user's action, and one action shows one dialog.
  bool allowed = runtime.call_host(
      [&](RuntimeHost& host) { return host.on_print_requested(webview.id); }, false);
  if (!allowed) return TRUE;
  // 3. Beside the web view's window, above it, leaving it to the user.
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* dialog =
      gtk_print_unix_dialog_new(nullptr, GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  auto* chosen = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_print_unix_dialog_set_embed_page_setup(chosen, TRUE);
  gtk_print_unix_dialog_set_manual_capabilities(
      chosen,
      static_cast<GtkPrintCapabilities>(
          GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
          GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
          GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_SCALE));
  if (GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation)) {
    gtk_print_unix_dialog_set_settings(chosen, settings);
  }
  if (GtkPageSetup* setup = webkit_print_operation_get_page_setup(operation)) {
    gtk_print_unix_dialog_set_page_setup(chosen, setup);
  }
  // The dialog holds the operation; it goes with the web view it would print.
  g_object_set_data_full(G_OBJECT(dialog), kOperationKey, g_object_ref(operation), g_object_unref);
  g_signal_connect_object(view, "destroy", G_CALLBACK(gtk_widget_destroy), dialog,
                          G_CONNECT_SWAPPED);
  g_signal_connect(dialog, "response", G_CALLBACK(on_print_dialog_response), nullptr);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_print_dialog_destroyed), &runtime);
  runtime.set_print_dialog(dialog);
  gtk_widget_show(dialog);
  return TRUE;
}

}  // namespace fw::gtk
