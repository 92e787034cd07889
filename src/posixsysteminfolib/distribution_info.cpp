/*
 * Converts the distribution record to and from XML and text. The XML form is one element whose
 * four attributes hold the fields as text: the type goes through COsType and the version through
 * SVersion's ToString and Parse. DeserializeFromXmlNode therefore undoes SerializeToXmlNode, and
 * the string pair adds only the document and its root. Each method rethrows a failure with the
 * class name and the step that failed.
 */
#include "posixsysteminfolib/distribution_info.h"

#include <exception>

#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

namespace posixsysteminfolib {
namespace system {

namespace {

const char kRootName[] = "DistributionInfo";
const char kNameAttribute[] = "name";
const char kOsTypeAttribute[] = "osType";
const char kVersionAttribute[] = "version";
const char kPrettyNameAttribute[] = "prettyName";
const char kClassName[] = "SDistributionInfo";

}  // namespace

void SDistributionInfo::SerializeToXmlNode(xmlpp::CXmlNode node) const {
  try {
    node.SetAttribute(kNameAttribute, name);
    node.SetAttribute(kOsTypeAttribute, COsType::ToString(osType));
    node.SetAttribute(kVersionAttribute, version.ToString());
    node.SetAttribute(kPrettyNameAttribute, prettyName);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to serialize to xml node.", kClassName, e);
  }
}

// The type text goes through FromString, so "unknown" reads back as Unknown but also logs an
// unrecognised-identifier warning.
std::shared_ptr<SDistributionInfo> SDistributionInfo::DeserializeFromXmlNode(const xmlpp::CXmlNode& node) {
  try {
    auto info = std::make_shared<SDistributionInfo>();
    info->name = node.GetAttribute(kNameAttribute);
    info->osType = COsType::FromString(node.GetAttribute(kOsTypeAttribute));
    info->version = SVersion::Parse(node.GetAttribute(kVersionAttribute));
    info->prettyName = node.GetAttribute(kPrettyNameAttribute);
    return info;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to deserialize from xml node.", kClassName, e);
  }
}

std::string SDistributionInfo::SerializeToXmlString() const {
  try {
    xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
    xmlpp::CXmlNode root = document.AddChild(kRootName);
    // The attributes go on the root element, so DeserializeFromXmlString must look up that same
    // root by kRootName.
    SerializeToXmlNode(root);
    return document.Serialize(false);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to serialize to xml str.", kClassName, e);
  }
}

std::shared_ptr<SDistributionInfo> SDistributionInfo::DeserializeFromXmlString(const std::string& text) {
  try {
    const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse(text);
    return DeserializeFromXmlNode(document.GetRootNode(kRootName));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to deserialize from xml string.", kClassName, e);
  }
}

std::string SDistributionInfo::ToString() const {
  return exc::format_keeping_errno("name: %1, osType: %2, version %3, prettyName: %4.", name,
                                   COsType::ToString(osType), version.ToString(), prettyName);
}

// All four fields take part; two records that differ only in prettyName are unequal.
bool SDistributionInfo::operator==(const SDistributionInfo& other) const {
  return name == other.name && version == other.version && osType == other.osType &&
         prettyName == other.prettyName;
}

}  // namespace system
}  // namespace posixsysteminfolib
