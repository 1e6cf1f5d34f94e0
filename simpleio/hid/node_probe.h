#pragma once
// Whether this user can open a device node for reading and writing.
#include <filesystem>

namespace kelvo::hid {

enum class NodeState { kAccessible, kDenied, kMissing };

// Asks the system (access(2) on POSIX), without opening the node.
NodeState ProbeNode(const std::filesystem::path& node);

}  // namespace kelvo::hid
