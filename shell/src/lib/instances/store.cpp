/*
 * Keeps a Store's active id naming an existing instance, and copies lists of instances.
 */
#include "shell/src/lib/instances/store.h"

namespace brindlemoor {

void repair_active(Store& store) {
  if (store.instances.empty()) {
    store.active.clear();
    return;
  }
  for (const Instance& instance : store.instances) {
    if (instance.id == store.active) return;
  }
  // An active id that no instance has, the empty one included, becomes the first entry's id.
  store.active = store.instances.front().id;
}

std::vector<Instance> clone_instances(const std::vector<Instance>& instances) {
  return std::vector<Instance>(instances.begin(), instances.end());
}

}  // namespace brindlemoor
