#pragma once

// Web views by label: their builder, their handlers, and the operations on a live web view.
//
// WebviewRef follows the rules of WindowRef (window.h): cheap shared reference, dropping closes
// nothing, operations on a closed web view fail with ErrorKind::WebviewNotFound, any thread.
// Web-view labels are unique among web views.
//
// Handlers are called on the event-loop thread. The framework keeps each handler (and what it
// captured) for the life of its web view.
//
// A page acts outside itself only on its user's behalf, as a browser's page does: what it starts
// apart from its own document (a new window, a navigation that the program routes elsewhere, a
// download, printing) needs the user's action in the web view, and one action starts one thing.
// The user acts when a button or key press reaches the web view (a page cannot make one up with
// its scripts); the action counts for kUserActionLifetime, and the first such thing spends it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/window.h"
#include "platform/url/url.h"

namespace fw {

class WebviewRef {
 public:
  explicit WebviewRef(std::shared_ptr<detail::WebviewRecord> record) : record_(std::move(record)) {}
  const std::string& label() const;
  detail::WebviewRecord& record() const { return *record_; }
  friend bool operator==(const WebviewRef& a, const WebviewRef& b) {
    return a.record_ == b.record_;
  }

 private:
  std::shared_ptr<detail::WebviewRecord> record_;
};

// The address a web view starts with: a page of the embedded assets (served under
// app://localhost; such a web view is local) or an external address (loaded from the network;
// such a web view is remote and may never load an app:// page).
struct WebviewUrl {
  enum class Kind { App, External };
  Kind kind;
  std::string value;  // App: path relative to the asset root ("index.html"); External: the URL text

  static WebviewUrl app(std::string path) { return {Kind::App, std::move(path)}; }
  static WebviewUrl external(const url::Url& address) { return {Kind::External, address.href()}; }
};

// How long a button or key press in a web view counts as the user's action for what its page
// starts next: long enough for a page that asks its server first (a click, then a fetch, then the
// window), too short for a page to keep a click for later.
inline constexpr std::chrono::seconds kUserActionLifetime{5};
// Without the user's action, a web view's page may start one download in this time (sites start a
// prepared file by themselves); others are refused.
inline constexpr std::chrono::seconds kUnpromptedDownloadInterval{10};
// The downloads that one action may start, within kUserActionLifetime of it: a page's "save all
// attachments" starts one download per file on one click, so the action that a download spends
// goes on buying downloads (and nothing else) up to this many.
inline constexpr int kDownloadsPerAction = 20;

// Whether the user acted in the web view just before its page started something outside itself
// (the action is spent on it), or the page started it alone.
enum class StartedBy { User, Page };

// What a navigation handler decides about a navigation of the web view's top document.
struct NavigationDecision {
  // The navigation goes on.
  static NavigationDecision proceed() { return {}; }
  // The navigation is cancelled, the web view stays on its page, and `instead` runs, told whether
  // the user's action started it.
  static NavigationDecision cancel(std::function<void(StartedBy)> instead) {
    return {true, std::move(instead)};
  }

