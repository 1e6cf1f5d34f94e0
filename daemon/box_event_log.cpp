/*
 * Logs box events by registering itself as a listener on boxes_ while it is started, and renders
 * each event as one line of text. Start and Stop both check listening_, so a second Start does not
 * add the listener twice and a Stop before any Start removes nothing.
 */
#include "daemon/box_event_log.h"

#include "service/box_words.h"

namespace kelvo::daemon {

// Always reports Started, even when it was already listening.
service::StartResult BoxEventLog::Start() {
  if (!listening_) boxes_.AddListener(this);
  listening_ = true;
  return service::Started{};
}

void BoxEventLog::Stop() {
  if (listening_) boxes_.RemoveListener(this);
  listening_ = false;
}

// Example: a box that arrives switched on gives its journal name, then ": arrived, ", then the
// power-state word; a reset event reads the box's resetting flag to choose between started and
// ended.
std::string DescribeBoxEvent(const service::BoxEvent& event) {
  const std::string box = service::JournalName(event.box);
  switch (event.kind) {
    case service::BoxEventKind::kArrived:
      return box + ": arrived, " + service::PowerStateWord(event.box.state);
    case service::BoxEventKind::kRemoved:
      return box + ": removed";
    case service::BoxEventKind::kDropped:
      return box + ": no longer listed";
    case service::BoxEventKind::kStateChanged:
      return box + ": now " + service::PowerStateWord(event.box.state);
    case service::BoxEventKind::kAliasChanged:
      return box + ": alias record changed";
    case service::BoxEventKind::kResetChanged:
      return box + (event.box.resetting ? ": reset started (off for 5000 ms)" : ": reset ended");
  }
  // Reached only for a kind outside the listed enumerators.
  return box + ": changed";
}

}  // namespace kelvo::daemon
