// The headless runtime's players (what the engine and the user do) and its recorded state.

#include <utility>

#include "platform/base/panic.h"
#include "platform/framework/core/page_api.h"
#include "platform/framework/runtime/headless/headless_runtime.h"
#include "platform/url/url.h"

namespace fw::headless {

// Shared between a PendingCall and the host's reply callback, so a reply that comes later still
// lands where the handle can see it. The mutex guards the single response.
struct PendingCall::Slot {
  std::mutex mutex;
  std::optional<SchemeResponse> response;
};

bool PendingCall::settled() const {
  std::lock_guard hold(slot_->mutex);
  return slot_->response.has_value();
}

CallResult PendingCall::result() const {
  CallResult result;
  std::lock_guard hold(slot_->mutex);
  // A call that is not settled yet gives a default-constructed CallResult.
  if (!slot_->response) return result;
  result.response = *slot_->response;
  const std::string& body = result.response.body;
  // A status of 200 resolves and 400 rejects, both with the body parsed as JSON. With exceptions
  // off, invalid JSON becomes a discarded value instead of throwing. Any other status fails, with
  // the raw body as a string.
  switch (result.response.status) {
    case 200:
      result.kind = CallResult::Kind::Resolved;
      result.value = nlohmann::json::parse(body, nullptr, false);
      break;
    case 400:
      result.kind = CallResult::Kind::Rejected;
      result.value = nlohmann::json::parse(body, nullptr, false);
      break;
    default:
      result.kind = CallResult::Kind::Failed;
      result.value = body;
  }
  return result;
}

// A linear search by label in which the first match wins; an unknown label panics, so a test with
// a wrong label stops at once.
WindowId HeadlessRuntime::window_id(std::string_view label) const {
  std::lock_guard hold(mutex_);
  for (const auto& [id, window] : windows_) {
    if (window.label == label) return id;
  }
  base::panic("the headless runtime has no window '" + std::string(label) + "'");
}

WebviewId HeadlessRuntime::webview_id(std::string_view label) const {
  std::lock_guard hold(mutex_);
  for (const auto& [id, webview] : webviews_) {
    if (webview.label == label) return id;
  }
  base::panic("the headless runtime has no web view '" + std::string(label) + "'");
}

// --- Queries ----------------------------------------------------------------------------------

std::optional<WindowState> HeadlessRuntime::window(std::string_view label) const {
  // The state is copied out under the lock, so the caller holds a snapshot that later events do
  // not change.
  std::lock_guard hold(mutex_);
  for (const auto& [id, window] : windows_) {
    if (window.label == label) return window;
  }
  return std::nullopt;
}

std::optional<WebviewState> HeadlessRuntime::webview(std::string_view label) const {
  std::lock_guard hold(mutex_);
  for (const auto& [id, webview] : webviews_) {
    if (webview.label == label) return webview;
  }
  return std::nullopt;
}

// Labels come in the order of the windows_ map, not in the order they were created.
std::vector<std::string> HeadlessRuntime::window_labels() const {
  std::lock_guard hold(mutex_);
  std::vector<std::string> labels;
  for (const auto& [id, window] : windows_) labels.push_back(window.label);
  return labels;
}

std::vector<std::string> HeadlessRuntime::webview_labels() const {
  std::lock_guard hold(mutex_);
  std::vector<std::string> labels;
  for (const auto& [id, webview] : webviews_) labels.push_back(webview.label);
  return labels;
}

std::vector<std::string> HeadlessRuntime::log() const {
  std::lock_guard hold(mutex_);
  // A copy, so the caller may read it while the runtime keeps logging.
  return log_;
}

void HeadlessRuntime::clear_log() {
  std::lock_guard hold(mutex_);
  log_.clear();
}

std::vector<std::string> HeadlessRuntime::opened_uris() const {
  std::lock_guard hold(mutex_);
  return opened_uris_;
}

std::vector<DeliveredEvent> HeadlessRuntime::delivered_events() const {
  std::lock_guard hold(mutex_);
  return events_;
}

std::vector<DeliveredEvent> HeadlessRuntime::delivered_events(std::string_view label) const {
  std::lock_guard hold(mutex_);
  // Keeps only the events whose web view label matches, in the order they were delivered.
  std::vector<DeliveredEvent> selected;
  for (const DeliveredEvent& event : events_) {
    if (event.webview_label == label) selected.push_back(event);
  }
  return selected;
}

std::vector<ShownDialog> HeadlessRuntime::dialogs() const {
  std::lock_guard hold(mutex_);
  std::vector<ShownDialog> shown;
  // Only the shown part is handed out; the answer callbacks stay inside.
  for (const Dialog& dialog : dialogs_) shown.push_back(dialog.shown);
  return shown;
}

// --- Page commands ------------------------------------------------------------------------------

nlohmann::json HeadlessRuntime::envelope(KeyChoice key) const {
  // Right sends the runtime's key. Wrong sends as many x characters as the key is long, so that
  // only the value is wrong: with the key "abcd" it sends "xxxx". Any other choice leaves the key
  // out.
  nlohmann::json envelope = nlohmann::json::object();
  if (key == KeyChoice::Right) envelope["key"] = key_;
  if (key == KeyChoice::Wrong) envelope["key"] = std::string(key_.size(), 'x');
  return envelope;
}

// As the page API sends it: the command's name in the address, the rest posted as JSON.
PendingCall HeadlessRuntime::send_command(std::string_view webview_label, std::string_view command,
                                          const nlohmann::json& envelope,
                                          std::optional<std::string> origin) {
  // The label is resolved first, so an unknown label panics before anything is sent.
  WebviewId id = webview_id(webview_label);
  SchemeRequest request;
  request.method = "POST";
  request.path = std::string(detail::kIpcPath);
  // The command is form-urlencoded, so a name with '&' or '=' stays one value.
  request.query = "cmd=" + url::form_urlencode(command);
  request.origin = std::move(origin);
  request.content_type = "application/json";
  request.body = scheme_body(envelope.dump());
  PendingCall call;
  // Each call gets its own fresh slot, which the handle and the callback share.
  call.slot_ = std::make_shared<PendingCall::Slot>();
  // The host may answer at once or later from posted work; a second answer panics, because a page
  // command answers once.
  host().on_scheme_request(id, std::move(request), [slot = call.slot_](SchemeResponse response) {
    std::lock_guard hold(slot->mutex);
    if (slot->response) base::panic("a page command answered twice");
    slot->response = std::move(response);
  });
  return call;
}

PendingCall HeadlessRuntime::invoke_async(std::string_view webview_label, std::string_view command,
                                          const nlohmann::json& args,
                                          std::optional<std::string> origin, KeyChoice key) {
  // The key, when there is one, goes in first, and the arguments are added beside it.
  nlohmann::json message = envelope(key);
  message["args"] = args;
  return send_command(webview_label, command, message, std::move(origin));
}

CallResult HeadlessRuntime::invoke(std::string_view webview_label, std::string_view command,
                                   const nlohmann::json& args, std::optional<std::string> origin,
                                   KeyChoice key) {
  // run_pending runs the posted work, so an answer given on the loop lands before result() reads
  // it. A call still unanswered after that gives a default result.
  PendingCall call = invoke_async(webview_label, command, args, std::move(origin), key);
  run_pending();
  return call.result();
}

CallResult HeadlessRuntime::invoke_bytes(std::string_view webview_label, std::string_view command,
                                         std::optional<std::string> origin) {
  nlohmann::json message = envelope(KeyChoice::Right);
  message["raw"] = "AAEC";  // three bytes, 0 1 2
  PendingCall call = send_command(webview_label, command, message, std::move(origin));
  run_pending();
  return call.result();
}

std::optional<SchemeResponse> HeadlessRuntime::scheme_request(std::string_view webview_label,
                                                              SchemeRequest request) {
  // The slot is shared, so the callback can still write to it if the host keeps it. No answer by
  // the end of run_pending gives nothing.
  auto slot = std::make_shared<std::optional<SchemeResponse>>();
  host().on_scheme_request(webview_id(webview_label), std::move(request),
                           [slot](SchemeResponse response) { *slot = std::move(response); });
  run_pending();
  return *slot;
}

// --- Pages ------------------------------------------------------------------------------------

void HeadlessRuntime::user_acts(std::string_view webview_label) {
  host().on_user_action(webview_id(webview_label));
}

bool HeadlessRuntime::request_print(std::string_view webview_label) {
  return host().on_print_requested(webview_id(webview_label));
}

bool HeadlessRuntime::top_navigation_goes_on(WebviewId id, std::string_view address) {
  // Route runs its route, when one is given, and stops the navigation; only Proceed goes on, and
  // Refuse stops it too.
  NavigationVerdict verdict = host().on_navigation(id, address);
  if (verdict.kind == NavigationVerdict::Kind::Route && verdict.route) verdict.route();
  return verdict.kind == NavigationVerdict::Kind::Proceed;
}

bool HeadlessRuntime::navigate(std::string_view webview_label, std::string_view address) {
  WebviewId id = webview_id(webview_label);
  // A stopped navigation changes neither the address nor the notice and starts no document.
  if (!top_navigation_goes_on(id, address)) return false;
  {
    std::lock_guard hold(mutex_);
    auto found = webviews_.find(id);
    // The web view is looked up again under the lock; if it is gone, only the host still hears of
    // the document start.
    if (found != webviews_.end()) {
      found->second.current_url = std::string(address);
      found->second.notice.reset();
    }
  }
  host().on_document_started(id);
  return true;
}

bool HeadlessRuntime::navigate_frame(std::string_view webview_label, std::string_view address) {
  // A frame's navigation is never routed: the route is dropped unrun.
  return host().on_navigation(webview_id(webview_label), address).kind !=
         NavigationVerdict::Kind::Refuse;
}

void HeadlessRuntime::start_document(std::string_view webview_label) {
  WebviewId id = webview_id(webview_label);
  {
    std::lock_guard hold(mutex_);
    auto found = webviews_.find(id);
    // Clears the notice exactly as a navigation does, and then reports the document start outside
    // the lock.
    if (found != webviews_.end()) found->second.notice.reset();
  }
  host().on_document_started(id);
}

bool HeadlessRuntime::request_new_window(std::string_view webview_label, std::string_view address) {
  return host().on_new_window(webview_id(webview_label), address);
}

DownloadDecision HeadlessRuntime::request_download(std::string_view webview_label,
                                                   std::string_view address,
                                                   std::string proposed_destination) {
  return host().on_download_requested(webview_id(webview_label), address,
                                      std::move(proposed_destination));
}

void HeadlessRuntime::finish_download(std::string_view webview_label, std::string_view address,
                                      std::optional<std::string> destination, bool success) {
  // Resolves the label, panicking on an unknown one, and hands over to the overload by id.
  finish_download(webview_id(webview_label), address, std::move(destination), success);
}

void HeadlessRuntime::finish_download(WebviewId webview, std::string_view address,
                                      std::optional<std::string> destination, bool success) {
  host().on_download_finished(webview, address, std::move(destination), success);
}

// --- The user ---------------------------------------------------------------------------------

void HeadlessRuntime::menu_event(std::string_view item_id) { host().on_menu_event(item_id); }

void HeadlessRuntime::choose_quit_item() { host().on_quit_requested(); }

void HeadlessRuntime::resize(std::string_view window_label, std::uint32_t width,
                             std::uint32_t height) {
  // window_id panics on an unknown label before any state changes.
  WindowId id = window_id(window_label);
  WindowEvent event{WindowEvent::Kind::Resized, PhysicalSize{width, height}};
  {
    std::lock_guard hold(mutex_);
    // The state is updated before the host hears of the event, so a host reading the window back
    // sees the new size.
    windows_[id].inner_size = event.size;
  }
  host().on_window_event(id, event);
}

void HeadlessRuntime::change_scale_factor(std::string_view window_label, double factor,
                                          std::uint32_t width, std::uint32_t height) {
  WindowId id = window_id(window_label);
  WindowEvent event{WindowEvent::Kind::ScaleFactorChanged, PhysicalSize{width, height}, factor};
  {
    std::lock_guard hold(mutex_);
    windows_[id].inner_size = event.size;
    // The new size and the new factor are stored together under one lock, so no reader sees only
    // one of them.
    windows_[id].scale_factor = factor;
  }
  host().on_window_event(id, event);
}

void HeadlessRuntime::change_text_scale(std::string_view window_label, double factor) {
  WindowId id = window_id(window_label);
  WindowEvent event{WindowEvent::Kind::TextScaleChanged};
  {
    std::lock_guard hold(mutex_);
    // A text-scale event carries the window's current size and scale factor, read under the same
    // lock that stores the new text scale.
    event.size = windows_[id].inner_size;
    event.scale_factor = windows_[id].scale_factor;
    windows_[id].text_scale = factor;
  }
  host().on_window_event(id, event);
}

void HeadlessRuntime::window_event(std::string_view window_label, const WindowEvent& event) {
  host().on_window_event(window_id(window_label), event);
}

void HeadlessRuntime::user_close(std::string_view window_label) {
  // Closes the window through destroy_window, as if the user had closed it.
  destroy_window(window_id(window_label));
}

void HeadlessRuntime::answer_dialog(std::size_t index, DialogAnswer answer) {
  // The callback is taken out under the lock and run after the lock is released, because the mutex
  // is not recursive and the callback may call back into the runtime.
  std::function<void(bool)> on_answer;
  {
    std::lock_guard hold(mutex_);
    // An index out of range, or a dialog answered already, panics.
    if (index >= dialogs_.size()) base::panic("no dialog number " + std::to_string(index));
    Dialog& dialog = dialogs_[index];
    if (dialog.shown.answered) base::panic("dialog " + std::to_string(index) + " was answered");
    dialog.shown.answered = true;
    // exchange leaves the slot empty, so the callback can never run twice, even if answered is
    // cleared.
    on_answer = std::exchange(dialog.on_answer, nullptr);
  }
  // The callback gets true only for Accept; any other answer gives false.
  if (on_answer) on_answer(answer == DialogAnswer::Accept);
}

}  // namespace fw::headless
