/*
 * Builds the store file contents of the window-test suites and writes them into the store folder
 * before the program starts. canonical_store produces the program's own layout, and the other
 * builders produce hand-written, refused, address and long-list variants. prepare_start_state
 * picks the files, and for some suites also the locale or environment, by suite name.
 * starts_on_session_bus and adjust_runtime_options answer per suite name for the start itself.
 * Unknown suite names get no files and no changes.
 */
#include "shell/tests/start_states.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>

#include "platform/framework/runtime/gtk/tests/recording_handler.h"
#include "shell/tests/download_site.h"
#include "shell/tests/full_folder.h"
#include "shell/tests/test_sites.h"
#include "shell/tests/user_locale.h"

namespace brindlemoor::testing {
namespace {

// Creates the parent folders, so the suite's config folder comes into being here. Binary mode
// writes the bytes unchanged, and a failed open or write is only detected by the check after the
// write.
void write_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file << content;
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

void make_named_pipe(const std::filesystem::path& path) {
  // mkfifo creates no parent folders and fails if the path already exists, hence the
  // create_directories calls before it.
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + path.string());
}

}  // namespace

// Produces two-space indentation with each instance as an object of id, name and address, commas
// after all but the last, and no newline after the final brace. Texts are inserted without
// escaping, so they must hold no quotes or backslashes. An empty list gives "instances": [] on one
// line; canonical_store({}, "") gives that with "active": "".
std::string canonical_store(const std::vector<StoredInstance>& instances,
                            const std::string& active) {
  if (instances.empty()) return "{\n  \"instances\": [],\n  \"active\": \"" + active + "\"\n}";
  std::string text = "{\n  \"instances\": [\n";
  for (std::size_t i = 0; i < instances.size(); ++i) {
    text += "    {\n      \"id\": \"" + instances[i].id + "\",\n      \"name\": \"" +
            instances[i].name + "\",\n      \"address\": \"" + instances[i].address + "\"\n    }" +
            (i + 1 < instances.size() ? ",\n" : "\n");
  }
  return text + "  ],\n  \"active\": \"" + active + "\"\n}";
}

// Eins always comes first and Zwei second, whichever is active.
std::string canonical_two_instance_store(const std::string& active) {
  return canonical_store(
      {{kEinsId, "Eins", site_eins().address()}, {kZweiId, "Zwei", site_zwei().address()}}, active);
}

std::string hand_written_store() {
  // The top-level array form (list, then active), the first instance in its array form, the second
  // as an object with its members out of order and unknown members of every kind.
  return "[\n  [\n    [\"" + std::string(kEinsId) + "\", \"Eins\", \"" + site_eins().address() +
         "\"],\n    {\"name\": \"Zwei\", \"notiz\": {\"farbe\": [1, 2.5, null, true]}, "
         "\"address\": \"" +
         site_zwei().address() + "\", \"id\": \"" + std::string(kZweiId) +
         "\", \"alt\": false}\n  ],\n  \"i-gibt-es-nicht\"\n]\n\n";
}

std::string refused_store() {
  // `active` must be a text: null refuses the whole file.
  return "{\"instances\": [{\"id\": \"" + std::string(kEinsId) +
         "\", \"name\": \"Alt\", \"address\": \"https://alt.example/\"}], \"active\": null}";
}

// The leading spaces and the trailing newline mean the program has to trim the address before
// using it.
std::string address_file() { return "  " + site_eins().address() + "\n"; }

std::string long_list_store() {
  std::vector<StoredInstance> instances{{kEinsId, "Eins", site_eins().address()}};
  for (int n = 2; n <= 15; ++n) {
    char id[16];
    // "i%08x" gives "i00000002" for 2 and "i0000000f" for 15, the same i-plus-eight-hex shape as
    // kEinsId; the nine characters and terminator fit in the 16-byte buffer.
    std::snprintf(id, sizeof id, "i%08x", n);
    instances.push_back(
        {id, "Nr " + std::to_string(n), "https://nr-" + std::to_string(n) + ".example/"});
  }
  return canonical_store(instances, kEinsId);
}

