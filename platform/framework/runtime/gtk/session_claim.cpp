#include "platform/framework/runtime/gtk/session_claim.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace fw::gtk {

namespace {

constexpr const char* kClaimKey = "fw-session-claim";
// The names under which GTK programs hand these tokens to their running copy.
constexpr const char* kActivationTokenKey = "activation-token";
constexpr const char* kStartupIdKey = "desktop-startup-id";

std::string valid_token(const char* value) {
  if (value == nullptr || !g_utf8_validate(value, -1, nullptr)) return {};
  return value;
}

// Cancels `cancellable` once `after` has passed, unless it is destroyed first.
class CancelAfter {
 public:
  CancelAfter(GCancellable* cancellable, std::chrono::milliseconds after)
      : timer_([this, cancellable, after] {
          std::unique_lock lock(mutex_);
          if (!done_changed_.wait_for(lock, after, [this] { return done_; })) {
            g_cancellable_cancel(cancellable);
          }
        }) {}
  ~CancelAfter() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_one();
    timer_.join();
  }
  CancelAfter(const CancelAfter&) = delete;
  CancelAfter& operator=(const CancelAfter&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread timer_;  // last: starts once the members it uses exist
};

}  // namespace

LaunchTokens launch_tokens_from_environment() {
  return {valid_token(std::getenv("XDG_ACTIVATION_TOKEN")),
          valid_token(std::getenv("DESKTOP_STARTUP_ID"))};
}

void present_with_launch_tokens(GtkWindow* window, const LaunchTokens& tokens) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) {
    const std::string& token =
        tokens.activation_token.empty() ? tokens.startup_id : tokens.activation_token;
    // GDK activates the window's surface with it when the window is presented next.
    if (!token.empty()) gdk_wayland_display_set_startup_notification_id(display, token.c_str());
    return;
  }
#endif
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display) && !tokens.startup_id.empty()) {
    gtk_window_set_startup_id(window, tokens.startup_id.c_str());
  }
#endif
  (void)display;
}

SessionClaim::SessionClaim(const std::string& identifier, LaunchTokens tokens,
                           std::chrono::milliseconds settle_within)
    : own_tokens_(std::move(tokens)) {
  if (!g_application_id_is_valid(identifier.c_str())) return;
  // A GApplication of our own kind: it hands the launch tokens over and takes them in. Not
  // GtkApplication, which adds some 20 ms of bus round trips (session-manager look-ups) to every
  // start.
  static const GType type = g_type_register_static_simple(
      G_TYPE_APPLICATION, "FwSessionClaimApplication", sizeof(GApplicationClass), class_init,
      sizeof(GApplication), nullptr, GTypeFlags{});
  application_ = G_APPLICATION(g_object_new(type, "application-id", identifier.c_str(), "flags",
                                            G_APPLICATION_DEFAULT_FLAGS, nullptr));
  g_object_set_data(G_OBJECT(application_), kClaimKey, this);
  // Without a session bus GApplication registers as a copy of its own, which is what we want. A
  // copy that holds the name but does not answer would keep a start waiting for the bus's time-out
  // (25 s): the wait is cut short, and the start runs on its own.
  GCancellable* cancellable = g_cancellable_new();
  bool registered = false;
  {
    CancelAfter cut_short(cancellable, settle_within);
    registered = g_application_register(application_, cancellable, nullptr);
  }
  g_object_unref(cancellable);
  if (!registered) {
    g_clear_object(&application_);
    return;
  }
  held_elsewhere_ = g_application_get_is_remote(application_);
  if (!held_elsewhere_) {
    g_signal_connect(application_, "activate", G_CALLBACK(activated), this);
  }
}

SessionClaim::~SessionClaim() {
  if (application_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(application_, this);
  g_object_set_data(G_OBJECT(application_), kClaimKey, nullptr);
  g_object_unref(application_);
}

void SessionClaim::hand_over() {
  if (!held_elsewhere_) return;
  g_application_activate(application_);
  if (GDBusConnection* bus = g_application_get_dbus_connection(application_)) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  // The launcher shows that this start is under way until a window of it maps; none will.
  gdk_notify_startup_complete();
}

void SessionClaim::on_later_start(std::function<void(const LaunchTokens&)> callback) {
  on_later_start_ = std::move(callback);
}

void SessionClaim::release() {
  if (application_ == nullptr || held_elsewhere_) return;
  GDBusConnection* bus = g_application_get_dbus_connection(application_);
  if (bus == nullptr) return;
  // Waits for the bus's answer: once it is in, the next start claims the name itself.
  GVariant* answer = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", g_application_get_application_id(application_)), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  if (answer != nullptr) g_variant_unref(answer);
}

void SessionClaim::activated(GApplication*, gpointer self) {
  auto& claim = *static_cast<SessionClaim*>(self);
  LaunchTokens tokens = std::exchange(claim.arriving_tokens_, {});
  if (claim.on_later_start_) claim.on_later_start_(tokens);
}

void SessionClaim::class_init(gpointer klass, gpointer) {
  auto* application_class = G_APPLICATION_CLASS(klass);
  application_class->add_platform_data = add_platform_data;
  application_class->before_emit = before_emit;
}

// The later start's side: its request to come forward carries its launch tokens.
void SessionClaim::add_platform_data(GApplication* application, GVariantBuilder* builder) {
  auto* parent = G_APPLICATION_CLASS(g_type_class_peek(G_TYPE_APPLICATION));
  parent->add_platform_data(application, builder);
  auto* claim = static_cast<SessionClaim*>(g_object_get_data(G_OBJECT(application), kClaimKey));
  if (claim == nullptr) return;
  for (const auto& [key, token] :
       {std::pair{kActivationTokenKey, &claim->own_tokens_.activation_token},
        std::pair{kStartupIdKey, &claim->own_tokens_.startup_id}}) {
    if (!token->empty()) {
      g_variant_builder_add(builder, "{sv}", key, g_variant_new_string(token->c_str()));
    }
  }
}

// The running copy's side: the tokens of the request that is about to be handled.
void SessionClaim::before_emit(GApplication* application, GVariant* platform_data) {
  auto* parent = G_APPLICATION_CLASS(g_type_class_peek(G_TYPE_APPLICATION));
  parent->before_emit(application, platform_data);
  auto* claim = static_cast<SessionClaim*>(g_object_get_data(G_OBJECT(application), kClaimKey));
  if (claim == nullptr) return;
  const char* token = nullptr;
  claim->arriving_tokens_ = {};
  if (g_variant_lookup(platform_data, kActivationTokenKey, "&s", &token)) {
    claim->arriving_tokens_.activation_token = token;
  }
  if (g_variant_lookup(platform_data, kStartupIdKey, "&s", &token)) {
    claim->arriving_tokens_.startup_id = token;
  }
}

}  // namespace fw::gtk
