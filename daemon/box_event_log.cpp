#include "daemon/box_event_log.h"

#include "service/box_words.h"
#include "text/utf.h"

namespace kelvo::daemon {
namespace {

std::string BoxName(const service::BoxStatus& box) {
  std::string name = "box " + std::to_string(box.index);
  if (!box.id.empty()) name += " id " + box.id;
  name += box.valid ? " alias \"" + Utf16ToUtf8(box.alias) + "\"" : " (no valid alias)";
  return name;
}

}  // namespace

std::string DescribeBoxEvent(const service::BoxEvent& event) {
  const std::string box = BoxName(event.box);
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
  return box + ": changed";
}

}  // namespace kelvo::daemon
