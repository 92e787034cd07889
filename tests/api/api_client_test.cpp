// The installer API client. The program's own path cannot be found on this platform, so every
// operation that runs the installer fails before a child starts; RunProgram is tried on scripts and
// the reply readers on canned replies.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/agent_deployer.h"
#include "api/exception_xml.h"
#include "api/installer_exceptions.h"
#include "api/installer_replies.h"
#include "api/linux_qd_package_target_status.h"
#include "api/oskel_installer.h"
#include "api/package_manager.h"
#include "api/run_program.h"
#include "api/service.h"
#include "apigen/serializers.h"
#include "apigen/xml_data.h"
#include "exc/runtime_exc.h"
#include "servicemgrlib/service_manager.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

namespace {

using oskel_agent_api_lib::EServiceStatus;

// Every failing operation's message begins with these two lines, the self-path failure and its
// trace. Each wrapping layer then adds its own "--tr:" line below them.
const std::string kSelfFailure =
    "CChildProcess::GetSelfExecPath() is not implemented\n--tr:CChildProcess: Failed to get self path.\n";

// Each case pairs an operation with the comma-joined arguments it would pass to the program and
// with the trace that its own method adds last.
TEST(ApiClient, EveryOperationThatRunsTheInstallerFailsWithItsTraces) {
  COskelInstaller installer;
  CPackageManager packages;
  CAgentDeployer deployer;
  struct Case {
    std::function<void()> operation;
    std::string arguments;
    std::string trace;
  };
  // An empty package list still passes the bare flag, as the second install case expects, and the
  // deployer's cases add fixed product and index arguments after their subcommand.
  const std::vector<Case> cases = {
      {[&] { installer.GetSystemInfo(); }, "system-info,--format,PNM", "Failed to get system information"},
      {[&] { installer.IsSystemSupported(); }, "--check-system-support",
       "Failed to check if system is supported"},
      {[&] { installer.GetToolVersion(); }, "--version", "Failed to get tool version"},
      {[&] {
         packages.InstallPackages({"a", "b"});
       },
       "--install-packages,a,b", "Failed to install packages"},
      {[&] { packages.InstallPackages({}); }, "--install-packages", "Failed to install packages"},
      {[&] { packages.UpdatePackages({"a"}); }, "--update-packages,a", "Failed to update packages"},
      {[&] { packages.RemovePackages({"n"}); }, "--remove-packages,n", "Failed to remove packages"},
      {[&] {
         packages.InstallOrUpdatePackagesByNames({"n", "m"});
       },
       "--install-or-update-packages-by-names,n,m", "Failed to install or update packages by names"},
      {[&] { packages.GetPackageNameFromFile("f.pkg"); }, "--package-name-from-file,f.pkg",
       "Failed to get package name from file [f.pkg]"},
      {[&] { deployer.GetAgentVersion(); }, "agent-version", "Failed to get agent version"},
      {[&] { deployer.IsProductSupportSystem("i.xml"); },
       "is-product-support-system,--product-name,KsrAgent,--packages-index-xml,i.xml",
       "Failed to check if system is supported"},
      {[&] { deployer.GetInstallInfo("i.xml"); },
       "install-info,--product-name,KsrAgent,--packages-index-xml,i.xml", "Failed to get agent version"},
  };
  for (const Case& c : cases) {
    // what_of yields the exception's message. The expected text is the self failure, then the
    // execute trace naming the arguments, then the operation's trace, each later line joined with
    // a newline and "--tr:".
    EXPECT_EQ(what_of(c.operation), kSelfFailure + "--tr:Failed to execute self with arguments " +
                                        c.arguments + "\n--tr:" + c.trace);
  }
}

// Unlike the operations above, the name check swallows the failure: it returns an empty result and
// leaves a warning plus one trace line in the log.
TEST(ApiClient, CheckPackageNameLogsTheFailureAndReturnsNothing) {
  log_lines_t log;
  EXPECT_TRUE(CPackageManager().CheckPackageName("x").empty());
  // The warning carries only the first line of the failure, and the execute trace appears once as
  // a separate log line.
  EXPECT_EQ(log.With("Failed to find installed package"),
            std::vector<std::string>{"installer| WARN|Failed to find installed package x, error message: "
                                     "CChildProcess::GetSelfExecPath() is not implemented"});
  EXPECT_EQ(log.With("--tr:Failed to execute self with arguments --check-package-name,x").size(), 1u);
}

// These operations fail without starting any program: unimplemented methods, an uninstall that
// points to the command line, and service lookups whose status query fails.
TEST(ApiClient, OperationsThatRunNothing) {
  CAgentDeployer deployer;
  EXPECT_EQ(
      what_of([&] { deployer.GetDriverVersion(); }),
      "Method virtual oskel_agent_api_lib::SDriverVersion CAgentDeployer::GetDriverVersion() const is not "
      "implemented.\n--tr:Failed to get driver version");
  EXPECT_EQ(what_of([&] { deployer.IsProductInstalled(); }),
            "Method virtual bool CAgentDeployer::IsProductInstalled() const is not implemented.\n"
            "--tr:Failed to check if product is installed");
  EXPECT_EQ(what_of([&] { deployer.Uninstall(); }),
            "Please use oskelinstaller directly via command line to uninstall the product.\n"
            "--tr:Failed to uninstall the product.");
  // The same failure turned into an exception document keeps only the first message line, with no
  // trace lines, and is typed GenericExc.
  try {
    deployer.GetDriverVersion();
  } catch (const std::exception& e) {
    EXPECT_EQ(apigen::CXmlData::ToString(*oskelinstaller::api::ExceptionToXmlData(e)),
              "<XmlData type=\"Exception\" exceptionType=\"GenericExc\" message=\"Method virtual "
              "oskel_agent_api_lib::SDriverVersion CAgentDeployer::GetDriverVersion() const is not "
              "implemented.\"/>\n");
  }

  COskelInstaller installer;
  // The installer hands out the package manager and the deployer as shared pointers, and the casts
  // check their concrete classes.
  EXPECT_NE(std::dynamic_pointer_cast<CPackageManager>(installer.GetPackageManager()), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<CAgentDeployer>(installer.GetAgentDeployer()), nullptr);
  // Looking a service up queries its status first. The unimplemented status query then surfaces as
  // "not found", under the lookup's own trace.
  EXPECT_EQ(
      what_of([&] { installer.GetService("s"); }),
      "Method CSunServiceManager::GetStatus is not implemented.\n--tr:Failed to get service [s] status\n"
      "--tr:Service [s] not found in the system\n--tr:Failed to find service s");
  EXPECT_EQ(what_of([&] { installer.GetOskelService(); }),
            "Method CSunServiceManager::GetStatus is not implemented.\n"
            "--tr:Failed to get service [oskelservice] status\n--tr:Service [oskelservice] not found in the "
            "system\n"
            "--tr:Failed to get oskelservice");
}

// Records calls to Start, Stop and GetStatus in order, returns a settable raw status, and lets
// Start throw on demand; the other methods do nothing.
class CFakeServiceManager : public servicemgrlib::IServiceManager {
 public:
  void Enable(const std::string&) override {}
  void Disable(const std::string&) override {}
  void Start(const std::string& name) override {
    calls.push_back("start " + name);
    if (fail) throw exc::runtime_exc_t("refused");
  }
  void Stop(const std::string& name) override { calls.push_back("stop " + name); }
  void Restart(const std::string&) override {}
  void Reload(const std::string&) override {}
  bool IsRunning(const std::string&) override { return false; }
  // Any int32 is cast to the enum unchecked, so the test can feed values outside the known range
  // and see the service reject them.
  servicemgrlib::EServiceStatus GetStatus(const std::string& name) override {
    calls.push_back("status " + name);
    return static_cast<servicemgrlib::EServiceStatus>(status);
  }

