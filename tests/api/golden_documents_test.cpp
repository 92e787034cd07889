// Every record's document against a file written by hand from the documented layout, and each file
// read back to the record it was written from.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "api/linux_package_name.h"
#include "api/linux_qd_driver_version.h"
#include "api/linux_qd_package_deploying_info.h"
#include "api/linux_qd_package_target_status.h"
#include "api/linux_qd_system_info.h"
#include "api/linux_system_support.h"
#include "api/oskel_product_name.h"
#include "api/record_fixtures.h"
#include "api/version_serialization.h"

namespace {

using api_test::ReadData;

// One table row: the data file to compare against, a function that writes the document, and a
// check that reading the file yields the record the writer was built from.
struct Golden {
  const char* file;
  std::function<std::string()> write;
  // Reads the text and tells whether it gave back the record that was written.
  std::function<bool(const std::string&)> readsBack;
};

// For record types with static Serialize and Deserialize and operator==. The record is captured by
// copy, so the row stays valid after the caller's local is gone.
template <class Record>
Golden RecordCase(const char* file, const Record& record) {
  return Golden{file, [record] { return Record::Serialize(record); },
                [record](const std::string& text) { return Record::Deserialize(text) == record; }};
}

// The read check passes the named root and also an empty root name. A document under root "X" is
// read with "" elsewhere in these tests, so an empty name does not check the root element's name.
Golden VersionCase(const char* file, const SVersion& version, const std::string& root) {
  return Golden{file, [=] { return SVersionSerialization::Serialize(version, root); },
                [=](const std::string& text) {
                  return SVersionSerialization::Deserialize(text, root) == version &&
                         SVersionSerialization::Deserialize(text, "") == version;
                }};
}

// Lists of target statuses go through the Vec class. The empty list has its own file, so the
// writer's output for zero entries is pinned too.
Golden StatusListCase(const char* file, const std::vector<SLinuxQdPackageTargetStatus>& statuses) {
  return Golden{
      file, [=] { return SLinuxQdPackageTargetStatusVec::Serialize(statuses); },
      [=](const std::string& text) { return SLinuxQdPackageTargetStatusVec::Deserialize(text) == statuses; }};
}

TEST(GoldenDocuments, EachRecordIsWrittenAsItsFileAndReadBackEqual) {
  // Starts from the shared fixture and changes the versions, clears BiosUuid to a default GUID,
  // marks the host virtual and unsupported, and drops the deploying information. The file
  // therefore shows how an unsupported host is written without that block.
  SLinuxQdSystemInfo unsupported = api_test::SolarisSystemInfo();
  unsupported.KernelVersion = SVersion(11, 3, 0, 0);
  unsupported.DistrInfo.version = SVersion(11, 3, 0, 0);
  unsupported.DistrInfo.prettyName = "Oracle Solaris 11.3.0.0 i386";
  unsupported.BiosUuid = GUID();
  unsupported.SystemIsVirtual = true;
  unsupported.IsSupported = false;
  unsupported.DeployingInfo.reset();

  SLinuxQdSystemInfo cloud = api_test::SolarisSystemInfo();
  // A negative system type and the two public-cloud fields are set only here, so this file pins
  // how they are written.
  cloud.SystemType = -1;
  cloud.ComputerName = "cloud-host";
  cloud.DistrInfo.prettyName = "Oracle Solaris 11.4.0.15 SPARC";
  cloud.SystemIsVirtual = true;
  cloud.IsSupported = false;
  cloud.DeployingInfo.reset();
  cloud.PublicCloudType = 2;
  cloud.PublicCloudInstanceId = std::string("i-0123456789abcdef0");

  // Only some fields are set, so the libraries list and driver fields keep their defaults. The
  // file shows how those empty values are written.
  SLinuxQdPackageDeployingInfo noLibs;
  noLibs.AgentPackageName = "OSKELagent";
  noLibs.PackagesVersion = SVersion(13, 0, 2, 29);
  noLibs.IsInstallSupported = true;

  SLinuxQdDriverVersion driver;
  driver.Version = SVersion(1, 2, 3, 4);
  // The largest 64-bit value checks that the patch number is written and read without truncation.
  driver.PatchPackageNumber = std::numeric_limits<std::uint64_t>::max();

  // agent has an empty release and no conflicts, and snap has two conflict names. Together they
  // cover both shapes of the Conflicts list.
  const SLinuxQdPackageTargetStatus agent("OSKELagent", "Oskel Agent for Oracle Solaris", "13.0.2.29", "",
                                          {});
  const SLinuxQdPackageTargetStatus snap("OSKELsnap", "Oskel snapshot driver", "13.0.2.29", "1", {"a", "b"});

  const std::vector<Golden> cases = {
      VersionCase("linux_installer_version.xml", SVersion(13, 0, 2, 29), "LinuxInstallerVersion"),
      VersionCase("agent_version.xml", SVersion(10, 0, 65535, 7), "AgentVersion"),
      StatusListCase("target_status_vec_empty.xml", {}),
      StatusListCase("target_status_vec_one.xml", {agent}),
      StatusListCase("target_status_vec_conflicts.xml", {snap}),
      RecordCase("target_status.xml",
                 SLinuxQdPackageTargetStatus("OSKELagent", "Oskel Agent for Oracle Solaris", "13.0.2.29", "2",
                                             {"OSKELold"})),
      RecordCase("system_info.xml", api_test::SolarisSystemInfo()),
      RecordCase("system_info_unsupported.xml", unsupported),
      RecordCase("system_info_cloud.xml", cloud),
      RecordCase("deploying_info.xml", api_test::AgentDeployingInfo()),
      RecordCase("deploying_info_no_libs.xml", noLibs),
      RecordCase("driver_version.xml", driver),
      RecordCase("package_name.xml", SLinuxPackageName("OSKELagent")),
      RecordCase("system_support.xml", SLinuxSystemSupport(true)),
      RecordCase("product_name.xml", SOskelProductName("Oskel Agent for Oracle Solaris")),
  };
  // ASSERT stops at the first empty file rather than comparing the writer's text with nothing. The
  // write comparison is exact, whitespace and line ends included.
  for (const Golden& c : cases) {
    const std::string expected = ReadData(c.file);
    ASSERT_FALSE(expected.empty()) << c.file;
    EXPECT_EQ(c.write(), expected) << c.file;
    EXPECT_TRUE(c.readsBack(expected)) << c.file;
  }
}

}  // namespace
