#include "posix/group_info.h"

#include <cerrno>
#include <exception>
#include <string>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace posix {
namespace {

const size_t kFirstBufferSize = 8192;
const int kAttempts = 10;

// Calls `lookup(entry, buffer, size, result)` with a buffer that doubles on every ERANGE.
template <class Lookup>
bool lookup_group(Lookup lookup, struct group& entry, std::vector<char>& buffer, const char* failure) {
  size_t size = kFirstBufferSize;
  for (int attempt = 0; attempt < kAttempts; ++attempt, size *= 2) {
    std::vector<char>(size).swap(buffer);
    struct group* result = nullptr;
    const int error = lookup(&entry, buffer.data(), buffer.size(), &result);
    if (error == 0) return result != nullptr;
    if (error != ERANGE) throw errno_exc_t(failure, error);
  }
  throw errno_exc_t(failure, ERANGE);
}

}  // namespace

CGroupInfo::CGroupInfo(const std::string& name) {
  try {
    struct group entry;
    std::vector<char> buffer;
    const bool found =
        lookup_group([&name](struct group* e, char* b, size_t s,
                             struct group** r) { return ::getgrnam_r(name.c_str(), e, b, s, r); },
                     entry, buffer, "Failed to get group by name.");
    if (!found) throw exc::runtime_exc_t("No group found with name: [%1]", name);
    *this = CGroupInfo(entry);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Unable to create CGroupInfo for group name: [%1].", name, e);
  }
}

CGroupInfo::CGroupInfo(gid_t gid) {
  const std::string id = std::to_string(static_cast<int32_t>(gid));
  try {
    struct group entry;
    std::vector<char> buffer;
    const bool found = lookup_group(
        [gid](struct group* e, char* b, size_t s, struct group** r) { return ::getgrgid_r(gid, e, b, s, r); },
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
  for (char** member = entry.gr_mem; *member != nullptr; ++member) m_members.insert(*member);
}

}  // namespace posix
