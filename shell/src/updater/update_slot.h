#pragma once

// One update at a time: the slot that an accepted update holds from the moment its download
// starts until its installation has started (the process then ends) or it has failed. Two
// installers racing for one program file would leave it to whichever finished last.
//
// One slot per process: the program runs one application. Threading: any thread.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace brindlemoor {

class UpdateSlot {
 public:
  // Held while its update is prepared; frees the slot when it goes.
  class Hold {
   public:
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&&) = delete;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold();

   private:
    friend class UpdateSlot;
    explicit Hold(UpdateSlot* slot) : slot_(slot) {}
    UpdateSlot* slot_;  // null once moved from
  };

  // The slot for `version`, or nothing while another update holds it.
  [[nodiscard]] std::optional<Hold> take(std::string_view version);
  // The version of the update being prepared; nothing while the slot is free.
  std::optional<std::string> holder() const;

 private:
  void release();
  mutable std::mutex mutex_;
  std::optional<std::string> version_;
};

// The program's slot.
UpdateSlot& program_update_slot();

}  // namespace brindlemoor
