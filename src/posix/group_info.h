#pragma once

#include <grp.h>
#include <sys/types.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace posix {

// A group record of the system's group database, complete once built.
class CGroupInfo {
 public:
  // Reentrant lookups whose buffer grows from 8 KiB as long as the database answers ERANGE, ten
  // attempts at most. A missing group throws "No group found with name: [<name>]" (or "... id:").
  explicit CGroupInfo(const std::string& name);
  explicit CGroupInfo(gid_t gid);
  explicit CGroupInfo(const struct group& entry);

  gid_t GetId() const { return m_id; }
  const std::string& GetName() const { return m_name; }
  // The user names the group entry lists; a user whose primary group this is need not be one.
  const std::set<std::string>& GetMembers() const { return m_members; }

  // The group of the process's real group id.
  static std::shared_ptr<CGroupInfo> GetCurrentGroup();
  // Every group whose entry lists `userName` as a member (exact, case-sensitive), in the database's
  // order; the user's primary group counts only when its entry lists the user. Throws when the
  // database yields no entry or no entry lists the user. Reads the group database's shared cursor:
  // one thread at a time.
  static std::vector<std::shared_ptr<CGroupInfo>> GetUserGroups(const std::string& userName);

 private:
  gid_t m_id = 0;
  std::string m_name;
  std::set<std::string> m_members;
};

// setgid(gid); throws posix::errno_exc_t "Failed to set group for current process." Returns 0.
int set_current_process_group(gid_t gid);

}  // namespace posix
