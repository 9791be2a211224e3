/*
 * Watches SIGTERM, SIGINT and SIGHUP through GLib loop sources, each Watch pointing back to its
 * owner and naming its signal. The first signal records itself and drops all three watches, so the
 * default effects return, then runs the callback. end_by_received_signal later restores the
 * default and raises the signal again.
 */
#include "platform/framework/runtime/gtk/end_signals.h"

#include <csignal>
#include <utility>

#include <glib-unix.h>

namespace fw::gtk {

EndSignals::EndSignals(std::function<void()> on_signal)
    : on_signal_(std::move(on_signal)),
      watches_{{this, SIGTERM, 0}, {this, SIGINT, 0}, {this, SIGHUP, 0}} {
  for (Watch& watch : watches_) {
    watch.source = g_unix_signal_add(watch.signal, on_unix_signal, &watch);
  }
}

EndSignals::~EndSignals() { stop_watching(); }

gboolean EndSignals::on_unix_signal(gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  EndSignals& self = *watch.owner;
  watch.source = 0;  // removed by the return below
  self.received_ = watch.signal;
  // GLib gives each signal its default effect back once nothing watches it.
  self.stop_watching();
  self.on_signal_();
  return G_SOURCE_REMOVE;
}

void EndSignals::stop_watching() {
  for (Watch& watch : watches_) {
    if (watch.source != 0) g_source_remove(watch.source);
    watch.source = 0;
  }
}

void EndSignals::end_by_received_signal() {
  if (!received_) return;
  stop_watching();
  // The default is set explicitly before raising, so the raised signal ends the process as it
  // would have without any watch.
  std::signal(*received_, SIG_DFL);
  std::raise(*received_);
}

}  // namespace fw::gtk
