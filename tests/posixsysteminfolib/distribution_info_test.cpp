/*
 * Checks SDistributionInfo's text forms: the defaults shown by ToString, and the XML element
 * written to a string or into a caller's node and read back equal. It also checks the trace texts
 * of reading and writing failures. Solaris() builds the filled-in value the tests start from.
 */
#include "posixsysteminfolib/distribution_info.h"

#include <gtest/gtest.h>

#include "support/what_of.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

namespace {

using posixsysteminfolib::system::EOsType;
using posixsysteminfolib::system::SDistributionInfo;

SDistributionInfo Solaris() {
  SDistributionInfo info;
  info.name = "Oracle Solaris";
  info.osType = EOsType::Sun;
  info.version = SVersion(11, 4, 0, 15);
  info.prettyName = "Oracle Solaris 11.4.0.15 i386";
  return info;
}

TEST(DistributionInfo, DefaultsAreUnknown) {
  const SDistributionInfo info;
  EXPECT_EQ(info.ToString(), "name: Unknown, osType: unknown, version 0.0.0.0, prettyName: Unknown.");
}

// Attributes are written as name, osType, version and prettyName, with the type as its lower-case
// text and all four version fields.
TEST(DistributionInfo, XmlStringCarriesTheAttributesInOrderAndReadsBackEqual) {
  const SDistributionInfo info = Solaris();
  const std::string xml = info.SerializeToXmlString();
  EXPECT_EQ(xml,
            "<DistributionInfo name=\"Oracle Solaris\" osType=\"sun\" version=\"11.4.0.15\" "
            "prettyName=\"Oracle Solaris 11.4.0.15 i386\" />");
  EXPECT_TRUE(*SDistributionInfo::DeserializeFromXmlString(xml) == info);
  EXPECT_EQ(
      info.ToString(),
      "name: Oracle Solaris, osType: sun, version 11.4.0.15, prettyName: Oracle Solaris 11.4.0.15 i386.");
}

// Writing into a nested node and reading that same node gives the value back.
TEST(DistributionInfo, NodeFormGoesIntoTheCallersElement) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode node = document.AddChild("SystemInfo").AddChild("Distribution");
  Solaris().SerializeToXmlNode(node);
  EXPECT_TRUE(*SDistributionInfo::DeserializeFromXmlNode(node) == Solaris());

  // Equality takes prettyName into account.
  SDistributionInfo other = Solaris();
  other.prettyName = "Oracle Solaris 11.4.0.15 SPARC";
  EXPECT_FALSE(other == Solaris());
}

// The node and string readers each add a trace line; a wrong root fails before the node reader
// runs, so only the string trace appears.
TEST(DistributionInfo, ReadingFailuresCarryTheirSteps) {
  EXPECT_EQ(what_of([] { SDistributionInfo::DeserializeFromXmlString("<DistributionInfo name=\"x\"/>"); }),
            "Attribute value is not specified. Attribute: [osType].\n"
            "--tr:SDistributionInfo: Failed to deserialize from xml node.\n"
            "--tr:SDistributionInfo: Failed to deserialize from xml string.");
  EXPECT_EQ(what_of([] { SDistributionInfo::DeserializeFromXmlString("<Other/>"); }),
            "XML root node [DistributionInfo] was not found.\n"
            "--tr:SDistributionInfo: Failed to deserialize from xml string.");
  // An osType text that is no known identifier reads as unknown (with a warning), not as a failure.
  const auto info = SDistributionInfo::DeserializeFromXmlString(
      "<DistributionInfo name=\"n\" osType=\"macOS\" version=\"1.2\" prettyName=\"p\"/>");
  EXPECT_EQ(info->osType, EOsType::Unknown);
  // Two version parts leave the last two fields at 0.
  EXPECT_EQ(info->version, SVersion(1, 2, 0, 0));
}

// 16 is one past the last value; the failure gains a trace line from the type conversion, the node
// writer and the string writer.
TEST(DistributionInfo, WritingAnUnknownTypeFails) {
  SDistributionInfo info = Solaris();
  info.osType = static_cast<EOsType>(16);
  EXPECT_EQ(what_of([&] { info.SerializeToXmlString(); }),
            "Unknown os type: 16\n"
            "--tr:EOsType: Failed to convert os type(16) to str.\n"
            "--tr:SDistributionInfo: Failed to serialize to xml node.\n"
            "--tr:SDistributionInfo: Failed to serialize to xml str.");
}

}  // namespace
