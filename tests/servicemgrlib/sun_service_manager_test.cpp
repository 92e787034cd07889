#include "servicemgrlib/sun_service_manager.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include <fstream>
#include <functional>
#include <sstream>

#include "exc/not_impl_exc.h"
#include "fs/fs_operations.h"
#include "servicemgrlib/service_manager.h"
#include "support/log_lines.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"
#include "text/system_root.h"

namespace {

namespace fs = boost::filesystem;

// A stand-in svcadm that writes its arguments, one per line, to a call log beside it, prints the
// given texts and exits with the given status.
class FakeSvcadm {
 public:
  // out and err are pasted between single quotes in the script, so they must contain no single
  // quote. Arguments are appended with >>, so the calls file builds up across runs.
  FakeSvcadm(int status, const std::string& out, const std::string& err)
      : path_(dir_.file("svcadm")), calls_(dir_.file("calls")) {
    std::ofstream(path_) << "#!/bin/sh\n"
                         << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << calls_ << "'\n"
                         << "printf '%s' '" << out << "'\n"
                         << "printf '%s' '" << err << "' >&2\n"
                         << "exit " << status << "\n";
    chmod(path_.c_str(), 0755);
  }
  const std::string& path() const { return path_; }
  // Reads the whole call log, every run since construction, each argument on its own line.
  std::string calls() const { return read_file(calls_); }

 private:
  // Declared before path_ and calls_ because members are built in declaration order, and their
  // initialisers call dir_.file.
  scoped_temp_dir_t dir_;
  std::string path_;
  std::string calls_;
};

TEST(SunServiceManager, StartAndStopRunSvcadmWithTheServiceNameAsGiven) {
  FakeSvcadm svcadm(0, "whatever it printed", "");
  servicemgrlib::CSunServiceManager manager(svcadm.path());
  manager.Start("oskelsvc");
  EXPECT_EQ(svcadm.calls(), "enable\noskelsvc\n");
  manager.Stop("svc:/application/oskelsvc:default");
  manager.Start("");
  // Start("") still passes one argument, the empty one, which shows as an empty line after
  // "enable".
  EXPECT_EQ(svcadm.calls(), "enable\noskelsvc\ndisable\nsvc:/application/oskelsvc:default\nenable\n\n");
}

TEST(SunServiceManager, FailedSvcadmReportsCodeAndStandardError) {
  FakeSvcadm svcadm(1, "", "boom");
  servicemgrlib::CSunServiceManager manager(svcadm.path());
  // The command in messages is the path followed by the arguments, joined by single spaces.
  const std::string command = svcadm.path() + " disable oskelsvc";
  // "error code" is svcadm's exit status and "error" is its standard error as printed.
  EXPECT_EQ(what_of([&] { manager.Stop("oskelsvc"); }),
            "Failed to run command [" + command +
                "], error code [1], error [boom].\n--tr:Failed to run command [" + command +
                "]\n--tr:Failed to stop service [oskelsvc]");
  const std::string start = svcadm.path() + " enable oskelsvc";
  EXPECT_EQ(what_of([&] { manager.Start("oskelsvc"); }),
            "Failed to run command [" + start +
                "], error code [1], error [boom].\n--tr:Failed to run command [" + start +
                "]\n--tr:Failed to start service [oskelsvc]");
  // The object stays usable after a failure.
  EXPECT_EQ(svcadm.calls(), "disable\noskelsvc\nenable\noskelsvc\n");
}

TEST(SunServiceManager, MissingSvcadmFailsWithTheExecError) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("svcadm");
  servicemgrlib::CSunServiceManager manager(path);
  const std::string command = path + " enable oskelsvc";
  // The child reports the failed exec on its standard error and exits with 2; errno 2 is ENOENT,
  // matching the strerror text shown.
  EXPECT_EQ(what_of([&] { manager.Start("oskelsvc"); }),
            "Failed to run command [" + command + "], error code [2], error [Failed to execute [" + path +
                "] in child process (errno: 2): No such file or directory.].\n--tr:Failed to run command [" +
                command + "]\n--tr:Failed to start service [oskelsvc]");
}

