/*
 * Converts SLinuxQdSystemInfo to and from its XML document. Serialize writes the scalar fields as
 * attributes of the root, with the enumerations widened to 64-bit numbers, then appends DistrInfo
 * and, if set, DeployingInfo as children. Deserialize reads the same shape back, narrows the
 * enumerations through GetEnumValue and wraps any failure with the full input text. Both sides
 * take their names from the constants below, so renaming one changes the document format for the
 * writer and the reader alike.
 */
#include "api/linux_qd_system_info.h"

#include <exception>

#include "exc/rethrow.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

namespace {

const char kRootName[] = "LinuxQdSystemInfo";
const char kSystemType[] = "SystemType";
const char kComputerName[] = "ComputerName";
const char kOsPlatform[] = "OsPlatform";
const char kKernelVersion[] = "KernelVersion";
const char kOsVersionStr[] = "OsVersionStr";
const char kBiosUuid[] = "BiosUuid";
const char kSystemIsVirtual[] = "SystemIsVirtual";
const char kIsSupported[] = "IsSupported";
const char kKernelFlavour[] = "KernelFlavour";
const char kPublicCloudType[] = "PublicCloudType";
const char kPublicCloudInstanceId[] = "PublicCloudInstanceId";
const char kDistrInfo[] = "DistrInfo";
const char kDeployingInfo[] = "DeployingInfo";

// The enumeration fields travel as signed decimals; a value is kept in 32 bits as read.
std::int32_t GetEnumValue(const xmlpp::CXmlNode& node, const std::string& name) {
  return static_cast<std::int32_t>(node.GetAttribute<std::int64_t>(name));
}

}  // namespace

bool SLinuxQdSystemInfo::operator==(const SLinuxQdSystemInfo& other) const {
  // Every field takes part, the optional ones included: two empty optionals compare equal, and an
  // empty one never equals a set one.
  return DeployingInfo == other.DeployingInfo && SystemType == other.SystemType &&
         ComputerName == other.ComputerName && OsPlatform == other.OsPlatform &&
         KernelVersion == other.KernelVersion && BiosUuid == other.BiosUuid && DistrInfo == other.DistrInfo &&
         KernelFlavour == other.KernelFlavour && SystemIsVirtual == other.SystemIsVirtual &&
         IsSupported == other.IsSupported && PublicCloudInstanceId == other.PublicCloudInstanceId &&
         PublicCloudType == other.PublicCloudType;
}

std::string SLinuxQdSystemInfo::Serialize(const SLinuxQdSystemInfo& record) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild(kRootName);
  // Enumerations are widened to 64 bits, the type GetEnumValue reads back before narrowing.
  root.SetAttribute(kSystemType, static_cast<std::int64_t>(record.SystemType));
  root.SetAttribute(kComputerName, record.ComputerName);
  root.SetAttribute(kOsPlatform, static_cast<std::int64_t>(record.OsPlatform));
  root.SetAttribute(kKernelVersion, record.KernelVersion.ToString());
  // OsVersionStr carries the pretty name taken from DistrInfo rather than a field of its own;
  // DistrInfo itself is written in full below.
  root.SetAttribute(kOsVersionStr, record.DistrInfo.prettyName);
  root.SetAttribute(kBiosUuid, record.BiosUuid);
  root.SetAttribute(kSystemIsVirtual, record.SystemIsVirtual);
  root.SetAttribute(kIsSupported, record.IsSupported);
  root.SetAttribute(kKernelFlavour, record.KernelFlavour);
  root.SetAttribute(kPublicCloudType, static_cast<std::int64_t>(record.PublicCloudType));
  // Written only when set; Deserialize keys on the attribute's presence, so a set id comes back
  // set and an unset one stays unset.
  if (record.PublicCloudInstanceId) root.SetAttribute(kPublicCloudInstanceId, *record.PublicCloudInstanceId);
  record.DistrInfo.SerializeToXmlNode(root.AddChild(kDistrInfo));
  // Added only when present, as a further child after DistrInfo.
  if (record.DeployingInfo) {
    xmlpp::CXmlNode deployingInfo = root.AddChild(kDeployingInfo);
    SLinuxQdPackageDeployingInfo::SerializeToXmlNode(*record.DeployingInfo, deployingInfo);
  }
  return document.Serialize(false);
}

SLinuxQdSystemInfo SLinuxQdSystemInfo::Deserialize(const std::string& text) {
  try {
    const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse(text);
    const xmlpp::CXmlNode root = document.GetRootNode(kRootName);
    SLinuxQdSystemInfo record;
    record.SystemType = GetEnumValue(root, kSystemType);
    record.ComputerName = root.GetAttribute(kComputerName);
    record.OsPlatform = GetEnumValue(root, kOsPlatform);
    // FromString parses the text that ToString produced in Serialize.
    record.KernelVersion.FromString(root.GetAttribute(kKernelVersion));
    record.BiosUuid = root.GetAttribute<GUID>(kBiosUuid);
    record.SystemIsVirtual = root.GetAttribute<bool>(kSystemIsVirtual);
    record.IsSupported = root.GetAttribute<bool>(kIsSupported);
    record.KernelFlavour = root.GetAttribute(kKernelFlavour);
    record.PublicCloudType = GetEnumValue(root, kPublicCloudType);
    if (root.HasAttribute(kPublicCloudInstanceId)) {
      record.PublicCloudInstanceId = root.GetAttribute(kPublicCloudInstanceId);
    }
    // The pretty name comes back only through this child, because OsVersionStr is never consulted
    // on reading.
    record.DistrInfo =
        *posixsysteminfolib::system::SDistributionInfo::DeserializeFromXmlNode(root.GetChild(kDistrInfo));
    if (record.IsSupported) {
      record.DeployingInfo =
          SLinuxQdPackageDeployingInfo::DeserializeFromXmlNode(root.GetChild(kDeployingInfo));
    }
    return record;
  } catch (const std::exception& e) {
    // Every failure above, whatever its type, is rethrown with the whole input document in the
    // trace.
    exc::rethrow_with_trace_fmt1("Failed to parse SLinuxQdSystemInfo from xml %1", text, e);
  }
}
