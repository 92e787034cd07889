/*
 * Reads user records from the password database through account_database(). The name and id
 * constructors each do one reentrant lookup into a local buffer and build the result with the
 * passwd constructor, which alone copies fields. ListUserProfiles walks the database's shared
 * cursor and keeps non-system accounts. The free functions look up the process's own users through
 * the non-reentrant call. Failures are thrown, wrapped with a message naming the user or class.
 */
#include "posix/user_info.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "posix/account_database.h"
#include "text/string_helpers.h"

namespace posix {
namespace {

const size_t kBufferSize = 65536;
const char kClassName[] = "CUserInfo";

const std::set<std::string>& system_account_names() {
  static const std::set<std::string> names = {"daemon", "nobody", "root"};
  return names;
}

// Ids print as signed 32-bit numbers, so uid 4294967295 shows as -1.
std::string signed_id(uid_t uid) { return std::to_string(static_cast<int32_t>(uid)); }

}  // namespace

CUserInfo::CUserInfo(const std::string& name) {
  try {
    struct passwd entry;
    struct passwd* result = nullptr;
    std::vector<char> buffer(kBufferSize);
    const int error =
        account_database().getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &result);
    // getpwnam_r reports failure through its return value, not errno. A missing user counts as
    // success with a null result, which is checked next.
    if (error != 0) throw errno_exc_t("Failed to get pwd by name.", error);
    if (result == nullptr) throw exc::runtime_exc_t("No user found with name: [%1]", name);
    *this = CUserInfo(entry);
  } catch (const std::exception& e) {
    // Every failure above, including the two thrown here, is wrapped again with the requested
    // name.
    exc::rethrow_with_trace_fmt1("Unable create CUserInfo for user name: [%1].", name, e);
  }
}

CUserInfo::CUserInfo(uid_t uid) {
  // Built outside the try so that the catch can name the id.
  const std::string id = signed_id(uid);
  try {
    struct passwd entry;
    struct passwd* result = nullptr;
    std::vector<char> buffer(kBufferSize);
    const int error = account_database().getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result);
    if (error != 0) throw errno_exc_t("Failed to get pwd by uuid.", error);
    if (result == nullptr) throw exc::runtime_exc_t("No user found with id: [%1]", id);
    *this = CUserInfo(entry);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Unable create CUserInfo for user id: [%1].", id, e);
  }
}

// A null name or home pointer becomes an empty string. An empty home makes IsSystemAccount true.
CUserInfo::CUserInfo(const struct passwd& entry)
    : m_id(entry.pw_uid),
      m_groupId(entry.pw_gid),
      m_name(entry.pw_name ? entry.pw_name : ""),
      m_homeDirectory(entry.pw_dir ? entry.pw_dir : "") {}

bool CUserInfo::IsSystemAccount() const {
  // Example: "_www" counts as a system account because of its prefix. "Root" does not, because the
  // set compares names exactly.
  return m_homeDirectory.empty() || util::istarts_with(m_name, "_") ||
         system_account_names().count(m_name) != 0;
}

CUserInfo CUserInfo::GetCurrentUser() { return CUserInfo(::geteuid()); }

std::vector<CUserInfo> CUserInfo::ListUserProfiles() {
  const account_database_t& database = account_database();
  try {
    logging::trace_t trace(logging::default_section(), "List user profiles using api calls.");
    std::vector<CUserInfo> users;
    size_t entries = 0;
    // Rewinds the cursor so the walk starts at the first entry, even after an earlier pass stopped
    // midway.
    database.setpwent();
    while (const struct passwd* entry = database.getpwent()) {
      // Counts every entry read, system accounts included. An all-system database therefore
      // returns an empty list, and only a database with no readable entries throws.
      ++entries;
      try {
        CUserInfo user(*entry);
        if (!user.IsSystemAccount()) users.push_back(user);
      } catch (const std::exception& e) {
        logging::default_section().error_with_exception_fmt2(
            "%1: Failed to get information about user [%2].", kClassName,
            entry->pw_name ? entry->pw_name : "<unnamed>", e);
      }
    }
    if (entries == 0)
      throw exc::runtime_exc_t("Failed to enumerate users, check that you have enough permissions");
    database.endpwent();
    trace.succeeded();
    return users;
  } catch (const std::exception& e) {
    // The cursor is closed on the failure path too, before the error is wrapped.
    database.endpwent();
    exc::rethrow_with_trace_fmt1("%1: Failed to list user profiles.", kClassName, e);
  }
}

std::vector<CUserInfo> CUserInfo::ListUserProfilesOnFilesystem() {
  try {
    logging::trace_t trace(logging::default_section(), "List user profiles.");
    throw exc::runtime_exc_t("CUserInfo::ListUserProfilesOnFilesystem() is not supported.");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to list user profiles.", kClassName, e);
  }
}

uid_t get_uid() { return ::getuid(); }

uid_t get_euid() { return ::geteuid(); }

std::string get_user_name(bool effective) {
  const uid_t uid = effective ? ::geteuid() : ::getuid();
  // getpwuid leaves errno alone when the user simply does not exist: without the reset the error
  // would be whatever an earlier call left behind.
  errno = 0;
  // The entry points into static storage that the next such call overwrites. The name is copied
  // into the returned string before that can happen.
  const struct passwd* entry = account_database().getpwuid(uid);
  const int error = errno;
  // For a user that does not exist, errno stays 0 from the reset, so the thrown error carries 0.
  if (entry == nullptr) throw errno_exc_t("Unable to call getpwuid for uid [%1]", signed_id(uid), error);
  if (entry->pw_name == nullptr)
    throw exc::runtime_exc_t("Error empty user name for uid [%1]", signed_id(uid));
  return entry->pw_name;
}

std::string get_effective_user_name() { return get_user_name(true); }

std::string get_real_user_name() { return get_user_name(false); }

}  // namespace posix
