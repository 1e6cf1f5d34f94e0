#include <unistd.h>

#include <cerrno>

#include "simpleio/hid/node_probe.h"

namespace kelvo::hid {

NodeState ProbeNode(const std::filesystem::path& node) {
  if (access(node.c_str(), R_OK | W_OK) == 0) return NodeState::kAccessible;
  return errno == ENOENT || errno == ENOTDIR ? NodeState::kMissing : NodeState::kDenied;
}

}  // namespace kelvo::hid
