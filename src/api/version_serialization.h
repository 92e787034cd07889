#pragma once

#include <string>

#include "text/version.h"

namespace xmlpp {
class CXmlNode;
}  // namespace xmlpp

// The XML form of a version that the version commands print: a root named by the caller with the
// attribute "VersionStr" ("13.0.2.29") and one child "Version" holding the four parts. Only
// "VersionStr" is read back; the child is for readers that want the parts.
struct SVersionSerialization {
  // Compact, one line without a line end.
  static std::string Serialize(const SVersion& version, const std::string& rootName);
  // An empty root name takes the first top-level element, whatever its name.
  static SVersion Deserialize(const std::string& text, const std::string& rootName);

  // Adds the child "Version" with the attributes "Major", "Minor", "Revision" and "Build", in that
  // order; every document that carries a version's parts writes them so.
  static void AddVersionElement(xmlpp::CXmlNode& parent, const SVersion& version);
};
