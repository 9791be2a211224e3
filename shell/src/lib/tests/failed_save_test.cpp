// A save of the store that fails is told to the user once, in a dialog, for changes that would be
// lost; the next save that succeeds writes everything, and a later failure is told again.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/src/lib/instances/store_writer.h"
#include "shell/src/lib/tests/shell_app.h"

namespace brindlemoor::test_support {
namespace {

const Instance kA = sample_instance('a');

std::string failure_text(const ShellApp& shell, const std::string& reason) {
  return "Die Leiste lie\u00df sich nicht speichern: " + reason + " (" +
         (shell.store_folder() / "instances.json").string() +
         "). Deine \u00c4nderungen gehen beim Beenden verloren, bis das Speichern wieder klappt. "
         "Brindlemoor versucht es bei jeder \u00c4nderung wieder.";
}

TEST(FailedSave, user_learns_once_of_changes_that_cannot_be_saved_and_the_next_save_writes_all) {
  ShellApp shell;
  shell.write_store(Store{{kA}, kA.id});
  const std::filesystem::path file = shell.store_folder() / "instances.json";
  // A store file without a write bit stays as it is, for whoever runs the program.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  shell.start();

  // The saves of what the file holds already lose nothing: no word.
  shell.command("set_expanded", {{"expanded", true}});
  shell.command("set_expanded", {{"expanded", false}});
  EXPECT_TRUE(shell.runtime().dialogs().empty());

  // A change that cannot be saved: told once, in a warning owned by the main window.
  const std::string b = shell.add_instance("B", "b.example");
  ASSERT_EQ(shell.runtime().dialogs().size(), 1u);
  const fw::headless::ShownDialog told = shell.runtime().dialogs()[0];
  EXPECT_EQ(told.text, failure_text(shell, "Permission denied"));
  EXPECT_EQ(told.title, "Brindlemoor");
  EXPECT_EQ(told.kind, fw::MessageKind::Warning);
  EXPECT_EQ(told.parent_label, "main");
  EXPECT_FALSE(told.buttons);
  shell.runtime().answer_dialog(0, fw::headless::DialogAnswer::Accept);
  shell.command("rename_instance", {{"id", b}, {"name", "Bee"}});
  shell.command("switch_instance", {{"id", kA.id}});
  EXPECT_EQ(shell.runtime().dialogs().size(), 1u);

  // Once the file can be written again, the next change saves the whole list.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  shell.command("rename_instance", {{"id", b}, {"name", "Be"}});
  const Store all{{kA, {b, "Be", "https://b.example/"}}, kA.id};
  EXPECT_EQ(shell.store_file(), write_store_text(all));

  // A later failure is news again: here something that is no file stands in the file's place.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  shell.command("remove_instance", {{"id", b}});
  ASSERT_EQ(shell.runtime().dialogs().size(), 2u);
  EXPECT_EQ(shell.runtime().dialogs()[1].text, failure_text(shell, "Operation not supported"));
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

}  // namespace
}  // namespace brindlemoor::test_support
