#pragma once

// A site on 127.0.0.1 from which an instance downloads, served by a SiteServer (site_server.h)
// that answers several requests at once. Its page "Ablage" holds four controls, each big enough to
// click:
//
//   #alle         "Alle Anhänge": four hidden frames, each a download of "anhang.txt"; the server
//                 answers them together once all four have asked (one round per click; round r's
//                 part i holds "Runde r Teil i\n")
//   #abgebrochen  a download of "vertrag.pdf" whose server sends 64 KiB of 1 MiB and closes
//   #haengt       a download of "vertrag.pdf" whose server sends 64 KiB of 1 MiB and then waits
//                 until the client drops the connection
//   #klein        a download of "klein.txt" that completes ("klein\n")

#include <string>

#include "shell/tests/site_server.h"

namespace brindlemoor::testing {

inline constexpr std::size_t kSentBeforeTheCut = 64 * 1024;

// Started on first use, serving for the rest of the process.
const SiteServer& download_site();

// The text of part `part` of round `round` of "Alle Anhänge".
std::string attachment_text(int round, int part);

}  // namespace brindlemoor::testing
