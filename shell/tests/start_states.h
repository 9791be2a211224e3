#pragma once

// The start-up situations of the window tests, one per test suite: what the store folder holds
// before the program starts.
//
//   FirstStart                     nothing: the folder does not exist
//   StoredInstances                "instances.json" with Eins (active) and Zwei, as the program
//                                  writes it
//   HandWrittenStore               "instances.json" written by hand: array forms, unknown members,
//                                  an `active` naming no instance
//   RefusedStoreBesideAddressFile  a refused "instances.json" beside an "address.txt" naming Eins
//   LongList                       "instances.json" with Eins (active) and 14 more, so that the
//                                  lowest button sits near the bottom of the window
//   StoredInstancesOnSessionBus    as StoredInstances, with the program on a private session bus
//                                  (every other suite runs it without one)
//   HostileInstance                "instances.json" with the hostile site Feind, active
//   HostileInstanceBesideMailProgram  as HostileInstance; addresses go to the system's own
//                                  handler, and the mail program there is a stand-in that
//                                  records what it is started with (recording_handler.h)
//   DownloadInstance               "instances.json" with the download site Ablage, active
//   RunawayInstance                "instances.json" with the site Gierig, active, whose page
//                                  allocates without end on demand; the program's web processes
//                                  may take 300 MiB each
//   LargeText                      as StoredInstances, with GNOME's text size 1.5 (GDK_DPI_SCALE)
//   StoreWithByteOrderMark         as StoredInstances with Zwei active, the file starting with a
//                                  UTF-8 byte-order mark
//   NamedPipeStoreBesideAddressFile  a named pipe as "instances.json" beside an "address.txt"
//                                  naming Eins
//   NamedPipeAddressFile           a named pipe as "address.txt", no "instances.json"
//   FullStoreFolder                as StoredInstances, on a file system that is full
//                                  (full_folder.h)
//   UnreachableInstances           "instances.json" with Drei (active) and Vier, whose sites are
//                                  down when the program starts
//   FirstStartInGerman             as FirstStart, for a user whose language is German
//                                  (LANG=de_DE.UTF-8)
//   FirstStartInC                  as FirstStart, in the untranslated C locale

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/runtime/gtk/gtk_runtime.h"

namespace brindlemoor::testing {

// The ids of the stored instances of StoredInstances and HandWrittenStore.
inline constexpr const char* kEinsId = "i1a2b3c4d";
inline constexpr const char* kZweiId = "i5e6f7a8b";
inline constexpr const char* kFeindId = "i9c0d1e2f";
inline constexpr const char* kAblageId = "i0b1c2d3e";
inline constexpr const char* kGierigId = "i3a4b5c6d";
inline constexpr const char* kDreiId = "i3d4e5f60";
inline constexpr const char* kVierId = "i7a8b9c0d";

// What a web process of the RunawayInstance suite's program may take: far below a machine's share,
// far above what a page of the tests' sites holds.
inline constexpr std::uint32_t kRunawayLimitMib = 300;

// The store file as the program writes it (texts without characters that need escapes).
struct StoredInstance {
  std::string id;
  std::string name;
  std::string address;
};
std::string canonical_store(const std::vector<StoredInstance>& instances,
                            const std::string& active);
// Eins and Zwei with their site addresses.
std::string canonical_two_instance_store(const std::string& active);

// The contents written for each suite.
std::string hand_written_store();
std::string refused_store();
std::string address_file();
// Eins followed by instances "Nr 2" to "Nr 15" (https://nr-2.example/ and so on), Eins active.
std::string long_list_store();

// Writes the suite's situation into the store folder (see run_program_tests), and into the
// environment where the situation is the desktop's.
void prepare_start_state(const std::string& suite, const std::filesystem::path& config_dir);
// Whether the suite's program runs on a private session bus (see run_program_tests).
bool starts_on_session_bus(const std::string& suite);
// Changes the runtime options of the suite's program (see run_program_tests).
void adjust_runtime_options(const std::string& suite, fw::GtkRuntimeOptions& options);

}  // namespace brindlemoor::testing
