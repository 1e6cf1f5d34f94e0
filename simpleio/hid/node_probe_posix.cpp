/*
 * Answers two questions about one device node. ProbeNode asks access(2) whether this user may read
 * and write it and sorts a failure into missing or denied. GroupOfNode pairs the group that
 * stat(2) reports with a check of this process's current credentials.
 */
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "simpleio/hid/node_probe.h"

namespace kelvo::hid {

NodeState ProbeNode(const std::filesystem::path& node) {
  if (access(node.c_str(), R_OK | W_OK) == 0) return NodeState::kAccessible;
  // ENOTDIR also counts as missing, because a path that runs through something other than a folder
  // names no node; every other error counts as denied.
  return errno == ENOENT || errno == ENOTDIR ? NodeState::kMissing : NodeState::kDenied;
}

// The groups this process has now, which a group added to the user since
// the login is not among.
bool ProcessHasGroup(gid_t group) {
  if (getegid() == group) return true;
  // Called with a size of zero, getgroups only counts the supplementary groups, so the vector
  // below can be sized to fit before the second call fills it.
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int filled = getgroups(count, groups.data());
  for (int i = 0; i < filled; ++i) {
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  }
  return false;
}

NodeGroup GroupOfNode(const std::filesystem::path& node) {
  struct stat status {};
  // When stat fails, the result has an empty name and userInGroup false, the same as a node whose
  // group has no name.
  if (stat(node.c_str(), &status) != 0) return {};
  NodeGroup group;
  if (const struct group* entry = getgrgid(status.st_gid)) group.name = entry->gr_name;
  group.userInGroup = ProcessHasGroup(status.st_gid);
  return group;
}

}  // namespace kelvo::hid
