#pragma once
// Whether this user can open a device node for reading and writing, and
// the node's group, which tells why not.
#include <filesystem>
#include <string>

namespace kelvo::hid {

enum class NodeState { kAccessible, kDenied, kMissing };

// Asks the system (access(2) on POSIX), without opening the node.
NodeState ProbeNode(const std::filesystem::path& node);

struct NodeGroup {
  std::string name;          // the node's group, empty when it has no name
  bool userInGroup = false;  // this process has the group among its own
};

// stat(2) and the process's own groups on POSIX.
NodeGroup GroupOfNode(const std::filesystem::path& node);

}  // namespace kelvo::hid
