#pragma once
// The signals that end the service (SIGTERM from systemd, SIGINT from a
// terminal), taken by one thread with sigwait rather than by a handler, so
// that stopping runs as ordinary code.
namespace kelvo::daemon {

// Blocks SIGTERM and SIGINT in the calling thread and every thread it starts
// afterwards, and ignores SIGPIPE (a peer that leaves mid-answer is a failed
// write, not the end of the service). Call first in main, before any thread.
void BlockStopSignals();

// Waits for SIGTERM or SIGINT and returns its number.
int WaitForStopSignal();

}  // namespace kelvo::daemon
