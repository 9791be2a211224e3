#pragma once

// The page commands of the rail page and the dispatcher that the framework hands them to.
//
// All run on the event-loop thread. Each takes the locks it needs itself and releases them before
// it calls sync_views; none may be called with a lock of AppState held. A refusal is a German
// message returned to the page unchanged; it changes nothing.

#include <string>

#include "platform/base/result.h"
#include "platform/framework/command.h"
#include "shell/src/lib/commands/view.h"

namespace brindlemoor {

// A German text returned instead of a result when a command refuses its input.
using Message = std::string;

View get_view(const fw::ApplicationHandle& app);
// Adds the instance (validation, duplicate test and naming are the store's), clears `expanded`
// and synchronises; a refusal leaves store and `expanded` as they were and sends no event.
base::Result<View, Message> add_instance(const fw::ApplicationHandle& app, std::string name,
                                         std::string address);
// Renames the first instance with the id to the trimmed name cut to 60 characters.
base::Result<View, Message> rename_instance(const fw::ApplicationHandle& app, std::string id,
                                            std::string name);
// Closes the web view "inst-" + id, removes every instance with the id and repairs `active`.
View remove_instance(const fw::ApplicationHandle& app, std::string id);
// Makes the id active when an instance has it; clears `expanded` in every case.
View switch_instance(const fw::ApplicationHandle& app, std::string id);
View set_expanded(const fw::ApplicationHandle& app, bool expanded);
// The rail page's popup opened (true) or closed: the views are laid out again, with the rail over
// the whole window while it is open (layout_views). Told again while it is open, it took new
// content: the rail is then drawn afresh, so that nothing of the content before stays where the
// popup no longer reaches. Stores nothing and sends no event.
View set_popup_open(const fw::ApplicationHandle& app, bool open);

// The framework's handler for page commands that are not "plugin:" commands. Serves the seven
// commands (true, answered once: the View's JSON, a message, or the framework's invalid-args
// rejection) and returns false without answering for any other name.
bool invoke_dispatch(fw::CommandRequest& request);

// Answers the page: a View as its JSON text, a message as a JSON string rejection.
void respond_view(fw::CommandRequest& request, const base::Result<View, Message>& result);

}  // namespace brindlemoor
