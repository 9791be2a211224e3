#include "platform/updater/download_update.h"

#include "platform/updater/status_text.h"

namespace updater {

base::Result<std::string, UpdateError> download_update(const AvailableUpdate& update,
                                                       const ChunkCallback& on_chunk,
                                                       const FinishCallback& on_finish) {
  auto client = update.download.services.http();
  if (!client) return base::unexpected(UpdateError{http_error_text(client.error())});

  HttpRequest request;
  request.url = update.download_url.href();
  request.headers = update.download.extra_headers;
  request.headers.emplace_back("Accept", "application/octet-stream");
  request.on_chunk = [&on_chunk](std::span<const std::uint8_t> piece) {
    if (on_chunk) on_chunk(piece.size());
  };
  auto response = (*client)->get(request);
  if (!response) return base::unexpected(UpdateError{http_error_text(response.error())});
  if (response->status < 200 || response->status > 299) {
    return base::unexpected(
        UpdateError{"Download request failed with status: " + status_text(response->status)});
  }
  if (on_finish) on_finish();
  return std::move(response->body);
}

}  // namespace updater