  std::int32_t status = 1;
  bool fail = false;
  std::vector<std::string> calls;
};

TEST(ApiClient, ServiceGoesThroughTheManager) {
  const auto manager = std::make_shared<CFakeServiceManager>();
  // Constructing the service already queries its status once, as the first recorded call shows.
  CService service("svc", manager);
  EXPECT_EQ(manager->calls, std::vector<std::string>{"status svc"});
  EXPECT_EQ(service.GetName(), "svc");
  // Raw statuses 0 through 4 map to the same numeric values of the API's status enum.
  for (std::int32_t status = 0; status <= 4; ++status) {
    manager->status = status;
    EXPECT_EQ(service.GetStatus(), static_cast<EServiceStatus>(status));
  }
  // 5 and -1 fall outside that range, and the conversion fails with the raw value in its message.
  manager->status = 5;
  EXPECT_EQ(what_of([&] { service.GetStatus(); }),
            "Cannot convert system service status [5]\n--tr:Failed to get service [svc] status");
  manager->status = -1;
  EXPECT_EQ(what_of([&] { service.GetStatus(); }),
            "Cannot convert system service status [-1]\n--tr:Failed to get service [svc] status");

  // Stop is recorded before the failing Start, and Start records its call before it throws. So the
  // last two calls show Stop, then Start.
  service.Stop();
  manager->fail = true;
  EXPECT_EQ(what_of([&] { service.Start(); }), "refused\n--tr:Failed to start service [svc]");
  EXPECT_EQ(manager->calls.back(), "start svc");
  EXPECT_EQ(manager->calls[manager->calls.size() - 2], "stop svc");
}

// A script that prints the file "out" beside it on standard output, "noise" on standard error, and
// exits with the status.
std::string Script(const scoped_temp_dir_t& dir, const std::string& output, int status) {
  // The output goes into a separate file, so the script can emit any bytes, including quotes and
  // XML, without shell escaping. Each call rewrites "out" in the same directory.
  std::ofstream(dir.file("out"), std::ios::binary) << output;
  const std::string path = dir.file("run.sh");
  // The script finds "out" through its own location and writes noise to standard error. The
  // expectations show that noise never reaches the returned output.
  std::ofstream(path) << "#!/bin/sh\ncat \"$(dirname \"$0\")/out\"\necho noise >&2\nexit " << status << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(ApiClient, RunProgramReturnsTheOutputOrRaisesWhatTheProgramReported) {
  scoped_temp_dir_t dir;
  // With exit status 0, the returned value is exactly standard output, with no newline added.
  std::string path = Script(dir, "<AgentVersion VersionStr=\"1.2.3.4\" />", 0);
  EXPECT_EQ(oskel_agent_api_lib::RunProgram(path, {"a"}), "<AgentVersion VersionStr=\"1.2.3.4\" />");

  // A serialized exception document plus a newline, printed with exit status 1, is expected to
  // come back as the same exception type with an execute trace added.
  const std::string document =
      apigen::CXmlData::ToString(*oskelinstaller::api::ExceptionToXmlData(
          oskelinstaller::CPackageManagerLockExc("The package manager is locked."))) +
      "\n";
  path = Script(dir, document, 1);
  // ADD_FAILURE marks the test failed when the call returns instead of throwing.
  try {
    oskel_agent_api_lib::RunProgram(path, {"a"});
    ADD_FAILURE() << "no failure";
  } catch (const oskelinstaller::CPackageManagerLockExc& e) {
    EXPECT_EQ(std::string(e.what()), "The package manager is locked.\n--tr:Failed to execute " + path);
  }

  log_lines_t log;
  // Here the output is not a document and the status is 3. The failure quotes the path, each
  // argument in braces, the exit code and the raw output, and the parser's complaint is logged
  // once.
  path = Script(dir, "not a document\n", 3);
  EXPECT_EQ(what_of([&] {
              oskel_agent_api_lib::RunProgram(path, {"a", "b"});
            }),
            "Failed to execute " + path + " with args {a}, {b}, exit code 3, output: not a document\n\n" +
                "--tr:Failed to execute " + path);
  EXPECT_EQ(log.With("installer| ERR |Invalid XML document").size(), 1u);
}

// The child's first read sees end of input, so the test expects the else branch's text rather than
// a hang.
TEST(ApiClient, RunProgramClosesTheChildsInputAtOnce) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("reads.sh");
  std::ofstream(path) << "#!/bin/sh\nif read line; then echo \"got $line\"; else echo \"end of input\"; fi\n";
  ::chmod(path.c_str(), 0755);
  EXPECT_EQ(oskel_agent_api_lib::RunProgram(path, {}), "end of input\n");
}

// The packages to install are the listed libraries followed by the driver, and an empty agent name
// adds nothing.
TEST(ApiClientReplies, InstallInfoListsTheAgentTheLibrariesThenTheDriver) {
  const oskel_agent_api_lib::SInstallInfo info = oskel_agent_api_lib::replies::ReadInstallInfo(
      "<LinuxQdPackageDeployingInfo FormatVersion=\"3\" PackagesVersion=\"13.0.2.29\" AgentPackageName=\"\" "
      "DriverPackageName=\"OSKELsnap\" DriverPatchesPackageMask=\"OSKELsnap-p*\" IsKmodDriver=\"true\" "
      "IsInstallSupported=\"false\"><LibsPackagesNames><String value=\"l1\" /><String value=\"l2\" />"
      "</LibsPackagesNames></LinuxQdPackageDeployingInfo>");
  EXPECT_EQ(info.PackageForInstall, (std::vector<std::string>{"l1", "l2", "OSKELsnap"}));
  EXPECT_EQ(info.PackagesVersion, SVersion(13, 0, 2, 29));
  EXPECT_TRUE(info.IsKmodDriver);
  EXPECT_FALSE(info.IsInstallationSupported);
  EXPECT_EQ(info.PatchesPackageMask, "OSKELsnap-p*");

  // With only the agent name set and no library list, the agent alone is listed.
  const oskel_agent_api_lib::SInstallInfo agentOnly = oskel_agent_api_lib::replies::ReadInstallInfo(
      "<LinuxQdPackageDeployingInfo FormatVersion=\"3\" PackagesVersion=\"1.0\" "
      "AgentPackageName=\"OSKELagent\" "
      "DriverPackageName=\"\" DriverPatchesPackageMask=\"\" IsKmodDriver=\"false\" "
      "IsInstallSupported=\"true\" />");
  EXPECT_EQ(agentOnly.PackageForInstall, std::vector<std::string>{"OSKELagent"});
}

// Only the requested package's status is read into the info, and the expected value carries no
// trace of the reply's conflict list.
TEST(ApiClientReplies, PackageInfosComeFromTheStatusesWithoutConflicts) {
  std::vector<oskel_agent_api_lib::SPackageInfo> infos;
  oskel_agent_api_lib::replies::ReadPackageInfos(
      "OSKELagent",
      "<LinuxQdPackageTargetStatusVec><LinuxQdPackageTargetStatus Name=\"OSKELagent\" Description=\"Agent\" "
      "VersionStr=\"13.0\" Release=\"1\"><Conflicts><PackageName>x</PackageName></Conflicts>"
      "</LinuxQdPackageTargetStatus></LinuxQdPackageTargetStatusVec>",
      infos);
  ASSERT_EQ(infos.size(), 1u);
  oskel_agent_api_lib::SPackageInfo expected;
  expected.Name = "OSKELagent";
  expected.Description = "Agent";
  expected.VersionRaw = "13.0";
  expected.Release = "1";
  EXPECT_EQ(infos[0], expected);

  // A reply without the requested package throws, and the vector keeps its earlier size, so
  // nothing is appended before the failure.
  EXPECT_EQ(what_of([&] {
              oskel_agent_api_lib::replies::ReadPackageInfos("OSKELagent",
                                                             "<LinuxQdPackageTargetStatusVec />", infos);
            }),
            "Package OSKELagent is not installed");
  EXPECT_EQ(infos.size(), 1u);
}

// Readers for single-element replies. The system info reply leaves network interfaces empty when
// none are listed.
TEST(ApiClientReplies, SmallReplies) {
  EXPECT_EQ(oskel_agent_api_lib::replies::ReadVersion("<LinuxInstallerVersion VersionStr=\"13.0.2.29\" />\n"),
            SVersion(13, 0, 2, 29));
  EXPECT_TRUE(
      oskel_agent_api_lib::replies::ReadSystemSupport("<LinuxSystemSupport isSystemSupported=\"true\" />"));
  EXPECT_EQ(oskel_agent_api_lib::replies::ReadPackageName("<LinuxPackageName PackageName=\"OSKELagent\" />"),
            "OSKELagent");
  const oskel_agent_api_lib::SSystemInfo info = oskel_agent_api_lib::replies::ReadSystemInfo(
      "<XmlData><OskelInstaller SystemUID=\"{00000001-0000-0000-0000-000000000000}\" BiosUID=\"\" "
      "OsName=\"n\" "
      "OsId=\"i\" OsCodeName=\"\" OsKernelVersion=\"5\" OsKernelType=\"\" OsType=\"1\" "
      "OsHardwarePlatform=\"2\" "
      "HostName=\"h\" FQDN=\"f\"><OsVersion major=\"11\" minor=\"4\" revision=\"0\" build=\"0\"/>"
      "</OskelInstaller></XmlData>");
  EXPECT_EQ(info.HostName, "h");
  EXPECT_EQ(info.OsVersion, SVersion(11, 4, 0, 0));
  EXPECT_EQ(info.SystemUID.bytes[0] + info.SystemUID.bytes[3], 1);
  EXPECT_TRUE(info.NetworkInterfaces.empty());
}

// Bytes that XML cannot carry, such as invalid UTF-8 and control characters, are serialized as
// replacement bytes, and the readers return those instead of the originals: two bad bytes give two
// replacements.
TEST(ApiClientReplies, RepliesReadBackTheReplacementOfBytesXmlCannotHold) {
  const std::string replacement = "\xEF\xBF\xBD";
  std::vector<oskel_agent_api_lib::SPackageInfo> infos;
  oskel_agent_api_lib::replies::ReadPackageInfos(
      "p",
      SLinuxQdPackageTargetStatusVec::Serialize({SLinuxQdPackageTargetStatus("p", "d\xff\xfe", "1", "", {})}),
      infos);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].Description, "d" + replacement + replacement);

  oskel_agent_api_lib::SSystemInfo written;
  // A control byte in a field that the writer serializes comes back on reading as one replacement.
  written.HostName = "h\x01";
  const std::shared_ptr<apigen::CXmlData> data = apigen::CXmlData::Create();
  apigen::Serialize(*data, "OskelInstaller", written);
  EXPECT_EQ(oskel_agent_api_lib::replies::ReadSystemInfo(apigen::CXmlData::ToString(*data)).HostName,
            "h" + replacement);
}

}  // namespace
