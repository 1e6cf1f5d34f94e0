/*
 * Blocks SIGTERM and SIGINT so that they stay pending until one thread collects them with sigwait;
 * threads started later inherit the blocked mask.
 */
#include "daemon/stop_signals.h"

#include <pthread.h>
#include <signal.h>

namespace kelvo::daemon {
namespace {

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  return signals;
}

}  // namespace

void BlockStopSignals() {
  const sigset_t signals = StopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int WaitForStopSignal() {
  const sigset_t signals = StopSignals();
  int number = 0;
  // Waits again whenever sigwait reports an error.
  while (sigwait(&signals, &number) != 0) {
  }
  return number;
}

}  // namespace kelvo::daemon