TEST(SunServiceManager, RunCommandWithoutThrowingReturnsCodeAndBothTexts) {
  FakeSvcadm svcadm(3, "out text\n", "err text\n");
  // "b c" stays a single argument, logged as one line, so no shell splits the arguments.
  const servicemgrlib::SCommandResult result = servicemgrlib::RunCommand(svcadm.path(), {"a", "b c"}, false);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.out, "out text\n");
  EXPECT_EQ(result.err, "err text\n");
  EXPECT_EQ(svcadm.calls(), "a\nb c\n");
}

// An svcadm of the test's own whose output is one line of x: 65536 bytes with the line feed fit, one
// more on either stream is an error that names the command, ahead of the exit code and also when the
// caller asked for the exit code rather than a failure.
TEST(SunServiceManager, OutputLongerThan64KiBOnEitherStreamFailsNamingTheCommand) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("svcadm");
  const std::string command = path + " enable oskelsvc";
  const std::string traces = "\n--tr:Failed to run command [" + command + "]";
  // The size check comes before the exit code. The third case fails on size despite exit 1, and
  // the fourth fails on size even with throwOnFailure false, so exit 4 is never returned.
  struct Case {
    std::string script;
    bool throwOnFailure;
    std::string what;
  } const cases[] = {
      {"head -c 65535 /dev/zero | tr '\\000' x; echo", true, ""},
      {"head -c 65536 /dev/zero | tr '\\000' x; echo", true,
       "The standard output of command [" + command + "] is longer than [65536] bytes." + traces},
      {"head -c 65537 /dev/zero | tr '\\000' x >&2; exit 1", true,
       "The standard error of command [" + command + "] is longer than [65536] bytes." + traces},
      {"head -c 65537 /dev/zero | tr '\\000' x; exit 4", false,
       "The standard output of command [" + command + "] is longer than [65536] bytes." + traces},
  };
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::trunc) << "#!/bin/sh\n" << c.script << "\n";
    chmod(path.c_str(), 0755);
    const auto run = [&] {
      return servicemgrlib::RunCommand(path, {"enable", "oskelsvc"}, c.throwOnFailure);
    };
    if (c.what.empty()) {
      const servicemgrlib::SCommandResult result = run();
      EXPECT_EQ(result.exitCode, 0);
      // Unlike GetBinaryFullPath's answer, RunCommand's text keeps its trailing line feed.
      EXPECT_EQ(result.out, std::string(65535, 'x') + "\n");
    } else {
      EXPECT_EQ(what_of(run), c.what) << c.script;
    }
  }
  // Through the service manager, with its own trace entry.
  servicemgrlib::CSunServiceManager manager(path);
  // The script left on disk is the last case's, 65537 x on standard output, so Start fails on size
  // and adds its own trace line.
  EXPECT_EQ(what_of([&] { manager.Start("oskelsvc"); }), "The standard output of command [" + command +
                                                             "] is longer than [65536] bytes." + traces +
                                                             "\n--tr:Failed to start service [oskelsvc]");
}

TEST(SunServiceManager, OtherOperationsAreNotImplemented) {
  // The path need not exist, because the unimplemented methods throw without running anything.
  servicemgrlib::CSunServiceManager manager("/nonexistent/svcadm");
  struct Case {
    std::function<void()> call;
    std::string method, trace;
  } cases[] = {
      {[&] { manager.Enable("x"); }, "Enable", "Failed to enable service [x]"},
      {[&] { manager.Disable("x"); }, "Disable", "Failed to disable service [x]"},
      {[&] { manager.Restart("x"); }, "Restart", "Failed to restart service [x]"},
      {[&] { manager.Reload("x"); }, "Reload", "Failed to reload service [x]"},
      {[&] { manager.IsRunning("x"); }, "IsRunning", "Failed to check if service [x] running"},
      {[&] { manager.GetStatus("x"); }, "GetStatus", "Failed to get service [x] status"},
      {[&] { manager.ListServices(); }, "ListServices", "Failed to list services"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only when the call returns instead of throwing.
      ADD_FAILURE() << c.method << " did not throw";
    } catch (const exc::CNotImplExc& e) {
      EXPECT_EQ(std::string(e.what()),
                "Method CSunServiceManager::" + c.method + " is not implemented.\n--tr:" + c.trace);
    }
  }
}

