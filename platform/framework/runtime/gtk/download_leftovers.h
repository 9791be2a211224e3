#pragma once

// What the engine leaves of a download that did not complete. Internal to the GTK runtime; any
// thread.
//
// While a download runs, the engine keeps an empty file under its destination's name and writes
// the bytes beside it, under that name followed by ".wkdownload" (seen with a further "~" when two
// downloads were given one destination); a complete download is renamed over the empty file. The
// engine removes the files of a download that failed, but not when its network process ended
// under the download.

#include <string>

namespace fw::gtk {

// Removes the file at `destination` and the engine's partial files beside it, whichever exist.
// Only for a download whose destination the engine made (so the files there are its own) and
// that ended without completing. Failures to remove (already gone, no permission) are ignored.
void remove_download_leftovers(const std::string& destination);

}  // namespace fw::gtk
