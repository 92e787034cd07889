/*
 * Tests apigen Serialize and Deserialize for the API records over CXmlData. It covers the element
 * and attribute layout of SSystemInfo, round trips of each record, lenient scalar parsing, GUID
 * text in host byte order, what a failed read leaves behind, and the inner element of API
 * exceptions. Serialize adds a child with the given name, and Deserialize reads the child of that
 * name into the value.
 */
#include "apigen/serializers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apigen/xml_data.h"
#include "support/what_of.h"

namespace {

using apigen::CXmlData;
using namespace oskel_agent_api_lib;

// Replaces only the first occurrence. A missing pattern fails the test, and the text is returned
// unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::string::size_type at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Looks at the first byte of the integer 1 in memory, which is 1 only on little-endian hosts. The
// GUID's text depends on the host byte order.
bool LittleEndian() {
  const std::uint32_t one = 1;
  return *reinterpret_cast<const unsigned char*>(&one) == 1;
}

// SystemUID holds the bytes 0 to 15 in order. OsType -3 and platform 2 are cast from plain numbers
// and are written as integers. The kernel version contains an ampersand so escaping is exercised.
// lo0 keeps its default status and MAC and has no addresses, and BiosUID and OsCodeName stay at
// their defaults.
SSystemInfo TwoInterfaceSystem() {
  SSystemInfo info;
  for (int i = 0; i < 16; ++i) info.SystemUID.bytes[i] = static_cast<unsigned char>(i);
  info.OsName = "Oracle Solaris";
  info.OsId = "solaris";
  info.OsVersion = SVersion(11, 4, 0, 15);
  info.OsKernelVersion = "11.4.0.15.0 & more";
  info.OsKernelType = "i86pc";
  info.OsType = static_cast<EOsType>(-3);
  info.OsHardwarePlatform = static_cast<EOsHardwarePlatform>(2);
  info.HostName = "sol1";
  SNetworkInterface net0;
  net0.Name = "net0";
  net0.Status = static_cast<ENetworkInterfaceStatus>(1);
  net0.MacAddress = "00:11:22:33:44:55";
  net0.IpAddresses = {"10.0.0.5", "fe80::1"};
  SNetworkInterface lo0;
  lo0.Name = "lo0";
  info.NetworkInterfaces = {net0, lo0};
  info.FQDN = "sol1.example.com";
  return info;
}

// Scalar fields become attributes of one element, and OsVersion is a child element with lowercase
// part names. Each interface becomes its own NetworkInterfaces element wrapping an item. Each IP
// address is a repeated IpAddresses element with an item attribute, and an empty address list
// writes no element.
TEST(ApiSerializers, SystemInfoIsOneElementWithAttributesVersionAndOneElementPerInterface) {
  const std::shared_ptr<CXmlData> data = CXmlData::Create();
  apigen::Serialize(*data, "OskelInstaller", TwoInterfaceSystem());
  // On a little-endian host, bytes 00 01 02 03 read as one 32-bit group print as 03020100, and the
  // next two pairs as 0504 and 0706. The last eight bytes print in memory order.
  const std::string systemUid =
      LittleEndian() ? "{03020100-0504-0706-0809-0a0b0c0d0e0f}" : "{00010203-0405-0607-0809-0a0b0c0d0e0f}";
  EXPECT_EQ(CXmlData::ToString(*data),
            "<XmlData>\n"
            "    <OskelInstaller SystemUID=\"" +
                systemUid +
                "\" BiosUID=\"{00000000-0000-0000-0000-000000000000}\" "
                "OsName=\"Oracle Solaris\" OsId=\"solaris\" OsCodeName=\"\" OsKernelVersion=\"11.4.0.15.0 "
                "&amp; more\" "
                "OsKernelType=\"i86pc\" OsType=\"-3\" OsHardwarePlatform=\"2\" HostName=\"sol1\" "
                "FQDN=\"sol1.example.com\">\n"
                "        <OsVersion major=\"11\" minor=\"4\" revision=\"0\" build=\"15\"/>\n"
                "        <NetworkInterfaces>\n"
                "            <item Name=\"net0\" Status=\"1\" MacAddress=\"00:11:22:33:44:55\">\n"
                "                <IpAddresses item=\"10.0.0.5\"/>\n"
                "                <IpAddresses item=\"fe80::1\"/>\n"
                "            </item>\n"
                "        </NetworkInterfaces>\n"
                "        <NetworkInterfaces>\n"
                "            <item Name=\"lo0\" Status=\"0\" MacAddress=\"\"/>\n"
                "        </NetworkInterfaces>\n"
                "    </OskelInstaller>\n"
                "</XmlData>\n");

  SSystemInfo read;
  apigen::Deserialize(*CXmlData::Parse(CXmlData::ToString(*data)), "OskelInstaller", read);
  EXPECT_EQ(read, TwoInterfaceSystem());
}

// Round-trips the edge values: build 65535, the largest 64-bit patch number, the smallest 32-bit
// integer, and a description with markup.
TEST(ApiSerializers, EveryRecordReadsBackEqual) {
  SDriverVersion driver;
  driver.driverVersion = SVersion(1, 2, 3, 65535);
  driver.patchPackageNumber = UINT64_MAX;
  SProtocolVersion protocol;
  protocol.protocolVersion = SVersion(3, 0, 0, 1);
  SPackageInfo package;
  package.Name = "OSKELagent";
  package.Description = "a <b>";
  package.VersionRaw = "13.0.2.29";
  package.Release = "1";
  SInstallInfo install;
  install.PackagesVersion = SVersion(13, 0, 2, 29);
  install.PackageForInstall = {"OSKELlibs", "OSKELagent", "OSKELsnap"};
  install.IsKmodDriver = true;
  install.PatchesPackageMask = "OSKELsnap*";

  const std::shared_ptr<CXmlData> data = CXmlData::Create();
  apigen::Serialize(*data, "driver", driver);
  apigen::Serialize(*data, "protocol", protocol);
  apigen::Serialize(*data, "package", package);
  apigen::Serialize(*data, "install", install);
  // Written as -2147483647 - 1 because the literal 2147483648 does not fit in a 32-bit int before
  // negation.
  apigen::Serialize(*data, "number", std::int32_t{-2147483647 - 1});
  apigen::Serialize(*data, "nothing", std::vector<std::string>());
  // An empty vector writes no child element at all.
  EXPECT_FALSE(data->HasChild("nothing"));

  const std::shared_ptr<CXmlData> read = CXmlData::Parse(CXmlData::ToString(*data));
  SDriverVersion driverRead;
  SProtocolVersion protocolRead;
  SPackageInfo packageRead;
  SInstallInfo installRead;
  std::int32_t number = 0;
  apigen::Deserialize(*read, "driver", driverRead);
  apigen::Deserialize(*read, "protocol", protocolRead);
  apigen::Deserialize(*read, "package", packageRead);
  apigen::Deserialize(*read, "install", installRead);
  apigen::Deserialize(*read, "number", number);
  EXPECT_EQ(driverRead, driver);
  EXPECT_EQ(protocolRead, protocol);
  EXPECT_EQ(packageRead, package);
  EXPECT_EQ(installRead, install);
  EXPECT_EQ(number, -2147483647 - 1);

  // A list reader appends to what the vector holds.
  std::vector<std::string> packages{"first"};
  // Reads the list straight from the install element's PackageForInstall children.
  apigen::Deserialize(*read->GetChild("install"), "PackageForInstall", packages);
  EXPECT_EQ(packages, (std::vector<std::string>{"first", "OSKELlibs", "OSKELagent", "OSKELsnap"}));
}

// Only "true", "True" and "1" read as true, while "TRUE", "yes" and the empty string read as
// false. Each field starts at the opposite of the expected value, so every case proves the reader
// assigned it.
TEST(ApiSerializers, ScalarsAreReadLeniently) {
  struct BoolCase {
    const char* text;
    bool expected;
  };
  for (const BoolCase& c : {BoolCase{"true", true}, BoolCase{"True", true}, BoolCase{"1", true},
                            BoolCase{"TRUE", false}, BoolCase{"yes", false}, BoolCase{"", false}}) {
    const std::shared_ptr<CXmlData> data = CXmlData::Parse(
        std::string("<R><i IsKmodDriver=\"") + c.text +
        "\" IsInstallationSupported=\"0\" PatchesPackageMask=\"\"><PackagesVersion major=\"1\" minor=\"2\" "
        "revision=\"3\" build=\"4\"/></i></R>");
    SInstallInfo info;
    info.IsKmodDriver = !c.expected;
    info.IsInstallationSupported = true;
    apigen::Deserialize(*data, "i", info);
    EXPECT_EQ(info.IsKmodDriver, c.expected) << c.text;
    EXPECT_FALSE(info.IsInstallationSupported);
  }

  struct NumberCase {
    const char* text;
    std::uint64_t patch;
  };
  // No digits gives 0, leading digits are taken ("12ab" gives 12), a leading space is skipped, and
  // overflow gives UINT64_MAX. The patch number starts at 1, so "x" proves 0 is assigned rather
  // than the old value kept. The version parts show 70000 becoming 65535 and "x" becoming 0.
  for (const NumberCase& c : {NumberCase{"x", 0}, NumberCase{"12ab", 12}, NumberCase{" 7", 7},
                              NumberCase{"99999999999999999999", UINT64_MAX}}) {
    const std::shared_ptr<CXmlData> data = CXmlData::Parse(
        std::string("<R><d patchPackageNumber=\"") + c.text +
        "\"><driverVersion major=\"70000\" minor=\"-1\" revision=\"x\" build=\"5\"/></d></R>");
    SDriverVersion driver;
    driver.patchPackageNumber = 1;
    apigen::Deserialize(*data, "d", driver);
    EXPECT_EQ(driver.patchPackageNumber, c.patch) << c.text;
    EXPECT_EQ(driver.driverVersion.Major, 65535);
    EXPECT_EQ(driver.driverVersion.Revision, 0);
    EXPECT_EQ(driver.driverVersion.Build, 5);
  }
}

TEST(ApiSerializers, GuidTextTakesTheFirstThreeGroupsInHostByteOrder) {
  GUID guid;
  for (int i = 0; i < 16; ++i) guid.bytes[i] = static_cast<unsigned char>(i);
  SSystemInfo info;
  info.SystemUID = guid;
  const std::shared_ptr<CXmlData> data = CXmlData::Create();
  apigen::Serialize(*data, "s", info);
  const std::string text = data->GetChild("s")->GetAttribute("SystemUID");
  EXPECT_EQ(text, LittleEndian() ? "{03020100-0504-0706-0809-0a0b0c0d0e0f}"
                                 : "{00010203-0405-0607-0809-0a0b0c0d0e0f}");
  // A default GUID is written as all zeros.
  EXPECT_EQ(data->GetChild("s")->GetAttribute("BiosUID"), "{00000000-0000-0000-0000-000000000000}");
  SSystemInfo read;
  apigen::Deserialize(*data, "s", read);
  // Reading reverses the same byte swaps, so the bytes come back exactly as set.
  EXPECT_EQ(read.SystemUID, guid);
}

// A failed read throws but keeps the fields assigned before the failure. Two OsVersion elements or
// none, and an interface element without item, give "Invalid data", while a missing Status gives
// the attribute error. The checks fix the read order: OsName and OsId before OsVersion, OsCodeName
// after it, HostName before the interfaces, and FQDN after them.
TEST(ApiSerializers, AReadThatFailsKeepsWhatItReadBefore) {
  const std::shared_ptr<CXmlData> written = CXmlData::Create();
  apigen::Serialize(*written, "s", TwoInterfaceSystem());
  const std::string text = CXmlData::ToString(*written);
  const std::string version = "<OsVersion major=\"11\" minor=\"4\" revision=\"0\" build=\"15\"/>";

  struct Case {
    std::string name;
    std::string document;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"two versions", Replaced(text, version, version + version), "Invalid data"},
      {"no version", Replaced(text, version, ""), "Invalid data"},
      {"interface without item",
       Replaced(text, "<item Name=\"lo0\" Status=\"0\" MacAddress=\"\"/>", "<other/>"), "Invalid data"},
      {"interface without status", Replaced(text, "Status=\"0\" ", ""),
       "Cannot get attribute: attribute with name \"Status\" does not exist."},
  };
  for (const Case& c : cases) {
    SSystemInfo read;
    read.OsCodeName = "untouched";
    read.FQDN = "untouched";
    EXPECT_EQ(what_of([&] { apigen::Deserialize(*CXmlData::Parse(c.document), "s", read); }), c.expected)
        << c.name << "\n"
        << c.document;
    EXPECT_EQ(read.OsName, "Oracle Solaris") << c.name;
    EXPECT_EQ(read.OsId, "solaris") << c.name;
    EXPECT_EQ(read.FQDN, "untouched") << c.name;
    if (c.name.find("interface") != std::string::npos) {
      EXPECT_EQ(read.HostName, "sol1") << c.name;
      ASSERT_EQ(read.NetworkInterfaces.size(), 1u) << c.name;  // the entry read before the failure stays
      EXPECT_EQ(read.NetworkInterfaces[0].Name, "net0");
    } else {
      EXPECT_EQ(read.OsCodeName, "untouched") << c.name;
    }
  }
}

