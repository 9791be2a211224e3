// Every engine signal the runtime listens to, turned into host calls.

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include <libsoup/soup.h>

#include "platform/framework/runtime/gtk/download_leftovers.h"
#include "platform/framework/runtime/gtk/engine.h"
#include "platform/framework/runtime/gtk/top_level_routes.h"
#include "platform/framework/runtime/gtk/web_process/app_request_rule.h"

namespace fw::gtk {

namespace {

std::string request_uri(WebKitURIRequest* request) {
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

std::string action_uri(WebKitNavigationAction* action) {
  return request_uri(webkit_navigation_action_get_request(action));
}

// A navigation of the top document or of a frame (the decision does not tell them apart).
NavigationVerdict navigation_verdict(NativeWebview& webview, const std::string& address) {
  using Kind = NavigationVerdict::Kind;
  // 1. A remote web view never loads an app:// document or frame.
  if (!webview.local && web_process::is_app_address(address)) return {Kind::Refuse};
  // 2. The host decides the rest.
  return webview.runtime->call_host(
      [&](RuntimeHost& host) { return host.on_navigation(webview.id, address); },
      NavigationVerdict{Kind::Refuse});
}

// Asks the host to open the address apart. Either way the engine opens nothing of its own: an
// allowed request was opened by the host in a window of its own.
void request_new_window(NativeWebview& webview, const std::string& address) {
  webview.runtime->call_host(
      [&](RuntimeHost& host) { return host.on_new_window(webview.id, address); }, false);
}

// A link that the user asked to open apart, as a browser would in a new tab or window: clicked
// with Ctrl or Shift held, or with the middle button. The engine would follow it in place.
bool opens_apart(WebKitNavigationAction* action) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return false;
  }
  guint modifiers = webkit_navigation_action_get_modifiers(action);
  bool held = (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
  return held || webkit_navigation_action_get_mouse_button(action) == GDK_BUTTON_MIDDLE;
}

bool has_attachment_disposition(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (headers == nullptr) return false;
  char* disposition = nullptr;
  if (!soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) return false;
  bool attachment = g_ascii_strcasecmp(disposition, "attachment") == 0;
  g_free(disposition);
  return attachment;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto& webview = *static_cast<NativeWebview*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(navigation);
      std::string address = action_uri(action);
      // Opened apart, in a frame too: the page and its frames stay as they are.
      if (opens_apart(action)) {
        request_new_window(webview, address);
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      NavigationVerdict verdict = navigation_verdict(webview, address);
      switch (verdict.kind) {
        case NavigationVerdict::Kind::Proceed:
          webkit_policy_decision_use(decision);
          break;
        case NavigationVerdict::Kind::Refuse:
          webkit_policy_decision_ignore(decision);
          break;
        case NavigationVerdict::Kind::Route:
          route_if_top_document(webview, decision, action, std::move(address),
                                std::move(verdict.route));
          break;
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      // A link or form with a target.
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      request_new_window(
          webview, action_uri(webkit_navigation_policy_decision_get_navigation_action(navigation)));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // What the engine cannot show, or what the server marks as an attachment, is saved.
      auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(response_decision) ||
          has_attachment_disposition(response)) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// window.open and friends; the address is in the action's request (empty for window.open('')).
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  request_new_window(*static_cast<NativeWebview*>(data), action_uri(action));
  return nullptr;  // the engine opens nothing; the page gets null
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& webview = *static_cast<NativeWebview*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  webview.runtime->call_host_void([&](RuntimeHost& host) { host.on_document_started(webview.id); });
}

// One download from its start to its end.
struct DownloadState {
  GtkRuntime* runtime = nullptr;
  GCancellable* lifetime = nullptr;  // the runtime's own reference: cancelled once it is gone
  WebviewId webview = 0;
  std::string address;
  std::string destination;  // the path the host gave it; empty until then
  bool refused = false;
  bool created = false;  // the engine made the file at the destination: what is there is its own
  bool failed = false;
  bool ended = false;  // the engine reported its end

  DownloadState(GtkRuntime& r, WebviewId view, std::string from)
      : runtime(&r),
        lifetime(G_CANCELLABLE(g_object_ref(r.lifetime()))),
        webview(view),
        address(std::move(from)) {}
  DownloadState(const DownloadState&) = delete;
  DownloadState& operator=(const DownloadState&) = delete;
  ~DownloadState() { g_object_unref(lifetime); }
};

// The engine's suggested name in the user's download folder. NOTE: for an empty file name in the
// server's answer, "." or "..", the engine suggests the empty name, which would make the proposal
// the folder itself; such a download gets the engine's own fallback name instead.
std::string proposed_destination(const char* suggested_name) {
  const std::string_view suggested = suggested_name != nullptr ? suggested_name : "";
  const bool names_nothing = suggested.empty() || suggested == "." || suggested == "..";
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  gchar* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  gchar* path = g_build_filename(folder != nullptr ? folder : fallback,
                                 names_nothing ? "download" : suggested_name, nullptr);
  std::string result = path;
  g_free(path);
  g_free(fallback);
  return result;
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested_name,
                               gpointer data) {
  auto& state = *static_cast<DownloadState*>(data);
  DownloadDecision decision = state.runtime->call_host(
      [&](RuntimeHost& host) {
        return host.on_download_requested(state.webview, state.address,
                                          proposed_destination(suggested_name));
      },
      DownloadDecision{.allow = false});
  if (!decision.allow) {
    state.refused = true;
    webkit_download_cancel(download);
    return TRUE;
  }
  state.destination = decision.destination;
  gchar* uri = g_filename_to_uri(decision.destination.c_str(), nullptr, nullptr);
  if (uri == nullptr) {  // not an absolute path: allowed, but it fails, and the host hears so
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_created_destination(WebKitDownload*, const char*, gpointer data) {
  static_cast<DownloadState*>(data)->created = true;
}

void on_download_failed(WebKitDownload*, GError*, gpointer data) {
  static_cast<DownloadState*>(data)->failed = true;
}

// Tells the host how an allowed download ended; a failed one first loses what the engine left.
void report_download_end(DownloadState& state) {
  if (g_cancellable_is_cancelled(state.lifetime)) return;
  if (state.failed && state.created) remove_download_leftovers(state.destination);
  std::optional<std::string> destination;
  if (!state.destination.empty()) destination = state.destination;
  state.runtime->call_host_void([&](RuntimeHost& host) {
    host.on_download_finished(state.webview, state.address, destination, !state.failed);
  });
}

// NOTE: the engine takes a connection that its server closes before the announced length as the
// end of the file (seen with "Connection: close") and calls the download complete. Such a file is
// cut short: the download failed. A body sent in a content coding is announced in its coded
// length and saved decoded, so only an uncoded one can be measured.
bool cut_short(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (response == nullptr) return false;
  const guint64 announced = webkit_uri_response_get_content_length(response);
  if (announced == 0) return false;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* coding =
      headers != nullptr ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
  if (coding != nullptr && g_ascii_strcasecmp(coding, "identity") != 0) return false;
  return webkit_download_get_received_data_length(download) < announced;
}

// Comes last, after a failure too.
void on_download_finished(WebKitDownload* download, gpointer data) {
  auto& state = *static_cast<DownloadState*>(data);
  state.ended = true;
  if (state.refused) return;
  if (!state.failed && cut_short(download)) state.failed = true;
  report_download_end(state);
}

// The download object goes. NOTE: when its network process ends, the engine drops a running
// download without a word (neither "failed" nor "finished"), and its files stay; such a download
// failed. The host hears of it from the loop, not from inside the engine's clean-up.
void on_download_dropped(gpointer data) {
  std::unique_ptr<DownloadState> state(static_cast<DownloadState*>(data));
  if (state->refused || state->ended || state->destination.empty()) return;
  state->failed = true;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer dropped) -> gboolean {
        report_download_end(*static_cast<DownloadState*>(dropped));
        return G_SOURCE_REMOVE;
      },
      state.release(), [](gpointer dropped) { delete static_cast<DownloadState*>(dropped); });
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto& runtime = *static_cast<GtkRuntime*>(data);
  auto* state =
      new DownloadState(runtime, runtime.webview_id_of(webkit_download_get_web_view(download)),
                        request_uri(webkit_download_get_request(download)));
  // The state lives as long as the download object.
  g_object_set_data_full(G_OBJECT(download), "fw-download", state, on_download_dropped);
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), state);
  g_signal_connect(download, "created-destination", G_CALLBACK(on_created_destination), state);
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), state);
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), state);
}

