// Feeds arbitrary bytes to the reader of "instances.json": it must refuse or accept, never crash,
// and whatever it accepts must survive the writer and a second read unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/src/lib/instances/store_reader.h"
#include "shell/src/lib/instances/store_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  base::Result<brindlemoor::Store, std::string> store = brindlemoor::read_store_text(text);
  (void)brindlemoor::read_instances(text);
  if (!store) return 0;
  base::Result<brindlemoor::Store, std::string> again =
      brindlemoor::read_store_text(brindlemoor::write_store_text(*store));
  if (!again || !(*again == *store)) std::abort();
  return 0;
}
