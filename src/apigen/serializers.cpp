/*
 * Implements the serializer overloads. Each record writer adds one child element and fills it
 * field by field, calling the scalar, enum, version and list overloads for nested fields. Each
 * reader fetches that element with GetChild and reads the fields back in the same order. Numbers
 * travel as stream text, enums as their int32 value, booleans as "true" or "false", and GUIDs as
 * braced hex text. Writers and readers share every field name as a literal, so a name changed in
 * one must be changed in the other.
 */
#include "apigen/serializers.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "text/from_string.h"
#include "text/guid.h"

namespace apigen {

namespace {

using oskel_agent_api_lib::SDriverVersion;
using oskel_agent_api_lib::SInstallInfo;
using oskel_agent_api_lib::SNetworkInterface;
using oskel_agent_api_lib::SPackageInfo;
using oskel_agent_api_lib::SProtocolVersion;
using oskel_agent_api_lib::SSystemInfo;

// The attribute name of a string list entry and the element name that wraps a network interface
// entry; the list writers and readers must agree on it.
const char kItem[] = "item";

// Default ostringstream formatting, so 13 gives "13" and -5 gives "-5".
template <class T>
std::string NumberText(T value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// One formatted extraction straight into the field; the stream's state is not looked at, so the field
// holds whatever the extraction left (0 for no number, the limit for one out of range).
template <class T>
void ReadNumber(const std::string& text, T& field) {
  // Formatted extraction skips leading blanks, so " 7" reads 7, and "12abc" reads 12.
  std::istringstream in(text);
  in >> field;
}

std::string BoolText(bool value) { return value ? "true" : "false"; }

// Accepts what BoolText writes plus "True" and "1". Anything else, such as "TRUE", "yes" or "",
// reads false.
bool ReadBool(const std::string& text) { return text == "true" || text == "True" || text == "1"; }

// Reinterprets the GUID's bytes as the Windows GUID fields, so Data1 to Data3 take the host's byte
// order. The output is one brace, 32 lowercase hex digits, four dashes and another brace: 38
// characters plus the NUL, which is exactly the 39-byte buffer.
std::string GuidText(const GUID& guid) {
  util::windows_guid_t fields;
  std::memcpy(&fields, guid.bytes, sizeof fields);
  char text[39];
  std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                static_cast<unsigned int>(fields.Data1), static_cast<unsigned int>(fields.Data2),
                static_cast<unsigned int>(fields.Data3), fields.Data4[0], fields.Data4[1], fields.Data4[2],
                fields.Data4[3], fields.Data4[4], fields.Data4[5], fields.Data4[6], fields.Data4[7]);
  return text;
}

// Stores the enum's underlying int32 through the int32 overload, so any value round-trips even
// with no enumerator named; EOsType 7 is stored as "7".
template <class TEnum>
void SerializeEnum(IData& node, const std::string& name, TEnum value) {
  Serialize(node, name, static_cast<std::int32_t>(value));
}

template <class TEnum>
void DeserializeEnum(IData& node, const std::string& name, TEnum& value) {
  // Extraction leaves the number at 0 when the attribute holds no number, so the enum then gets
  // its zero value.
  std::int32_t number = 0;
  Deserialize(node, name, number);
  value = static_cast<TEnum>(number);
}

// Only what() is written, not the exception's type, so the reader must already know which kind it
// expects under the name.
template <class TException>
void SerializeException(IData& node, const std::string& name, const TException& value) {
  const std::shared_ptr<IData> element = node.AddChild(name);
  element->AddChild("ApiException")->SetAttribute("exc_msg", value.what());
}

template <class TException>
void DeserializeException(IData& node, const std::string& name, TException& value) {
  // Both lookups fail with "Invalid data" if the element is absent or doubled, before the message
  // is touched.
  const std::shared_ptr<IData> element = node.GetChild(name);
  const std::shared_ptr<IData> inner = element->GetChild("ApiException");
  // Assigns through the ApiException base, and the derived kinds add no fields. So this replaces
  // the whole message while the object keeps its own type.
  static_cast<ApiException&>(value) = ApiException(inner->GetAttribute("exc_msg"));
}

}  // namespace

// Rewriting a scalar under the same name replaces the attribute, whereas record writers add a
// second element, which GetChild then refuses with "Invalid data".
void Serialize(IData& node, const std::string& name, std::int32_t value) {
  node.SetAttribute(name, NumberText(value));
}

void Deserialize(IData& node, const std::string& name, std::int32_t& value) {
  ReadNumber(node.GetAttribute(name), value);
}

void Serialize(IData& node, const std::string& name, oskel_agent_api_lib::EOsType value) {
  SerializeEnum(node, name, value);
}

void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::EOsType& value) {
  DeserializeEnum(node, name, value);
}

void Serialize(IData& node, const std::string& name, oskel_agent_api_lib::EOsHardwarePlatform value) {
  SerializeEnum(node, name, value);
}

