/*
 * Looks up groups in the account database and wraps one entry as a CGroupInfo holding its id, its
 * name and its set of member names. Single lookups go through the reentrant calls with a growing
 * buffer. Membership of a user is found by walking every entry. Errors are rethrown with a message
 * naming the group or user.
 */
#include "posix/group_info.h"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "posix/account_database.h"

namespace posix {
namespace {

const size_t kFirstBufferSize = 8192;
const int kAttempts = 10;

// Calls `lookup(entry, buffer, size, result)` with a fresh buffer that doubles on every ERANGE.
template <class Lookup>
bool lookup_group(Lookup lookup, struct group& entry, std::vector<char>& buffer, const char* failure) {
  // Sizes run from 8192 doubling to 4 MiB on the tenth attempt; after that, ERANGE is thrown.
  size_t size = kFirstBufferSize;
  for (int attempt = 0; attempt < kAttempts; ++attempt, size *= 2) {
    // A fresh buffer each time; the entry's strings point into it, so it belongs to the caller and
    // must outlive any use of `entry`.
    std::vector<char>(size).swap(buffer);
    struct group* result = nullptr;
    const int error = lookup(&entry, buffer.data(), buffer.size(), &result);
    // No error and no result means the group does not exist, which the caller reports itself.
    if (error == 0) return result != nullptr;
    if (error != ERANGE) throw errno_exc_t(failure, error);
  }
  throw errno_exc_t(failure, ERANGE);
}

// Ends a walk of the group database however the walk ends.
class group_walk_t {
 public:
  // Pairs the start of the walk with its end, so endgrent also runs when an exception leaves the
  // loop.
  group_walk_t() { account_database().setgrent(); }
  ~group_walk_t() { account_database().endgrent(); }
  group_walk_t(const group_walk_t&) = delete;
  group_walk_t& operator=(const group_walk_t&) = delete;
};

}  // namespace

CGroupInfo::CGroupInfo(const std::string& name) {
  try {
    struct group entry;
    std::vector<char> buffer;
    const bool found = lookup_group(
        [&name](struct group* e, char* b, size_t s, struct group** r) {
          return account_database().getgrnam_r(name.c_str(), e, b, s, r);
        },
        entry, buffer, "Failed to get group by name.");
    if (!found) throw exc::runtime_exc_t("No group found with name: [%1]", name);
    *this = CGroupInfo(entry);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Unable to create CGroupInfo for group name: [%1].", name, e);
  }
}

CGroupInfo::CGroupInfo(gid_t gid) {
  // Formed before the try so the catch can name the id.
  const std::string id = std::to_string(static_cast<int32_t>(gid));
  try {
    struct group entry;
    std::vector<char> buffer;
    const bool found =
        lookup_group([gid](struct group* e, char* b, size_t s,
                           struct group** r) { return account_database().getgrgid_r(gid, e, b, s, r); },
                     entry, buffer, "Failed to get group by id.");
    if (!found) throw exc::runtime_exc_t("No group found with id: [%1]", id);
    *this = CGroupInfo(entry);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Unable to create CGroupInfo for group id: [%1].", id, e);
  }
}

CGroupInfo::CGroupInfo(const struct group& entry)
    : m_id(entry.gr_gid), m_name(entry.gr_name ? entry.gr_name : "") {
  if (entry.gr_mem == nullptr) return;
  // Members go into a set, so a name listed twice is kept once.
  for (char** member = entry.gr_mem; *member != nullptr; ++member) m_members.insert(*member);
}

std::shared_ptr<CGroupInfo> CGroupInfo::GetCurrentGroup() { return std::make_shared<CGroupInfo>(::getgid()); }

std::vector<std::shared_ptr<CGroupInfo>> CGroupInfo::GetUserGroups(const std::string& userName) {
  try {
    logging::trace_t trace(logging::default_section(),
                           exc::format_keeping_errno("Getting user groups, user: [%1]", userName));
    std::vector<std::shared_ptr<CGroupInfo>> groups;
    // Counted so an empty or unreadable database can be told apart from a user who is in no group.
    size_t entries = 0;
    {
      group_walk_t walk;
      while (const struct group* entry = account_database().getgrent()) {
        ++entries;
        auto group = std::make_shared<CGroupInfo>(*entry);
        // Only explicit member lists are checked; a group that is the user's primary group alone
        // is not found here.
        if (group->GetMembers().count(userName) != 0) groups.push_back(std::move(group));
      }
    }
    if (entries == 0) {
      throw exc::runtime_exc_t("Failed to enumerate system groups, check that you have enough permissions");
    }
    if (groups.empty()) {
      throw exc::runtime_exc_t(
          "Failed to find any groups for user '%1', check that you have enough permissions", userName);
    }
    // Reached only on success; a thrown error leaves the trace unfinished.
    trace.finish();
    return groups;
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Failed to get user groups for user '%1'.", userName, e);
  }
}

int set_current_process_group(gid_t gid) {
  // Success always gives 0; failure throws instead of returning -1.
  if (::setgid(gid) == -1) throw errno_exc_t("Failed to set group for current process.", errno);
  return 0;
}

}  // namespace posix