  bool cancelled = false;
  std::function<void(StartedBy)> instead;
};

// Asked before each navigation of the web view's top document; not for an address that does not
// parse. The engine asks before it knows whose navigation it is, so the handler is asked about the
// navigations of the page's frames too and must decide without acting itself: a frame's
// navigation goes on whatever the answer, and its `instead` is dropped unrun. So is the `instead`
// of a navigation of the top document that a frame of another origin started (a third party's
// frame may send the top document elsewhere, but not to what the program routes): that
// navigation is cancelled and nothing runs. `instead` runs for the page's own navigations only, the
// user's action spent on it when there is one.
using NavigationHandler = std::function<NavigationDecision(const url::Url& target)>;

enum class NewWindowResponse { Allow, Deny };
// What the engine tells about a requested window; released with the request.
struct NewWindowFeatures {
  std::string opener_label;  // the requesting web view
};
// A page asked for a new window (window.open, or a link or form with a target). Not called for an
// address that does not parse (denied), nor without the user's action, which each call spends:
// the framework denies such a request itself. Allow opens the address in a new framework window.
using NewWindowHandler = std::function<NewWindowResponse(url::Url target, NewWindowFeatures)>;

struct DownloadEvent {
  enum class Kind { Requested, Finished };
  Kind kind;
  std::string url;
  // Requested: the destination the engine proposes; the handler may replace it.
  // Finished: the destination the download was given (empty when it never had a usable one).
  std::filesystem::path destination;
  // Finished: the path the download was saved to (when there is one) and whether it succeeded. A
  // download that failed or was cancelled leaves nothing at its destination, not even the
  // engine's partial file.
  std::optional<std::filesystem::path> saved_path;
  bool success = false;
};
// While a download runs, the engine keeps it under the destination's file name followed by a
// suffix of up to this many bytes (".wkdownload"), and renames it when it is complete. A
// destination whose name leaves less room under the file system's name limit cannot be saved.
inline constexpr std::size_t kDownloadSuffixBytes = 11;
// Answers whether a requested download may go on (ignored for a finished one). Not called for a
// requested download whose address does not parse, nor for one that the page starts without the
// user's action when it started another so within kUnpromptedDownloadInterval: the framework
// refuses those itself. A requested download spends the user's action when there is one, and the
// downloads that follow it within its lifetime, up to kDownloadsPerAction, count as the same. Every
// allowed download is reported finished once, also when its web view has been closed meanwhile.
using DownloadHandler = std::function<bool(const WebviewRef& webview, DownloadEvent& event)>;

// How the process that ran a web view's page ended.
enum class PageProcessEnd {
  Crashed,         // it crashed, or something outside killed it
  OutOfMemory,     // the engine ended it for using too much memory
  EndedByProgram,  // the program asked the engine to end it
};
// Called when the process that ran the web view's page has ended. The web view shows nothing from
// then on until it loads a page again (reload_webview, navigate_webview, show_page_notice).
using PageProcessHandler = std::function<void(const WebviewRef& webview, PageProcessEnd end)>;

// A short message shown in a web view in place of its page (show_page_notice). The texts are
// shown as text, never read as markup.
struct PageNotice {
  std::string language;      // of the texts, as a language tag ("de")
  std::string title;         // the heading, also the document's title
  std::string text;          // a paragraph below it
  std::string link_caption;  // a link below that loads the page's address again
};

struct WebviewBuilder {
  std::string label;
  WebviewUrl url;
  std::vector<std::string> page_start_scripts;  // after the framework's own, in this order
  NavigationHandler navigation_handler;
  NewWindowHandler new_window_handler;
  std::shared_ptr<DownloadHandler> download_handler;
  PageProcessHandler page_process_handler;
  bool native_drop_handler = true;
  bool transparent_background = false;
};

WebviewBuilder describe_webview(std::string label, WebviewUrl url);
// Appends a script that runs at the start of every document, in every frame, before the
// document's own scripts, after those added before it.
void add_page_start_script(WebviewBuilder& builder, std::string script);
void set_navigation_handler(WebviewBuilder& builder, NavigationHandler handler);
void set_new_window_handler(WebviewBuilder& builder, NewWindowHandler handler);
void set_download_handler(WebviewBuilder& builder, DownloadHandler handler);
// Without one, a web view whose page process ended stays empty until something loads a page in it.
void set_page_process_handler(WebviewBuilder& builder, PageProcessHandler handler);
// Leaves drag and drop (dropped files included) to the page.
void disable_native_drop_handler(WebviewBuilder& builder);
// The web view draws nothing behind its page: where the page leaves its own background
// transparent, what lies beneath the web view in its window shows through.
void make_background_transparent(WebviewBuilder& builder);

// Creates the web view inside the window at a logical position and size (waits for the loop).
// Errors: LabelTaken, WindowNotFound, Refused, EventLoopGone.
[[nodiscard]] Result<WebviewRef> add_child_webview(const WindowRef& window,
                                                   WebviewBuilder&& builder,
                                                   LogicalPosition position, LogicalSize size);

// Creates a window with one web view filling it (waits for the loop).
[[nodiscard]] Result<std::pair<WindowRef, WebviewRef>> create_window_with_webview(
    WindowBuilder&& window, WebviewBuilder&& webview);

std::optional<WebviewRef> webview_by_label(const ApplicationHandle& app, std::string_view label);
// The window that holds the web view.
WindowRef window_of_webview(const WebviewRef& webview);

// Position relative to the window's client area, and size, both logical.
Result<void> set_webview_position(const WebviewRef& webview, LogicalPosition position);
Result<void> set_webview_size(const WebviewRef& webview, LogicalSize size);
// A hidden web view keeps its page, its state, its position and its size.
Result<void> show_webview(const WebviewRef& webview);
Result<void> hide_webview(const WebviewRef& webview);
// Draws the web view above the other web views of its window, and gives it the pointer where they
// overlap. A web view made or shown later comes above it.
Result<void> bring_webview_to_front(const WebviewRef& webview);
// Has the web view draw its whole page afresh. The engine draws each change of a page over what
// it showed before, so where a page with a transparent background turns transparent (a popup that
// shrinks or moves) the old drawing would stay until the web view gets a new size; redrawn whole,
// it shows only what the page holds now. Returns before the new drawing is done.
Result<void> redraw_webview(const WebviewRef& webview);
// Closes the web view; its label is free afterwards.
Result<void> close_webview(const WebviewRef& webview);
Result<void> navigate_webview(const WebviewRef& webview, const url::Url& address);
// Runs a script in the web view's top document without waiting for its result.
Result<void> eval_script(const WebviewRef& webview, std::string script);
// Loads the web view's page again through the engine, as a browser's reload button does: a page
// whose load failed is asked for again, and a page whose process ended gets a new process. (A
// page's own location.reload() can do neither: after a failed load the engine's error page is the
// document, and a page whose process ended runs no script.)
Result<void> reload_webview(const WebviewRef& webview);
// Goes one step back in the web view's history, as a browser's back button does; nothing when there
// is no earlier page.
Result<void> go_back_webview(const WebviewRef& webview);
// Shows the notice in place of the web view's page. The web view keeps the page's address:
// reload_webview and the notice's link load the page itself again.
Result<void> show_page_notice(const WebviewRef& webview, PageNotice notice);

}  // namespace fw
