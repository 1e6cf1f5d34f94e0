// kelvousbd's entry: the stop signals are blocked before any thread starts,
// the settings decided, the access library beside the executable loaded,
// and the service run until SIGTERM or SIGINT.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <vector>

#include "app/linux/access_library.h"
#include "daemon/descriptor_log.h"
#include "daemon/prepare_run.h"
#include "daemon/serve.h"
#include "daemon/stop_signals.h"
#include "mqtt/mqtt_face.h"
#include "os/linux/shared_library.h"
#include "os/linux/steady_clock.h"
#include "text/utf.h"

namespace {

using namespace kelvo;
using namespace kelvo::daemon;

std::string LibraryFailureText(const LibraryLoadFailure& failure) {
  std::string text = "the access library " + Utf16ToUtf8(failure.file);
  text += failure.function.empty() ? " cannot be loaded" : " lacks the function " + failure.function;
  return text + " (" + failure.reason + "); install it beside kelvousbd";
}

int Run(const std::vector<std::string>& arguments) {
  PreparedRun run = PrepareRun(arguments, DefaultFiles{});
  std::fputs(run.output.c_str(), stdout);
  std::fputs(run.errors.c_str(), stderr);
  if (!run.start) return run.exitCode;
  DescriptorLog log(STDERR_FILENO);
  if (run.action == Invocation::Action::kForget) {
    if (const std::string why = mqtt::ForgetBox(run.start->settings.mqtt, run.forgetId); !why.empty()) {
      log.Write("--forget " + run.forgetId + ": " + why);
      return kExitStartFailed;
    }
    log.Write("--forget " + run.forgetId + ": its entities and retained topics are removed from the broker");
    return kExitStopped;
  }
  LibraryLoadResult library = LoadAccessLibraryFrom(ExecutableFolder());
  if (const auto* failure = std::get_if<LibraryLoadFailure>(&library)) {
    log.Write(LibraryFailureText(*failure));
    return kExitLibraryMissing;
  }
  SystemdManager manager;
  SteadyClock clock;
  return Serve(*run.start, ServeParts{*std::get<std::unique_ptr<SimpleIo>>(library), log, manager, clock,
                                      WaitForStopSignal});
}

}  // namespace

// A unit without LimitNOFILE starts with systemd's soft limit of 1024
// descriptors; the hard one is far higher. The service never waits on a
// connection's descriptor with select() past FD_SETSIZE (those are refused),
// so more descriptors only give the access library and the broker's client
// room beside the connections.
void RaiseDescriptorLimit() {
  constexpr rlim_t kEnough = 65536;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kEnough) return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kEnough : std::min(limit.rlim_max, kEnough);
  setrlimit(RLIMIT_NOFILE, &limit);
}

int main(int argc, char** argv) {
  BlockStopSignals();
  RaiseDescriptorLimit();
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