void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::EOsHardwarePlatform& value) {
  DeserializeEnum(node, name, value);
}

void Serialize(IData& node, const std::string& name, oskel_agent_api_lib::ENetworkInterfaceStatus value) {
  SerializeEnum(node, name, value);
}

void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::ENetworkInterfaceStatus& value) {
  DeserializeEnum(node, name, value);
}

// These attribute names are lowercase, unlike the capitalised ones
// SVersionSerialization::AddVersionElement writes, so the two version forms cannot be read by each
// other's reader.
void Serialize(IData& node, const std::string& name, const SVersion& value) {
  const std::shared_ptr<IData> element = node.AddChild(name);
  element->SetAttribute("major", NumberText(value.Major));
  element->SetAttribute("minor", NumberText(value.Minor));
  element->SetAttribute("revision", NumberText(value.Revision));
  element->SetAttribute("build", NumberText(value.Build));
}

void Deserialize(IData& node, const std::string& name, SVersion& value) {
  const std::shared_ptr<IData> element = node.GetChild(name);
  ReadNumber(element->GetAttribute("major"), value.Major);
  ReadNumber(element->GetAttribute("minor"), value.Minor);
  ReadNumber(element->GetAttribute("revision"), value.Revision);
  ReadNumber(element->GetAttribute("build"), value.Build);
}

void Serialize(IData& node, const std::string& name, const SDriverVersion& value) {
  const std::shared_ptr<IData> element = node.AddChild(name);
  Serialize(*element, "driverVersion", value.driverVersion);
  element->SetAttribute("patchPackageNumber", NumberText(value.patchPackageNumber));
}

void Deserialize(IData& node, const std::string& name, SDriverVersion& value) {
  const std::shared_ptr<IData> element = node.GetChild(name);
  // The child is read first, so a missing "driverVersion" fails before patchPackageNumber is
  // touched.
  Deserialize(*element, "driverVersion", value.driverVersion);
  ReadNumber(element->GetAttribute("patchPackageNumber"), value.patchPackageNumber);
}

void Serialize(IData& node, const std::string& name, const SProtocolVersion& value) {
  const std::shared_ptr<IData> element = node.AddChild(name);
  Serialize(*element, "protocolVersion", value.protocolVersion);
}

void Deserialize(IData& node, const std::string& name, SProtocolVersion& value) {
  const std::shared_ptr<IData> element = node.GetChild(name);
  Deserialize(*element, "protocolVersion", value.protocolVersion);
}

void Serialize(IData& node, const std::string& name, const SPackageInfo& value) {
  const std::shared_ptr<IData> element = node.AddChild(name);
  element->SetAttribute("Name", value.Name);
  element->SetAttribute("Description", value.Description);
  element->SetAttribute("VersionRaw", value.VersionRaw);
  element->SetAttribute("Release", value.Release);
}

void Deserialize(IData& node, const std::string& name, SPackageInfo& value) {
  const std::shared_ptr<IData> element = node.GetChild(name);
  value.Name = element->GetAttribute("Name");
  value.Description = element->GetAttribute("Description");
  value.VersionRaw = element->GetAttribute("VersionRaw");
  value.Release = element->GetAttribute("Release");
}

void Serialize(IData& node, const std::string& name, const SInstallInfo& value) {
  const std::shared_ptr<IData> element = node.AddChild(name);
  Serialize(*element, "PackagesVersion", value.PackagesVersion);
  // Adds one "PackageForInstall" child per entry straight under the element, with no wrapping
  // element. An empty list writes nothing and reads back as nothing appended.
  Serialize(*element, "PackageForInstall", value.PackageForInstall);
  element->SetAttribute("IsKmodDriver", BoolText(value.IsKmodDriver));
  element->SetAttribute("IsInstallationSupported", BoolText(value.IsInstallationSupported));
  element->SetAttribute("PatchesPackageMask", value.PatchesPackageMask);
}

void Deserialize(IData& node, const std::string& name, SInstallInfo& value) {
  const std::shared_ptr<IData> element = node.GetChild(name);
  Deserialize(*element, "PackagesVersion", value.PackagesVersion);
  // Appends to what value.PackageForInstall already holds, so a reused record keeps its old
  // entries ahead of the ones read.
  Deserialize(*element, "PackageForInstall", value.PackageForInstall);
  value.IsKmodDriver = ReadBool(element->GetAttribute("IsKmodDriver"));
  value.IsInstallationSupported = ReadBool(element->GetAttribute("IsInstallationSupported"));
  value.PatchesPackageMask = element->GetAttribute("PatchesPackageMask");
}

void Serialize(IData& node, const std::string& name, const SNetworkInterface& value) {
  const std::shared_ptr<IData> element = node.AddChild(name);
  element->SetAttribute("Name", value.Name);
  // Status goes on as a plain int32 attribute, not a child element.
  Serialize(*element, "Status", value.Status);
  element->SetAttribute("MacAddress", value.MacAddress);
  Serialize(*element, "IpAddresses", value.IpAddresses);
}

