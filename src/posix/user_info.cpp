#include "posix/user_info.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace posix {
namespace {

const size_t kBufferSize = 65536;

}  // namespace

CUserInfo::CUserInfo(const std::string& name) {
  try {
    struct passwd entry;
    struct passwd* result = nullptr;
    std::vector<char> buffer(kBufferSize);
    const int error = ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &result);
    if (error != 0) throw errno_exc_t("Failed to get pwd by name.", error);
    if (result == nullptr) throw exc::runtime_exc_t("No user found with name: [%1]", name);
    *this = CUserInfo(entry);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Unable create CUserInfo for user name: [%1].", name, e);
  }
}

CUserInfo::CUserInfo(uid_t uid) {
  const std::string id = std::to_string(static_cast<int32_t>(uid));
  try {
    struct passwd entry;
    struct passwd* result = nullptr;
    std::vector<char> buffer(kBufferSize);
    const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result);
    if (error != 0) throw errno_exc_t("Failed to get pwd by uuid.", error);
    if (result == nullptr) throw exc::runtime_exc_t("No user found with id: [%1]", id);
    *this = CUserInfo(entry);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Unable create CUserInfo for user id: [%1].", id, e);
  }
}

CUserInfo::CUserInfo(const struct passwd& entry)
    : m_id(entry.pw_uid),
      m_groupId(entry.pw_gid),
      m_name(entry.pw_name ? entry.pw_name : ""),
      m_homeDirectory(entry.pw_dir ? entry.pw_dir : "") {}

}  // namespace posix
