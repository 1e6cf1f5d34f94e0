/*
 * Decides what a run does from its arguments, stopping at the first step that ends it: a usage
 * error, help, version, a settings error, or --forget with no broker. Each end fills the texts and
 * exit code and leaves start empty; a run that goes on has start set.
 */
#include "daemon/prepare_run.h"

#include <variant>

#include "app/version.h"

namespace kelvo::daemon {

std::string VersionText() {
  return std::string("kelvousbd ") + KELVO_FILE_VERSION_TEXT +
         "\nCopyright (c) 2026 The KelvoUSB-C developers. MIT licence.\n";
}

PreparedRun PrepareRun(const std::vector<std::string>& arguments, const DefaultFiles& defaults) {
  PreparedRun run;
  auto parsed = ParseInvocation(arguments);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    run.exitCode = kExitUsage;
    run.errors = "kelvousbd: " + error->message + "\n" + UsageText();
    return run;
  }
  const Invocation& invocation = std::get<Invocation>(parsed);
  run.action = invocation.action;
  if (invocation.action == Invocation::Action::kHelp) {
    run.output = UsageText();
    return run;
  }
  if (invocation.action == Invocation::Action::kVersion) {
    run.output = VersionText();
    return run;
  }
  auto resolved = ResolveStartSettings(invocation, defaults);
  if (const auto* error = std::get_if<SettingsError>(&resolved)) {
    run.exitCode = kExitStartFailed;
    run.errors = "kelvousbd: " + error->message + "\n";
    return run;
  }
  run.start = std::move(std::get<StartSettings>(resolved));
  if (invocation.action == Invocation::Action::kForget && run.start->settings.mqtt.host.empty()) {
    // Emptied so that the caller sees a run that ends, with exit code 1.
    run.start.reset();
    run.exitCode = kExitStartFailed;
    run.errors = "kelvousbd: --forget removes a box from a broker: give the broker with --mqtt URL\n";
    return run;
  }
  // Copied only on a run that goes on; empty when serving.
  run.forgetId = invocation.forgetId;
  return run;
}

}  // namespace kelvo::daemon
