#pragma once

#include <grp.h>
#include <sys/types.h>

#include <set>
#include <string>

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

 private:
  gid_t m_id = 0;
  std::string m_name;
  std::set<std::string> m_members;
};

}  // namespace posix
