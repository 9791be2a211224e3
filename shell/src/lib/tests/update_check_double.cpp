#include "shell/src/lib/tests/update_check_double.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace brindlemoor::test_support {
namespace {

struct Entry {
  fw::ApplicationHandle app;
  UpdateCheckCall call;
};

struct Record {
  std::mutex mutex;
  std::condition_variable released;
  std::vector<Entry> entries;
  bool holding = false;
};

// Never destroyed: the sleeping periodic threads outlive every static.
Record& record() {
  static Record* instance = new Record;
  return *instance;
}

void note(UpdateCheckKind kind, fw::ApplicationHandle app) {
  Record& shared = record();
  std::lock_guard hold(shared.mutex);
  shared.entries.push_back(Entry{std::move(app), {kind, std::this_thread::get_id()}});
}

void periodic_check(fw::ApplicationHandle app) {
  note(UpdateCheckKind::Periodic, std::move(app));
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

void manual_check(fw::ApplicationHandle app) {
  note(UpdateCheckKind::Manual, std::move(app));
  Record& shared = record();
  std::unique_lock hold(shared.mutex);
  shared.released.wait(hold, [&] { return !shared.holding; });
}

}  // namespace

std::vector<UpdateCheckCall> update_checks_of(const fw::ApplicationHandle& app) {
  Record& shared = record();
  std::lock_guard hold(shared.mutex);
  std::vector<UpdateCheckCall> calls;
  for (const Entry& entry : shared.entries) {
    if (&entry.app.core() == &app.core()) calls.push_back(entry.call);
  }
  return calls;
}

void hold_manual_checks() {
  Record& shared = record();
  std::lock_guard hold(shared.mutex);
  shared.holding = true;
}

void release_manual_checks() {
  Record& shared = record();
  {
    std::lock_guard hold(shared.mutex);
    shared.holding = false;
  }
  shared.released.notify_all();
}

void forget_update_checks() {
  std::vector<Entry> dropped;
  Record& shared = record();
  std::lock_guard hold(shared.mutex);
  dropped.swap(shared.entries);
}

UpdateChecks recording_update_checks() { return {periodic_check, manual_check}; }

}  // namespace brindlemoor::test_support