// A press that reaches the web view is the user's action for what its page starts next.
void note_user_action(NativeWebview& webview) {
  webview.runtime->call_host_void([&](RuntimeHost& host) { host.on_user_action(webview.id); });
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  // GTK follows the second press of a double click with a press event of its own: no second
  // action.
  if (event->type == GDK_BUTTON_PRESS) note_user_action(*static_cast<NativeWebview*>(data));
  return FALSE;
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& webview = *static_cast<NativeWebview*>(data);
  // 1. A modifier alone, or Escape (which backs out of things), is no action.
  if (event->is_modifier || event->keyval == GDK_KEY_Escape) return FALSE;
  // 2. A key that the page leaves comes back to the web view once more: one action.
  const guint64 key = (guint64{event->time} << 32) | event->keyval;
  if (key == webview.last_key) return FALSE;
  webview.last_key = key;
  note_user_action(webview);
  return FALSE;
}

}  // namespace

void connect_webview_signals(NativeWebview& webview) {
  g_signal_connect(webview.view, "button-press-event", G_CALLBACK(on_button_press), &webview);
  g_signal_connect(webview.view, "key-press-event", G_CALLBACK(on_key_press), &webview);
  g_signal_connect(webview.view, "print", G_CALLBACK(on_print), &webview);
  g_signal_connect(webview.view, "decide-policy", G_CALLBACK(on_decide_policy), &webview);
  g_signal_connect(webview.view, "create", G_CALLBACK(on_create), &webview);
  g_signal_connect(webview.view, "load-changed", G_CALLBACK(on_load_changed), &webview);
  g_signal_connect(webview.view, "load-failed", G_CALLBACK(on_routed_load_failed), &webview);
  g_signal_connect(webview.view, "user-message-received", G_CALLBACK(on_route_report), &webview);
  watch_page_process(webview);
}

void connect_context_signals(GtkRuntime& runtime, WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &runtime);
}

}  // namespace fw::gtk
