#include "shell/src/updater/update_slot.h"

#include <utility>

namespace brindlemoor {

UpdateSlot::Hold::Hold(Hold&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}

UpdateSlot::Hold::~Hold() {
  if (slot_ != nullptr) slot_->release();
}

std::optional<UpdateSlot::Hold> UpdateSlot::take(std::string_view version) {
  std::lock_guard hold(mutex_);
  if (version_) return std::nullopt;
  version_ = std::string(version);
  return Hold(this);
}

std::optional<std::string> UpdateSlot::holder() const {
  std::lock_guard hold(mutex_);
  return version_;
}

void UpdateSlot::release() {
  std::lock_guard hold(mutex_);
  version_.reset();
}

UpdateSlot& program_update_slot() {
  // Never destroyed: the program's end runs static destructors while a download's thread may still
  // be about to free the slot.
  static UpdateSlot& slot = *new UpdateSlot;
  return slot;
}

}  // namespace brindlemoor
