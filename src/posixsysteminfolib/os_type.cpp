/*
 * Maps EOsType to and from its text. ToString indexes kTexts by the enum's number, while FromId
 * and FromString both search kIds case-insensitively. kTexts must therefore follow the enum's
 * order, while kIds may list its entries in any order.
 */
#include "posixsysteminfolib/os_type.h"

#include <exception>
#include <utility>

#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "posixsysteminfolib/system_info_section.h"
#include "text/string_helpers.h"

namespace posixsysteminfolib {
namespace system {

namespace {

// Indexed by the enum's value: entry 14 is "sun" because Sun is 14, so a new enumerator needs its
// text at the same position.
const char* const kTexts[] = {
    "unknown",       "rhel",   "centos", "ol",    "debian",    "ubuntu", "sles", "opensuse-tumbleweed",
    "opensuse-leap", "fedora", "amzn",   "rocky", "almalinux", "macOS",  "sun",  "aix"};

// In the order they are tried.
const std::pair<const char*, EOsType> kIds[] = {
    {"rhel", EOsType::Rhel},
    {"centos", EOsType::Centos},
    {"ol", EOsType::Ol},
    {"debian", EOsType::Debian},
    {"fedora", EOsType::Fedora},
    {"ubuntu", EOsType::Ubuntu},
    {"sles", EOsType::Sles},
    {"sles_sap", EOsType::Sles},
    {"sled", EOsType::Sles},
    {"opensuse-tumbleweed", EOsType::OpensuseTumbleweed},
    {"opensuse-leap", EOsType::OpensuseLeap},
    {"amzn", EOsType::Amzn},
    {"aix", EOsType::Aix},
    {"sun", EOsType::Sun},
    {"rocky", EOsType::Rocky},
    {"almalinux", EOsType::AlmaLinux},
};

// Every text in kIds differs from the others even ignoring case, so the first match is the only
// one.
EOsType LookUpId(const std::string& id) {
  for (const auto& entry : kIds) {
    if (util::iequals(id, entry.first)) return entry.second;
  }
  system_info_section().warning(
      exc::format_keeping_errno("Unable to recognize linux OS type by ID [%1].", id));
  return EOsType::Unknown;
}

}  // namespace

std::string COsType::ToString(EOsType type) {
  const std::int32_t value = static_cast<std::int32_t>(type);
  try {
    // Values outside the table's 16 entries, a cast from 16 or -1 for example, throw and are
    // rewrapped below with the number.
    if (value < 0 || value >= static_cast<std::int32_t>(sizeof(kTexts) / sizeof(kTexts[0]))) {
      throw exc::runtime_exc_t("Unknown os type: %1", value);
    }
    return kTexts[value];
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to convert os type(%2) to str.", "EOsType",
                                 std::to_string(value), e);
  }
}

EOsType COsType::FromId(const std::string& id) {
  try {
    return LookUpId(id);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to convert id(%2) to  os type.", "COsType", id, e);
  }
}

EOsType COsType::FromString(const std::string& text) {
  try {
    return LookUpId(text);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to convert str(%2) to os type.", "COsType", text, e);
  }
}

}  // namespace system
}  // namespace posixsysteminfolib
