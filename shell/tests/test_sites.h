#pragma once

// Two small sites on 127.0.0.1 for the program's instances, each on a port of its own (the program
// takes two addresses with one host and port for one site). Each page shows the site's name and a
// counter button whose value lives only in the page, so that a page that kept its state and one
// that was loaded again can be told apart.

#include <string>
#include <string_view>

#include "platform/framework/runtime/gtk/tests/http_server.h"

namespace brindlemoor::testing {

struct TestSite {
  std::string name;        // "Eins" or "Zwei": the page's title and heading
  std::string background;  // the page's background colour, "#rrggbb"
  fw::gtk::testing::HttpServer* server;

  // "http://127.0.0.1:<port>/", the serialised form the program stores.
  std::string address() const;
  // The page at `path` ("/…") of the same server under "localhost": another origin.
  std::string address_on_localhost(std::string_view path) const;
};

// Started on first use, serving for the rest of the process.
const TestSite& site_eins();
const TestSite& site_zwei();
// Two sites that are down when the program starts: nothing listens on their ports until the
// test calls `server->start_listening()`.
const TestSite& site_drei();
const TestSite& site_vier();
// A site whose page spins in an endless loop as soon as it starts: its web process never answers.
const TestSite& site_spin();
// A hostile site: its page posts a Blob to the application's scheme while it loads and can send
// bodies in every form (see hostile_bodies.h); a frame page for that is at "/body-frame.html". It
// also starts things outside itself (see pushy_pages.h): pages "/ziel" and the sign-in start, a
// download "/datei" (saved as "datei.txt"), and the flooding frame "/flut-rahmen.html".
const TestSite& site_feind();
// A site whose page, once asked (`grow(n)`), allocates 8 MiB every 50 ms and keeps it all, until
// it holds n such blocks (the promise then resolves). The test asks for at most 2 GiB, so that a
// program whose web processes have no limit cannot take the machine down.
const TestSite& site_gierig();

}  // namespace brindlemoor::testing
