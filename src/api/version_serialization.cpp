/*
 * Converts an SVersion to and from a small XML text through the xmlpp wrappers. Serialize builds a
 * document whose root, named by the caller, carries the version's text form and then gets the
 * parts element from AddVersionElement. Deserialize parses the text, picks the root and rebuilds
 * the version from that text attribute alone.
 */
#include "api/version_serialization.h"

#include <exception>

#include "exc/rethrow.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

std::string SVersionSerialization::Serialize(const SVersion& version, const std::string& rootName) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild(rootName);
  root.SetAttribute("VersionStr", version.ToString());
  AddVersionElement(root, version);
  return document.Serialize(false);
}

SVersion SVersionSerialization::Deserialize(const std::string& text, const std::string& rootName) {
  try {
    const xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Parse(text);
    const xmlpp::CXmlNode root = rootName.empty() ? document.GetRootNode() : document.GetRootNode(rootName);
    SVersion version;
    version.FromString(root.GetAttribute("VersionStr"));
    return version;
  } catch (const std::exception& e) {
    // Any std::exception from parsing, from a missing root or attribute, or from FromString lands
    // here and is handed on with the whole input text.
    exc::rethrow_with_trace_fmt1("SVersionSerialization: Failed to deserial SVersion from str: %1", text, e);
  }
}

void SVersionSerialization::AddVersionElement(xmlpp::CXmlNode& parent, const SVersion& version) {
  xmlpp::CXmlNode element = parent.AddChild("Version");
  element.SetAttribute("Major", version.Major);
  element.SetAttribute("Minor", version.Minor);
  element.SetAttribute("Revision", version.Revision);
  element.SetAttribute("Build", version.Build);
}
