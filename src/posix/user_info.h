#pragma once

#include <pwd.h>
#include <sys/types.h>

#include <string>

namespace posix {

// A user record of the system's password database, complete once built.
class CUserInfo {
 public:
  // One reentrant lookup with a 64 KiB buffer. A missing user throws "No user found with name:
  // [<name>]" (or "... id:").
  explicit CUserInfo(const std::string& name);
  explicit CUserInfo(uid_t uid);
  explicit CUserInfo(const struct passwd& entry);

  uid_t GetId() const { return m_id; }
  gid_t GetGroupId() const { return m_groupId; }
  const std::string& GetName() const { return m_name; }
  // Empty when the entry has none.
  const std::string& GetHomeDirectory() const { return m_homeDirectory; }

 private:
  uid_t m_id = 0;
  gid_t m_groupId = 0;
  std::string m_name;
  std::string m_homeDirectory;
};

}  // namespace posix