TEST(SunServiceManager, InterfaceListServicesIsNotImplemented) {
  // Every method except ListServices is overridden, so the call below reaches the interface's own
  // ListServices, whose message names IServiceManager.
  struct Minimal : servicemgrlib::IServiceManager {
    void Enable(const std::string&) override {}
    void Disable(const std::string&) override {}
    void Start(const std::string&) override {}
    void Stop(const std::string&) override {}
    void Restart(const std::string&) override {}
    void Reload(const std::string&) override {}
    bool IsRunning(const std::string&) override { return false; }
    servicemgrlib::EServiceStatus GetStatus(const std::string&) override {
      return servicemgrlib::EServiceStatus::Running;
    }
  } minimal;
  EXPECT_EQ(what_of([&] { minimal.ListServices(); }),
            "Method IServiceManager::ListServices is not implemented.");
}

TEST(ServiceManager, StatusTexts) {
  // Indexed by the enum's numeric value, 0 through 4.
  const char* const texts[] = {"Starting", "Running", "Stopping", "Stoped", "Exited"};
  for (int value = 0; value < 5; ++value) {
    EXPECT_EQ(servicemgrlib::ServiceStatusToString(static_cast<servicemgrlib::EServiceStatus>(value)),
              texts[value]);
  }
  // Any value past the last status is rejected with its number in the message.
  EXPECT_EQ(
      what_of([] { servicemgrlib::ServiceStatusToString(static_cast<servicemgrlib::EServiceStatus>(5)); }),
      "Unable to convert service status [5] to string");
}

TEST(ServiceManager, FactoryResolvesTheSolarisServiceManager) {
  log_lines_t log;
  EXPECT_EQ(servicemgrlib::GetServiceManagerType(), 3);
  // Resolving logs one line before and one "ok." line after.
  EXPECT_EQ(log.With("servicemg|"), (std::vector<std::string>{"servicemg| Resolving service type.",
                                                              "servicemg| Resolving service type. ok."}));

  const auto manager = servicemgrlib::CreateServiceManager();
  const auto* sun = dynamic_cast<const servicemgrlib::CSunServiceManager*>(manager.get());
  ASSERT_NE(sun, nullptr);
  // The factory's manager uses the svcadm under the system root, mapped by util::system_path.
  EXPECT_EQ(sun->GetSvcadmPath(), util::system_path("/usr/sbin/svcadm"));
  // Each call builds a new manager; none is shared.
  EXPECT_NE(servicemgrlib::CreateServiceManager().get(), manager.get());
}

// The stand-in svcadm in a private copy of the system root, so that the build's own service states
// stay as they are. The service list is the one the build lays, read at its source: the installer's
// tests change the root's copy for a while. The files are copied with the library's copy, which also
// copies to a temporary folder on another file system than the build's.
TEST(ServiceManager, StartAndStopChangeTheStandInServiceState) {
  if (util::system_root().empty()) GTEST_SKIP() << "needs the stand-ins of a system root";
  scoped_temp_dir_t root;
  fs::create_directories(root.file("usr/lib"));
  fs::create_directories(root.file("usr/sbin"));
  fs::create_directories(root.file("var/svc"));
  util::fs_copy_file(util::system_path("/usr/lib/oskel-standin"), root.file("usr/lib/oskel-standin"), false);
  // The relative target resolves from usr/sbin to usr/lib inside the private root, so the link
  // works wherever the temporary root lies.
  fs::create_symlink("../lib/oskel-standin", root.file("usr/sbin/svcadm"));
  util::fs_copy_file(OSKEL_STANDIN_SERVICES, root.file("var/svc/services"), false);
  const std::string services = root.file("var/svc/services");

  servicemgrlib::CSunServiceManager manager(root.file("usr/sbin/svcadm"));
  manager.Start("oskelsvc");
  // A short name is widened to the full svc:/application/...:default instance, and its state is
  // written into var/svc/services.
  EXPECT_NE(read_file(services).find("svc:/application/oskelsvc:default online"), std::string::npos);
  manager.Stop("oskelsvc");
  EXPECT_NE(read_file(services).find("svc:/application/oskelsvc:default disabled"), std::string::npos);

  // The standard error is reported as collected, its line feed included.
  const std::string command = root.file("usr/sbin/svcadm") + " enable nosuchsvc";
  EXPECT_EQ(what_of([&] { manager.Start("nosuchsvc"); }),
            "Failed to run command [" + command +
                "], error code [1], error [svcadm: Pattern 'nosuchsvc' doesn't match any instances\n].\n"
                "--tr:Failed to run command [" +
                command + "]\n--tr:Failed to start service [nosuchsvc]");
}

}  // namespace