void Deserialize(IData& node, const std::string& name, SNetworkInterface& value) {
  const std::shared_ptr<IData> element = node.GetChild(name);
  value.Name = element->GetAttribute("Name");
  Deserialize(*element, "Status", value.Status);
  value.MacAddress = element->GetAttribute("MacAddress");
  Deserialize(*element, "IpAddresses", value.IpAddresses);
}

void Serialize(IData& node, const std::string& name, const SSystemInfo& value) {
  const std::shared_ptr<IData> element = node.AddChild(name);
  // Both GUIDs are written as text and read back with util::FromString<GUID>, which must accept
  // the braced form GuidText produces for a round trip.
  element->SetAttribute("SystemUID", GuidText(value.SystemUID));
  element->SetAttribute("BiosUID", GuidText(value.BiosUID));
  element->SetAttribute("OsName", value.OsName);
  element->SetAttribute("OsId", value.OsId);
  Serialize(*element, "OsVersion", value.OsVersion);
  element->SetAttribute("OsCodeName", value.OsCodeName);
  element->SetAttribute("OsKernelVersion", value.OsKernelVersion);
  element->SetAttribute("OsKernelType", value.OsKernelType);
  Serialize(*element, "OsType", value.OsType);
  Serialize(*element, "OsHardwarePlatform", value.OsHardwarePlatform);
  element->SetAttribute("HostName", value.HostName);
  // Each interface becomes a "NetworkInterfaces" child holding one "item" element with its fields.
  // Two interfaces give two such children, each two levels deep.
  Serialize(*element, "NetworkInterfaces", value.NetworkInterfaces);
  element->SetAttribute("FQDN", value.FQDN);
}

void Deserialize(IData& node, const std::string& name, SSystemInfo& value) {
  const std::shared_ptr<IData> element = node.GetChild(name);
  value.SystemUID = util::FromString<GUID>(element->GetAttribute("SystemUID"));
  value.BiosUID = util::FromString<GUID>(element->GetAttribute("BiosUID"));
  value.OsName = element->GetAttribute("OsName");
  value.OsId = element->GetAttribute("OsId");
  Deserialize(*element, "OsVersion", value.OsVersion);
  value.OsCodeName = element->GetAttribute("OsCodeName");
  value.OsKernelVersion = element->GetAttribute("OsKernelVersion");
  value.OsKernelType = element->GetAttribute("OsKernelType");
  Deserialize(*element, "OsType", value.OsType);
  Deserialize(*element, "OsHardwarePlatform", value.OsHardwarePlatform);
  value.HostName = element->GetAttribute("HostName");
  Deserialize(*element, "NetworkInterfaces", value.NetworkInterfaces);
  value.FQDN = element->GetAttribute("FQDN");
}

// {"a","b"} gives two children named name, one with item="a" and one with item="b".
void Serialize(IData& node, const std::string& name, const std::vector<std::string>& values) {
  for (const std::string& value : values) {
    node.AddChild(name)->SetAttribute(kItem, value);
  }
}

void Deserialize(IData& node, const std::string& name, std::vector<std::string>& values) {
  // Entries come back in document order. A child without an "item" attribute fails after the
  // entries before it have been appended.
  for (const std::shared_ptr<IData>& element : node.GetChildren(name)) {
    values.push_back(element->GetAttribute(kItem));
  }
}

void Serialize(IData& node, const std::string& name, const std::vector<SNetworkInterface>& values) {
  for (const SNetworkInterface& value : values) {
    // The record writer always adds its own element, so each entry sits one level deeper, as
    // "item" inside the per-entry child.
    Serialize(*node.AddChild(name), kItem, value);
  }
}

void Deserialize(IData& node, const std::string& name, std::vector<SNetworkInterface>& values) {
  for (const std::shared_ptr<IData>& element : node.GetChildren(name)) {
    // A fresh record per entry keeps one interface's fields, and its appended IpAddresses, from
    // carrying into the next. Each entry is pushed only after it has been read in full.
    SNetworkInterface value;
    Deserialize(*element, kItem, value);
    values.push_back(value);
  }
}

// The three exception kinds share one stored form; only the static type picks the overload, and so
// the kind the reader gets back.
void Serialize(IData& node, const std::string& name, const oskel_agent_api_lib::CGenericException& value) {
  SerializeException(node, name, value);
}

void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::CGenericException& value) {
  DeserializeException(node, name, value);
}

void Serialize(IData& node, const std::string& name,
               const oskel_agent_api_lib::CPackageManagerIsLocked& value) {
  SerializeException(node, name, value);
}

void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::CPackageManagerIsLocked& value) {
  DeserializeException(node, name, value);
}

void Serialize(IData& node, const std::string& name,
               const oskel_agent_api_lib::COskelnosnapInstalled& value) {
  SerializeException(node, name, value);
}

void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::COskelnosnapInstalled& value) {
  DeserializeException(node, name, value);
}

}  // namespace apigen
