/*
 * Reads a request body stream in 16 KiB chunks into one string, failing as TooLong once the total
 * would pass the limit and as Unreadable on any read error.
 */
#include "platform/framework/runtime/gtk/body_stream.h"

namespace fw::gtk {

base::Result<std::string, SchemeBodyFailure> read_body_stream(GInputStream* stream,
                                                              std::size_t limit) {
  std::string body;
  char chunk[16384];
  while (true) {
    gsize read = 0;
    if (!g_input_stream_read_all(stream, chunk, sizeof chunk, &read, nullptr, nullptr)) {
      return base::unexpected(SchemeBodyFailure::Unreadable);
    }
    // The check comes before the append, so a body of exactly the limit passes: with limit 16384,
    // one full chunk is kept, then a read of 0 returns it.
    if (body.size() + read > limit) return base::unexpected(SchemeBodyFailure::TooLong);
    body.append(chunk, read);
    // Short only at the end.
    if (read < sizeof chunk) return body;
  }
}

}  // namespace fw::gtk
