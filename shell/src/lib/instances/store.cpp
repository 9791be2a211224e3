#include "shell/src/lib/instances/store.h"

namespace brindlemoor {

std::vector<Instance> clone_instances(const std::vector<Instance>& instances) {
  return std::vector<Instance>(instances.begin(), instances.end());
}

}  // namespace brindlemoor
