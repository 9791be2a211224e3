#pragma once

// The states behind the facilities every application reaches through its handle: the path
// service, and the opener and dialog plugins. They link back to the application weakly, so a
// reference kept after the application is gone fails softly (nothing opened, dialog answered
// false).
//
// Threading: immutable after construction; any thread.

#include <memory>
#include <string>

#include "platform/framework/app.h"

namespace fw {

class PathService {
 public:
  explicit PathService(std::string identifier) : identifier_(std::move(identifier)) {}
  const std::string& identifier() const { return identifier_; }

 private:
  std::string identifier_;
};

class OpenerState {
 public:
  explicit OpenerState(std::weak_ptr<detail::AppCore> app) : app_(std::move(app)) {}
  std::shared_ptr<detail::AppCore> app() const { return app_.lock(); }

 private:
  std::weak_ptr<detail::AppCore> app_;
};

class DialogState {
 public:
  DialogState(std::weak_ptr<detail::AppCore> app, std::string default_title)
      : app_(std::move(app)), default_title_(std::move(default_title)) {}
  std::shared_ptr<detail::AppCore> app() const { return app_.lock(); }
  const std::string& default_title() const { return default_title_; }

 private:
  std::weak_ptr<detail::AppCore> app_;
  std::string default_title_;
};

}  // namespace fw
