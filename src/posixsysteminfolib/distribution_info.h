#pragma once

#include <memory>
#include <string>

#include "posixsysteminfolib/os_type.h"
#include "text/version.h"

namespace xmlpp {
class CXmlNode;
}  // namespace xmlpp

namespace posixsysteminfolib {
namespace system {

// The detected operating system. Shared by pointer and never changed after detection.
struct SDistributionInfo {
  std::string name = "Unknown";
  SVersion version;
  std::string prettyName = "Unknown";
  EOsType osType = EOsType::Unknown;

  // Sets the attributes "name", "osType" (its text form), "version" and "prettyName", in this order, on
  // the caller's element; the handle shares its document.
  void SerializeToXmlNode(xmlpp::CXmlNode node) const;
  static std::shared_ptr<SDistributionInfo> DeserializeFromXmlNode(const xmlpp::CXmlNode& node);
  // A compact document whose root element "DistributionInfo" carries the attributes.
  std::string SerializeToXmlString() const;
  static std::shared_ptr<SDistributionInfo> DeserializeFromXmlString(const std::string& text);

  // "name: <name>, osType: <type text>, version <version>, prettyName: <prettyName>."
  std::string ToString() const;
  bool operator==(const SDistributionInfo& other) const;
};

}  // namespace system
}  // namespace posixsysteminfolib
