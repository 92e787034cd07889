// The distribution and agent-id caches last for the process: each scenario runs in a forked child, and
// the host name is set in a UTS namespace of the child's own.
#include "installer/system_info_collection.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "exc/not_impl_exc.h"
#include "installer_test_support.h"
#include "posixsysteminfolib/host_conf_guard.h"
#include "support/log_lines.h"
#include "support/run_in_child.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"
#include "text/guid.h"

namespace {

using installer_test::conf_param_t;
using installer_test::no_uts_namespace;
using installer_test::with_host_name;
using posixsysteminfolib_test::host_conf_guard_t;

// Written as the host's "uuid=" entry, so the collected BiosUuid can come from it.
const char kSmbiosUuid[] = "4C4C4544-0042-3510-8052-B4C04F4D4A31";

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string content_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The golden document of the system-information record.
#ifndef OSKEL_API_TEST_DATA_DIR
#error "the build names the folder of the API records' documents"
#endif

// The document of the system-information command, collected in a child named `host`.
std::string collected_document(const std::string& host) {
  // Runs the collection in a child that has the given host name. It returns the no_uts_namespace()
  // marker when a namespace can't be made, which the callers turn into a skip.
  return with_host_name(host,
                        [] { return SLinuxQdSystemInfo::Serialize(oskelinstaller::CollectSystemInfo()); });
}

TEST(CollectSystemInfo, DefaultHostGivesTheGoldenDocument) {
  host_conf_guard_t hostConf;
  hostConf.Write(std::string("uuid=") + kSmbiosUuid + "\n");
  scoped_temp_dir_t dir;
  conf_param_t agentIdFile("core", "agentIdFilePath", dir.file("oskelagentid"));
  const std::string document = collected_document("sol1.example.com");
  if (document == no_uts_namespace()) GTEST_SKIP() << "needs root for a UTS namespace";
  // The collected document must match the stored file exactly.
  EXPECT_EQ(content_of(OSKEL_API_TEST_DATA_DIR "/system_info.xml"), document);
  // A hardware UUID is not written to the agent-id file.
  EXPECT_FALSE(boost::filesystem::exists(dir.file("oskelagentid")));
}

TEST(CollectSystemInfo, ComputerNameIsTheHostNameUpToItsFirstDot) {
  host_conf_guard_t hostConf;
  hostConf.Write(std::string("uuid=") + kSmbiosUuid + "\n");
  struct Case {
    std::string host;
    std::string computerName;
  };
  // The name is the host name cut at its first dot: ".lead" gives an empty name and "a.b.c" gives
  // "a", while the FQDN stays the whole host name.
  const Case cases[] = {{"plain", "plain"}, {".lead", ""}, {"a.b.c", "a"}};
  for (const Case& c : cases) {
    // The child returns "" when every check passes, or else a description of the first failed
    // check, which the parent compares with "".
    const std::string answer = with_host_name(c.host, [&]() -> std::string {
      log_lines_t log;
      const std::string name = oskelinstaller::CollectSystemInfo().ComputerName;
      if (name != c.computerName) return "computer name [" + name + "]";
      if (log.With("Hostname: [" + c.computerName + "]").size() != 1) return "no Hostname line";
      if (oskelinstaller::GetFqdn() != c.host) return "FQDN [" + oskelinstaller::GetFqdn() + "]";
      if (log.With("Getting fgdn.").empty() || log.With("FQDN: [" + c.host + "]").empty())
        return "no FQDN lines";
      return "";
    });
    if (answer == no_uts_namespace()) GTEST_SKIP() << "needs root for a UTS namespace";
    EXPECT_EQ("", answer) << c.host;
  }
}

TEST(CollectSystemInfo, BiosUuidComesFromTheZoneInANonGlobalZone) {
  host_conf_guard_t hostConf;
  const std::string zoneUuid = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
  // In zone z1 the BiosUuid comes from z1's zone entry, not from the "uuid=" line, and is returned
  // in braced form.
  hostConf.Write("zonename=z1\nzone=0:global:running:/::solaris:shared\nzone=1:z1:running:/z:" + zoneUuid +
                 ":solaris:excl\nuuid=" + kSmbiosUuid + "\n");
  scoped_temp_dir_t dir;
  conf_param_t agentIdFile("core", "agentIdFilePath", dir.file("oskelagentid"));
  EXPECT_EQ("{" + zoneUuid + "}", test_child::run_in_child([] {
              return util::guid_to_braced_string(oskelinstaller::CollectSystemInfo().BiosUuid);
            }));
}

TEST(CollectSystemInfo, WithoutAnyUuidAGeneratedIdIsWrittenAndKept) {
  host_conf_guard_t hostConf;
  // With an empty uuid, the collection generates an id.
  hostConf.Write("uuid=\n");
  scoped_temp_dir_t dir;
  const std::string path = dir.file("etc/oskelagentid");
  conf_param_t agentIdFile("core", "agentIdFilePath", path);
  const auto bios_uuid = [] {
    return util::guid_to_braced_string(oskelinstaller::CollectSystemInfo().BiosUuid);
  };
  const std::string first = test_child::run_in_child(bios_uuid);
  // 36 characters of the GUID plus two braces; it must not be all zeros.
  ASSERT_EQ(38u, first.size()) << first;
  EXPECT_NE("{00000000-0000-0000-0000-000000000000}", first);
  // The id is written with a trailing newline, into a folder that did not exist yet, with mode
  // 0644.
  EXPECT_EQ(first + "\n", content_of(path));
  struct stat info {};
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_EQ(0644u, info.st_mode & 07777);
  // The next process reads the file.
  EXPECT_EQ(first, test_child::run_in_child(bios_uuid));
}

TEST(CollectSystemInfo, AnUnreadableSystemVersionFailsTheCollection) {
  host_conf_guard_t hostConf;
  // The failure text must start with the version error and end with the collection's trace line,
  // and exactly one "Failed." line must be logged.
  hostConf.Write("version=11\n");
  log_lines_t log;
  const std::string failure = what_of([] { oskelinstaller::CollectSystemInfo(); });
  EXPECT_EQ(0u, failure.find("Failed to get Operating System version.")) << failure;
  const std::string tail = "\n--tr:Failed to collect Linux system info";
  ASSERT_GE(failure.size(), tail.size());
  EXPECT_EQ(tail, failure.substr(failure.size() - tail.size()));
  EXPECT_EQ(1u, log.With("Collecting system info. Failed.").size());
}

TEST(ConvertSystemServiceType, KeepsTheFirstThreeTypesAndRefusesUnknownOnes) {
  // Types 0 to 2 map to themselves and 3 to 5 map to 0; 6 is refused, and so is the largest 32-bit
  // unsigned value.
  const int expected[] = {0, 1, 2, 0, 0, 0};
  for (unsigned int type = 0; type < 6; ++type) {
    EXPECT_EQ(expected[type], oskelinstaller::ConvertSystemServiceType(type)) << type;
  }
  EXPECT_EQ("Cannot convert system service type [6]",
            what_of([] { oskelinstaller::ConvertSystemServiceType(6); }));
  EXPECT_EQ("Cannot convert system service type [4294967295]",
            what_of([] { oskelinstaller::ConvertSystemServiceType(4294967295u); }));
}

TEST(CollectSystemInfoPnm, FailsAtTheAdaptersAsRootAndRefusesOtherUsers) {
  EXPECT_EQ(
      "Method static std::vector<netadapterlib::CNetworkAdapterConfiguration> "
      "netadapterlib::CNetworkAdapterConfiguration::EnumAllAdapters() is not implemented.\n"
      "--tr:Failed to enumerate network adapters.\n"
      "--tr:Failed to CollectSystemInfoPnm",
      test_child::run_in_child([] {
        // As root, the collection gets as far as enumerating adapters, which throws CNotImplExc.
        if (geteuid() != 0) return std::string("skip");
        return what_of<exc::CNotImplExc>([] { oskelinstaller::CollectSystemInfoPnm(); });
      }));
  EXPECT_EQ(
      "Unable to collect system information under non-root account.\n--tr:Failed to CollectSystemInfoPnm",
      test_child::run_in_child([] {
        // As root, the child first switches to a non-root effective user, so both root and
        // non-root runs reach the refusal.
        if (geteuid() == 0 && seteuid(65534) != 0) return std::string("seteuid failed");
        return what_of([] { oskelinstaller::CollectSystemInfoPnm(); });
      }));
}

}  // namespace
