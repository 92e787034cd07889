// The commands that report on the product and the host, and the two service commands, run as the
// program against the build's system root.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/program/installer_process.h"
#include "installer/program/sysroot_file_guard.h"
#include "posixsysteminfolib/host_conf_guard.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "text/system_root.h"

namespace {

using installer_test::InstallerPath;
using installer_test::RunInstaller;
using installer_test::RunProgram;
using installer_test::SProcessResult;
using installer_test::sysroot_file_guard_t;

std::string VersionDocument(const std::string& root, const std::string& text, const std::string& parts) {
  return "<" + root + " VersionStr=\"" + text + "\"><Version " + parts + " /></" + root + ">\n";
}

// The configuration with lines added at the top of one of its sections.
void AddToSection(const sysroot_file_guard_t& configuration, const std::string& section,
                  const std::string& lines) {
  // The text starts from the bytes kept by the guard, not the current file, so a second call
  // replaces the first call's lines instead of adding to them.
  std::string text = configuration.original();
  const std::string header = "[" + section + "]\n";
  const std::string::size_type at = text.find(header);
  // When the section is missing, the test fails and this helper returns before writing, so the
  // file keeps its contents.
  ASSERT_NE(at, std::string::npos);
  // Inserting right after the header line puts the new lines at the top of the section.
  text.insert(at + header.size(), lines);
  configuration.Write(text);
}

class ProductCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the installer runs only as root";
  }

  // Every run of a test shares the one log folder m_dir/log.
  SProcessResult Run(std::vector<std::string> args) {
    args.push_back("--log-path");
    args.push_back(m_dir.file("log"));
    return RunInstaller(args);
  }

  scoped_temp_dir_t m_dir;
};

TEST_F(ProductCommands, ProductNameIsTheSolarisAgent) {
  const SProcessResult result = Run({"product-name"});
  EXPECT_EQ(result.out, "<OskelProductName productName=\"Oskel Agent for Oracle Solaris\" />\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST_F(ProductCommands, AgentVersionIsZeroWithoutConfiguratorOrAgentPackage) {
  const SProcessResult result = Run({"agent-version"});
  EXPECT_EQ(result.out,
            VersionDocument("AgentVersion", "0.0.0.0", "Major=\"0\" Minor=\"0\" Revision=\"0\" Build=\"0\""));
  EXPECT_EQ(result.status, 0);
}

// The program's children inherit its file-creation mask: 022, so nothing they create is
// world-writable.
TEST_F(ProductCommands, TheConfiguratorRunsWithTheMask022) {
  // The script writes the umask it inherited to a file and prints a version, so the test checks
  // both the parsed version and the mask.
  const std::string script = m_dir.file("oskelconfig");
  const std::string recorded = m_dir.file("umask");
  std::ofstream(script) << "#!/bin/sh\numask > " << recorded << "\necho v1.2.3.4\n";
  // Mode 0755 lets the program execute the script.
  chmod(script.c_str(), 0755);
  sysroot_file_guard_t configuration(util::system_path("/etc/oskel/oskel.ini"));
  // The configurator path goes into the core section, and the guard puts oskel.ini back at the end
  // of the test.
  AddToSection(configuration, "core", "configuratorPath = " + script + "\n");

  const SProcessResult result = Run({"agent-version"});
  EXPECT_EQ(result.out,
            VersionDocument("AgentVersion", "1.2.3.4", "Major=\"1\" Minor=\"2\" Revision=\"3\" Build=\"4\""));
  EXPECT_EQ(result.status, 0);
  // The umask builtin prints the mask with four digits, so 022 reads "0022".
  EXPECT_EQ(read_file(recorded), "0022\n");
}

TEST_F(ProductCommands, SystemInfoPrintsTheHostsDocument) {
  posixsysteminfolib_test::host_conf_guard_t host;
  // The guard gives the host configuration a fixed uuid, so the printed document can match the
  // expected file.
  host.Write("uuid=4C4C4544-0042-3510-8052-B4C04F4D4A31\n");
  const std::string agentId = util::system_path("/etc/oskelagentid");
  sysroot_file_guard_t agentIdFile(agentId);
  // The agent id file is deleted for the run, and its guard restores it afterwards.
  std::remove(agentId.c_str());

  // A host name of the test's own, in a UTS namespace of its own.
  const SProcessResult result = RunProgram(
      {"/usr/bin/unshare", "--uts", "/bin/sh", "-c", "hostname sol1.example.com && exec \"$0\" \"$@\"",
       InstallerPath(), "system-info", "--format", "ksr", "--log-path", m_dir.file("log")});
  // The expected document is the test data file plus the newline the program prints after it.
  EXPECT_EQ(result.out, read_file(std::string(OSKEL_API_TEST_DATA_DIR) + "/system_info.xml") + "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST_F(ProductCommands, StartAndStopServiceSwitchTheAgentsService) {
  const std::string services = util::system_path("/var/svc/services");
  // The guard restores the service list that start-service and stop-service change.
  sysroot_file_guard_t guard(services);

  SProcessResult result = Run({"start-service"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  // The service commands print nothing; their only visible effect is the state line in the service
  // list.
  EXPECT_NE(read_file(services).find("svc:/application/oskelsvc:default online\n"), std::string::npos);

  result = Run({"stop-service"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(read_file(services).find("svc:/application/oskelsvc:default disabled\n"), std::string::npos);
}

}  // namespace
