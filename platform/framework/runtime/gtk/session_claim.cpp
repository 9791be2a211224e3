#include "platform/framework/runtime/gtk/session_claim.h"

namespace fw::gtk {

SessionClaim::SessionClaim(const std::string& identifier) {
  if (!g_application_id_is_valid(identifier.c_str())) return;
  // GApplication rather than GtkApplication: the same claim, without the some 20 ms of bus round
  // trips (session-manager look-ups) that GtkApplication's start-up adds to every start.
  application_ = g_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  // Without a session bus GApplication registers as a copy of its own, which is what we want.
  if (!g_application_register(application_, nullptr, nullptr)) {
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

void SessionClaim::on_later_start(std::function<void()> callback) {
  on_later_start_ = std::move(callback);
}

void SessionClaim::release() {
  if (application_ == nullptr || held_elsewhere_) return;
  GDBusConnection* bus = g_application_get_dbus_connection(application_);
  if (bus == nullptr) return;
  // Waits for the bus's answer: once it is in, the next start claims the name itself.
  GVariant* answer = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", g_application_get_application_id(application_)),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  if (answer != nullptr) g_variant_unref(answer);
}

void SessionClaim::activated(GApplication*, gpointer self) {
  auto& claim = *static_cast<SessionClaim*>(self);
  if (claim.on_later_start_) claim.on_later_start_();
}

}  // namespace fw::gtk
