#pragma once

// An update that the program cannot install itself: the package manager installed it, or this user
// may not replace its file. The user is told that the version is there and comes through the
// system's package management. A check from the menu tells every time; the periodic check tells
// about each version once, not at every start: it remembers the version it last told about in the
// file "update-notice" of the application's state folder ($XDG_STATE_HOME/<identifier>). That
// folder holds what outlives a start but is neither the user's data nor a setting; in the cache
// folder the record could go at any time and the notice would come back.
//
// Threading: an update thread (the dialog is awaited, as the other update dialogs are).

#include <string>

#include "platform/framework/app.h"
#include "platform/updater/available_update.h"

namespace brindlemoor {

// "Version 0.4.5 ist da (du hast 0.4.4). Du bekommst sie über die Paketverwaltung deines Systems."
std::string package_notice_text(const updater::AvailableUpdate& update);

// Tells the user, in an information dialog titled "Neue Version von Brindlemoor" with one OK
// button, unless the check is periodic and this version was told already; returns when the
// dialog has been closed. The version is remembered before the dialog shows (a program ended
// while it is open does not tell again at its next start); a record that cannot be read or
// written is as none (the periodic check then tells again).
void tell_update_comes_through_package_management(const fw::ApplicationHandle& app,
                                                  const updater::AvailableUpdate& update,
                                                  bool interactive);

}  // namespace brindlemoor