// Must run before the program starts: the files are read at start, and GTK reads GDK_DPI_SCALE
// then as well.
void prepare_start_state(const std::string& suite, const std::filesystem::path& config_dir) {
  if (suite == "StoredInstances" || suite == "StoredInstancesOnSessionBus" ||
      suite == "LargeText") {
    write_file(config_dir / "instances.json", canonical_two_instance_store(kEinsId));
  } else if (suite == "HandWrittenStore") {
    write_file(config_dir / "instances.json", hand_written_store());
  } else if (suite == "LongList") {
    write_file(config_dir / "instances.json", long_list_store());
  } else if (suite == "HostileInstance" || suite == "HostileInstanceBesideMailProgram") {
    write_file(config_dir / "instances.json",
               canonical_store({{kFeindId, "Feind", site_feind().address()}}, kFeindId));
    if (suite == "HostileInstanceBesideMailProgram") {
      // Only the BesideMailProgram variant installs the recording mailto handler;
      // adjust_runtime_options pairs with it by clearing open_uri.
      fw::gtk::testing::install_recording_handler("mailto");
    }
  } else if (suite == "DownloadInstance") {
    write_file(config_dir / "instances.json",
               canonical_store({{kAblageId, "Ablage", download_site().origin() + "/"}}, kAblageId));
  } else if (suite == "RunawayInstance") {
    write_file(config_dir / "instances.json",
               canonical_store({{kGierigId, "Gierig", site_gierig().address()}}, kGierigId));
  } else if (suite == "StoreWithByteOrderMark") {
    // Prepends the three UTF-8 byte-order-mark bytes to an otherwise canonical store with Zwei
    // active.
    write_file(config_dir / "instances.json",
               "\xEF\xBB\xBF" + canonical_two_instance_store(kZweiId));
  } else if (suite == "NamedPipeStoreBesideAddressFile") {
    std::filesystem::create_directories(config_dir);
    make_named_pipe(config_dir / "instances.json");
    write_file(config_dir / "address.txt", address_file());
  } else if (suite == "NamedPipeAddressFile") {
    std::filesystem::create_directories(config_dir);
    make_named_pipe(config_dir / "address.txt");
  } else if (suite == "FullStoreFolder") {
    // The same store contents as StoredInstances, but placed through make_full_folder.
    make_full_folder(config_dir, {{"instances.json", canonical_two_instance_store(kEinsId)}});
  } else if (suite == "UnreachableInstances") {
    write_file(config_dir / "instances.json",
               canonical_store({{kDreiId, "Drei", site_drei().address()},
                                {kVierId, "Vier", site_vier().address()}},
                               kDreiId));
  } else if (suite == "RefusedStoreBesideAddressFile") {
    write_file(config_dir / "instances.json", refused_store());
    write_file(config_dir / "address.txt", address_file());
  } else if (suite == "FirstStartInGerman") {
    use_locale("de_DE.UTF-8");
  } else if (suite == "FirstStartInC") {
    use_locale("C");
  }
  // FirstStart and anything else: the folder stays absent.
  // GTK reads the text size when the program starts, after this.
  if (suite == "LargeText") ::setenv("GDK_DPI_SCALE", "1.5", 1);
}

bool starts_on_session_bus(const std::string& suite) {
  return suite == "StoredInstancesOnSessionBus";
}

void adjust_runtime_options(const std::string& suite, fw::GtkRuntimeOptions& options) {
  // Limits each web process to kRunawayLimitMib (300 MiB) only for this suite; all other suites
  // keep the default options.
  if (suite == "RunawayInstance") options.web_process_memory_limit_mib = kRunawayLimitMib;
  // The system's own handler, which starts the recording stand-in of prepare_start_state.
  if (suite == "HostileInstanceBesideMailProgram") options.open_uri = nullptr;
}

}  // namespace brindlemoor::testing
