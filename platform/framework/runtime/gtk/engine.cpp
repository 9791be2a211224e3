// The application's web context and the `app` scheme.

#include "platform/framework/runtime/gtk/engine.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <tuple>

#include <libsoup/soup.h>

#include "platform/framework/app_origin.h"
#include "platform/framework/runtime/gtk/body_stream.h"
#include "platform/framework/runtime/gtk/engine_folders.h"
#include "platform/framework/runtime/gtk/memory_pressure.h"
#include "platform/framework/runtime/gtk/sandbox.h"

namespace fw::gtk {

namespace {

// The request's path and query as written in its address (still percent-encoded), without the
// fragment.
std::pair<std::string, std::string> encoded_path_and_query(WebKitURISchemeRequest* request) {
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr) return {webkit_uri_scheme_request_get_path(request), ""};
  std::pair<std::string, std::string> parts{g_uri_get_path(uri),
                                            g_uri_get_query(uri) ? g_uri_get_query(uri) : ""};
  g_uri_unref(uri);
  return parts;
}

// The body as body_stream.h reads it; a request without one has the empty body.
// NOTE: the engine (2.50) crashes turning a body that holds a Blob into a stream. The core asks
// for the body of a JSON post of the application's own pages only, and their page API posts text.
base::Result<std::string, SchemeBodyFailure> read_body(WebKitURISchemeRequest* request,
                                                       std::size_t limit) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return std::string();
  auto body = read_body_stream(stream, limit);
  g_object_unref(stream);
  return body;
}

SchemeRequest scheme_request_of(WebKitURISchemeRequest* request) {
  SchemeRequest result;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  result.method = method != nullptr ? method : "GET";
  std::tie(result.path, result.query) = encoded_path_and_query(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* origin = soup_message_headers_get_one(headers, "Origin")) {
      result.origin = origin;
    }
    if (const char* type = soup_message_headers_get_one(headers, "Content-Type")) {
      result.content_type = type;
    }
  }
  if (result.method == "GET" || result.method == "HEAD") return result;
  // Read only if the core asks, while the request is alive.
  auto held =
      std::shared_ptr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                                              [](WebKitURISchemeRequest* r) { g_object_unref(r); });
  result.body = [held](std::size_t limit) { return read_body(held.get(), limit); };
  return result;
}

void finish_request(WebKitURISchemeRequest* request, const SchemeResponse& answer) {
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  if (!answer.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  if (!answer.content_type.empty()) {
    soup_message_headers_replace(headers, "Content-Type", answer.content_type.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Owns the engine's request until the host answers; a request the host drops unanswered fails,
// so that the page's fetch settles instead of hanging.
struct PendingRequest {
  WebKitURISchemeRequest* request;
  bool answered = false;

  explicit PendingRequest(WebKitURISchemeRequest* r)
      : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  ~PendingRequest() {
    if (!answered) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "no answer");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
    }
    g_object_unref(request);
  }
};

// "Product: " before a line on standard error, when the application has a product name.
std::string product_prefix(const Context& context) {
  return context.config.product_name.empty() ? "" : context.config.product_name + ": ";
}

}  // namespace

Result<WebKitWebContext*> make_web_context(GtkRuntime& runtime, const Context& context,
                                           const std::string& extension_folder,
                                           SandboxCheck& sandbox) {
  if (context.config.identifier.empty()) {
    return base::unexpected(Error{ErrorKind::Refused, "the application has no identifier"});
  }
  // Private folders; where one cannot be made so, the engine keeps what it can and says why not.
  const EngineFolders folders = engine_folders(context.config.identifier);
  for (const std::filesystem::path& folder : {folders.data, folders.cache}) {
    if (auto made = make_private_folder(folder); !made) {
      std::fprintf(stderr, "%s%s\n", product_prefix(context).c_str(), made.error().message.c_str());
    }
  }
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", folders.data.c_str(),
                                      "base-cache-directory", folders.cache.c_str(), nullptr);
  // A web process that takes more than its share of the machine is ended (memory_pressure.h).
  const std::uint32_t memory_limit_mib = runtime.options().web_process_memory_limit_mib.value_or(
      machine_web_process_memory_limit_mib());
  WebKitMemoryPressureSettings* memory = make_memory_pressure_settings(memory_limit_mib);
  auto* web_context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                      "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(manager);
  // Every web process loads the extension that stops remote pages' requests to the app scheme
  // before their bodies reach this process, and that ends its process past the memory limit.
  webkit_web_context_set_web_extensions_directory(web_context, extension_folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      web_context, g_variant_new_uint32(memory_limit_mib));
  // The web processes run remote pages: sandboxed wherever the sandbox can start, and where it
  // cannot, with one line that says so rather than an engine that ends the program.
  std::optional<std::string> no_sandbox = sandbox.failure();
  if (no_sandbox) {
    std::string product =
        context.config.product_name.empty() ? "" : context.config.product_name + ": ";
    std::fprintf(stderr, "%sthe web-process sandbox cannot start here (%s); pages run without it\n",
                 product.c_str(), no_sandbox->c_str());
  }
  webkit_web_context_set_sandbox_enabled(web_context, no_sandbox ? FALSE : TRUE);

  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), handle_app_request, &runtime,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  connect_context_signals(runtime, web_context);
  // Cookies outlive the program, so that sign-ins survive a restart; cookies without an expiry
  // still end with it. NOTE: this starts the engine's network process at once, so it comes after
  // the sandbox check: a process started while the check runs keeps the check's pipe open, and
  // the check (and the program's start) would wait for that process to end.
  const std::string cookies = (folders.data / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(
          webkit_web_context_get_website_data_manager(web_context)),
      cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return web_context;
}

WebKitSettings* make_web_settings(Compositing compositing) {
  WebKitSettings* settings = webkit_settings_new();
  if (compositing == Compositing::Never) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  return settings;
}

void handle_app_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& runtime = *static_cast<GtkRuntime*>(data);
  WebviewId id = runtime.webview_id_of(webkit_uri_scheme_request_get_web_view(request));
  SchemeRequest details = scheme_request_of(request);
  // A remote web view loads no app:// page or resource and sends no command: its web process
  // already stops such requests, and one that gets here anyway is refused, its body untouched.
  NativeWebview* webview = runtime.find_webview(id);
  if (webview != nullptr && !webview->local) {
    finish_request(request, {.status = 403, .content_type = "text/plain", .body = "Forbidden"});
    return;
  }
  auto pending = std::make_shared<PendingRequest>(request);
  runtime.call_host_void([&](RuntimeHost& host) {
    host.on_scheme_request(id, std::move(details), [pending](SchemeResponse answer) {
      if (pending->answered) return;
      pending->answered = true;
      finish_request(pending->request, answer);
    });
  });
}

}  // namespace fw::gtk
