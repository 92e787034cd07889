// What the record readers make of documents other than their writers' own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/linux_package_name.h"
#include "api/linux_qd_driver_version.h"
#include "api/linux_qd_package_deploying_info.h"
#include "api/linux_qd_system_info.h"
#include "api/linux_system_support.h"
#include "api/oskel_product_name.h"
#include "api/record_fixtures.h"
#include "api/version_serialization.h"
#include "support/what_of.h"

namespace {

using api_test::ReadData;

// Replaces only the first occurrence. A missing pattern fails the test, but the text is still
// returned unchanged so the caller's later checks run.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::string::size_type at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Each reader's failure text starts with the XML layer's error, followed by one "--tr:" line per
// layer. Most readers end with a line quoting the whole source text. The SLinuxPackageName reader
// quotes none, except through the XML layer's own line for broken documents.
TEST(RecordReaders, FailuresCarryTheReadersTraceWithTheWholeSource) {
  const std::string agentVersion = ReadData("agent_version.xml");
  // The Version child has a Major, yet the empty VersionStr still fails, because the version is
  // taken from VersionStr alone.
  const std::string emptyVersion = "<V VersionStr=\"\"><Version Major=\"1\" /></V>";
  const std::string format2 =
      Replace(ReadData("deploying_info.xml"), "FormatVersion=\"3\"", "FormatVersion=\"2\"");
  // "x" is not a number, and the error reports format version 0. The attribute is therefore
  // converted to a number before the supported-version check.
  const std::string formatX =
      Replace(ReadData("deploying_info.xml"), "FormatVersion=\"3\"", "FormatVersion=\"x\"");
  // Cuts everything from "<DeployingInfo" to the end of the text and closes the root again. The
  // result is a supported system with no DeployingInfo child.
  const std::string noDeployingInfo =
      Replace(ReadData("system_info.xml"),
              ReadData("system_info.xml").substr(ReadData("system_info.xml").find("<DeployingInfo")),
              "</LinuxQdSystemInfo>");
  // Only the group "x" is named in the innermost error, so parsing stops at the first bad part and
  // 70000 is never reached.
  const std::string badKernelVersion =
      Replace(ReadData("system_info.xml"), "KernelVersion=\"11.4.0.15\"", "KernelVersion=\"11.x.70000\"");
  const std::string noPatchPackage = "<DriverVersion VersionStr=\"1.2.3.4\" />";
  const std::string productName = ReadData("product_name.xml");
  const std::string systemSupport = "<LinuxSystemSupport />";
  // An unclosed element. The source length is 31 characters of "<LinuxPackageName PackageName=\""
  // plus 200 plus the closing quote, which is 232. The error quotes the first 128 characters
  // followed by "..." and that length.
  const std::string longBroken = "<LinuxPackageName PackageName=\"" + std::string(200, 'p') + "\"";

  struct Case {
    std::string name;
    std::function<void()> read;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"version under another root",
       [&] { SVersionSerialization::Deserialize(agentVersion, "LinuxInstallerVersion"); },
       "XML root node [LinuxInstallerVersion] was not found.\n"
       "--tr:SVersionSerialization: Failed to deserial SVersion from str: " +
           agentVersion},
      {"empty version", [&] { SVersionSerialization::Deserialize(emptyVersion, ""); },
       "String is empty.\n--tr:SVersion: Failed to parse string [].\n"
       "--tr:SVersionSerialization: Failed to deserial SVersion from str: " +
           emptyVersion},
      {"format version 2", [&] { SLinuxQdPackageDeployingInfo::Deserialize(format2); },
       "Unsupported format version: 2\n--tr:SLinuxQdPackageDeployingInfo: Failed to deserialize.\n"
       "--tr:Failed to parse SLinuxQdPackageDeployingInfo from string " +
           format2},
      {"format version not a number", [&] { SLinuxQdPackageDeployingInfo::Deserialize(formatX); },
       "Unsupported format version: 0\n--tr:SLinuxQdPackageDeployingInfo: Failed to deserialize.\n"
       "--tr:Failed to parse SLinuxQdPackageDeployingInfo from string " +
           formatX},
      {"supported system without deploying information",
       [&] { SLinuxQdSystemInfo::Deserialize(noDeployingInfo); },
       "No XML node with name [DeployingInfo] found inside node [LinuxQdSystemInfo].\n"
       "--tr:Failed to parse SLinuxQdSystemInfo from xml " +
           noDeployingInfo},
      {"kernel version out of range", [&] { SLinuxQdSystemInfo::Deserialize(badKernelVersion); },
       "Cannot convert string value to unsigned integer. Given string: [x].\n"
       "--tr:SVersion: Failed to parse string [11.x.70000].\n"
       "--tr:Failed to parse SLinuxQdSystemInfo from xml " +
           badKernelVersion},
      {"driver version without patch package", [&] { SLinuxQdDriverVersion::Deserialize(noPatchPackage); },
       "No XML node with name [PatchPackage] found inside node [DriverVersion].\n"
       "--tr:Failed to parse SLinuxQdDriverVersion from xml " +
           noPatchPackage},
      {"product name under another root", [&] { SLinuxPackageName::Deserialize(productName); },
       "XML root node [LinuxPackageName] was not found.\n--tr:Failed to deserialize SLinuxPackageName"},
      {"product name read as product name of another root",
       [&] { SOskelProductName::Deserialize(ReadData("package_name.xml")); },
       "XML root node [OskelProductName] was not found.\n"
       "--tr:Failed to deserialize SOskelProductName from string \"" +
           ReadData("package_name.xml") + "\""},
      {"system support without its flag", [&] { SLinuxSystemSupport::Deserialize(systemSupport); },
       "Attribute value is not specified. Attribute: [isSystemSupported].\n"
       "--tr:Failed to deserialize SLinuxSystemSupport from string \"" +
           systemSupport + "\""},
      {"broken long document", [&] { SLinuxPackageName::Deserialize(longBroken); },
       "XML error: [Error parsing Element.]. Error code: [3].\n"
       "--tr:Failed to parse XML content. Source content: [" +
           longBroken.substr(0, 128) +
           "..., length: 232].\n"
           "--tr:Failed to deserialize SLinuxPackageName"},
  };
  // Each row compares the complete text, so every trace line and its order must match.
  for (const Case& c : cases) {
    EXPECT_EQ(what_of(c.read), c.expected) << c.name;
  }
}