// The message travels in the exc_msg attribute of an inner ApiException element. The same node
// reads into both CPackageManagerIsLocked and CGenericException, so the reader does not check the
// kind. A missing child name throws "Invalid data" and leaves the message unchanged.
TEST(ApiSerializers, ApiExceptionsCarryTheirMessageInAnInnerElement) {
  const std::shared_ptr<CXmlData> data = CXmlData::Create();
  apigen::Serialize(*data, "Exception", CPackageManagerIsLocked("locked <now>"));
  EXPECT_EQ(
      CXmlData::ToString(*data),
      "<XmlData>\n    <Exception>\n        <ApiException exc_msg=\"locked &lt;now&gt;\"/>\n    </Exception>\n"
      "</XmlData>\n");
  CPackageManagerIsLocked locked("before");
  CGenericException generic("before");
  apigen::Deserialize(*data, "Exception", locked);
  apigen::Deserialize(*data, "Exception", generic);
  EXPECT_STREQ(locked.what(), "locked <now>");
  EXPECT_STREQ(generic.what(), "locked <now>");
  COskelnosnapInstalled installed("before");
  EXPECT_EQ(what_of([&] { apigen::Deserialize(*data, "Other", installed); }), "Invalid data");
  EXPECT_STREQ(installed.what(), "before");
}

}  // namespace
