#include "platform/updater/install_update.h"

#include "platform/base/panic.h"

namespace updater {

std::vector<std::string> installer_arguments(InstallMode mode, const std::filesystem::path& program,
                                             const std::vector<std::string>& program_arguments) {
  std::vector<std::string> arguments;
  switch (mode) {
    case InstallMode::Passive:
      arguments.emplace_back("--passive");
      break;
    case InstallMode::Quiet:
      arguments.emplace_back("--quiet");
      break;
    case InstallMode::BasicUi:
      break;
  }
  arguments.push_back(program.string());
  arguments.insert(arguments.end(), program_arguments.begin(), program_arguments.end());
  return arguments;
}

base::Result<void, UpdateError> install_update(const DownloadedPackage& package,
                                               const DownloadSettings& settings) {
  // 1. Started on its own; it replaces the program once this process is gone.
  auto started = settings.services.process->start_detached(
      package.file.get(), package.installer.string(),
      installer_arguments(settings.install_mode, settings.program, settings.program_arguments));
  if (!started) {
    return base::unexpected(UpdateError{"Could not start the installer: " + started.error()});
  }
  // 2. The installer runs; this process ends at once. Its folder stays for the installer and goes
  //    at the program's next start.
  settings.services.process->end_process(0);
  base::panic("the process went on after it was ended");
}

}  // namespace updater
