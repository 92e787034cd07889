#pragma once

#include <pwd.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace posix {

// A user record of the system's password database, complete once built.
class CUserInfo {
 public:
  // One reentrant lookup with a 64 KiB buffer, no retry (ERANGE fails like any error). A missing
  // user throws "No user found with name: [<name>]" (or "... id:").
  explicit CUserInfo(const std::string& name);
  explicit CUserInfo(uid_t uid);
  explicit CUserInfo(const struct passwd& entry);

  uid_t GetId() const { return m_id; }
  gid_t GetGroupId() const { return m_groupId; }
  const std::string& GetName() const { return m_name; }
  // Empty when the entry has none.
  const std::string& GetHomeDirectory() const { return m_homeDirectory; }

  // A system account has no home directory, a name beginning with "_", or is one of "daemon",
  // "nobody" and "root" (exactly).
  bool IsSystemAccount() const;

  // The record of the process's effective user.
  static CUserInfo GetCurrentUser();
  // Every account of the password database that is not a system account; an entry that cannot be
  // read is logged and skipped. Reads the database's shared cursor: one thread at a time.
  static std::vector<CUserInfo> ListUserProfiles();
  // Not supported on this platform: always throws.
  static std::vector<CUserInfo> ListUserProfilesOnFilesystem();

 private:
  uid_t m_id = 0;
  gid_t m_groupId = 0;
  std::string m_name;
  std::string m_homeDirectory;
};

// The process's real and effective user ids.
uid_t get_uid();
uid_t get_euid();

// The login name of the process's effective (or real) user, through the non-reentrant getpwuid: one
// thread at a time. Throws posix::errno_exc_t "Unable to call getpwuid for uid [<id>]" when the
// database has no entry.
std::string get_user_name(bool effective);
std::string get_effective_user_name();
std::string get_real_user_name();

}  // namespace posix