// The Version child is ignored even when it disagrees with VersionStr. Missing version parts
// default to zero, so "5" reads as 5.0.0.0. The patch number "12ab" reads as 12 from its leading
// digits.
TEST(RecordReaders, VersionComesFromVersionStrAlone) {
  const std::string text =
      "<AgentVersion VersionStr=\"1.2.3.4\"><Version Major=\"9\" Minor=\"9\" Revision=\"9\" Build=\"9\" />"
      "</AgentVersion>";
  EXPECT_EQ(SVersionSerialization::Deserialize(text, "AgentVersion"), SVersion(1, 2, 3, 4));
  EXPECT_EQ(SVersionSerialization::Deserialize("<X VersionStr=\"5\" />", ""), SVersion(5, 0, 0, 0));

  SLinuxQdDriverVersion driver;
  driver.Version = SVersion(1, 2, 3, 4);
  driver.PatchPackageNumber = 12;
  EXPECT_EQ(
      SLinuxQdDriverVersion::Deserialize(
          "<DriverVersion VersionStr=\"1.2.3.4\"><Version Major=\"7\" /><PatchPackage Number=\"12ab\" />"
          "</DriverVersion>"),
      driver);
}

// Editing OsVersionStr leaves the read record equal to the fixture, prettyName included, so that
// attribute is not read back.
TEST(RecordReaders, SystemInformationIgnoresOsVersionStrAndUnsupportedDeployingInformation) {
  const std::string edited =
      Replace(ReadData("system_info.xml"), "OsVersionStr=\"Oracle Solaris 11.4.0.15 i386\"",
              "OsVersionStr=\"something else\"");
  EXPECT_EQ(SLinuxQdSystemInfo::Deserialize(edited), api_test::SolarisSystemInfo());

  // On an unsupported system the deploying information is not read, even when it could not be.
  const std::string unsupported =
      Replace(Replace(ReadData("system_info.xml"), "IsSupported=\"true\"", "IsSupported=\"false\""),
              "FormatVersion=\"3\"", "FormatVersion=\"2\"");
  SLinuxQdSystemInfo expected = api_test::SolarisSystemInfo();
  expected.IsSupported = false;
  expected.DeployingInfo.reset();
  // FormatVersion 2 makes the deploying information unreadable, as the first test shows, yet this
  // read succeeds because IsSupported is false.
  EXPECT_EQ(SLinuxQdSystemInfo::Deserialize(unsupported), expected);
}

}  // namespace
