// The SVR4 deployer, driven against a private stand-in root: the stand-in tools are reached through
// wrappers that log their argument vector and environment, and tests replace a wrapper by a script
// where they need a tool's answer of their own.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "exc/not_impl_exc.h"
#include "exc/runtime_exc.h"
#include "installer/sun_svr4_package_deployer.h"
#include "support/log_lines.h"
#include "support/read_file.h"
#include "support/svr4_package.h"
#include "support/what_of.h"
#include "text/system_root.h"

namespace {

namespace fs = std::filesystem;

using oskelinstaller::CSunSvr4PackageDeployer;
using oskelinstaller::SDeployerOperationStatus;
using oskelinstaller::SInstallOptions;

// The exact bytes each deployer writes to its admin file: eleven lines, 149 bytes in all, which
// the first test checks byte for byte and by size.
const char kAdminContent[] =
    "mail=\ninstance=overwrite\npartial=quit\nrunlevel=quit\nidepend=quit\nrdepend=quit\nspace=quit\n"
    "setuid=nocheck\nconflict=quit\naction=nocheck\nbasedir=default\n";

// A tool name and its folder under the root; SetUp puts the tool's link there, and Wrap looks the
// folder up by name.
struct STool {
  const char* name;
  const char* place;
};
// Five tools. Each gets a symlink to the one copied binary and a logging wrapper in wrap/.
// MakeDeployer hands over only four of the wrappers; pkgtrans is used only to build packages.
const STool kTools[] = {{"pkginfo", "usr/bin"},
                        {"pkgadd", "usr/sbin"},
                        {"pkgrm", "usr/sbin"},
                        {"pkgtrans", "usr/bin"},
                        {"pkgparam", "usr/bin"}};

class SunSvr4PackageDeployer : public ::testing::Test {
 protected:
  // Builds a fresh root for each test. mkdtemp fills in the six X's, and a failed ASSERT here
  // skips the test body. root/tmp is the admin folder handed to every deployer, so AdminFiles sees
  // only files that deployers create.
  void SetUp() override {
    char name[] = "/tmp/oskel-svr4-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    m_root = name;
    fs::create_directories(m_root + "/usr/lib");
    fs::create_directories(m_root + "/tmp");
    fs::create_directories(m_root + "/wrap");
    fs::copy_file(util::system_path("/usr/lib/oskel-standin"), m_root + "/usr/lib/oskel-standin");
    for (const STool& tool : kTools) {
      fs::create_directories(m_root + "/" + tool.place);
      // The link target is relative, so from usr/bin or usr/sbin it resolves to
      // root/usr/lib/oskel-standin, the file copied just above.
      fs::create_symlink("../lib/oskel-standin", m_root + "/" + tool.place + "/" + tool.name);
      // The deployer calls the wrapper, never the link, so every tool call it makes is logged.
      Wrap(tool.name);
    }
  }

  // Deployers are locals of the test bodies and are destroyed before this runs, so their admin
  // files are already gone when the root is removed.
  void TearDown() override { fs::remove_all(m_root); }

  // The wrapper of a stand-in tool: logs "<tool> <args...>" and "env [<environment>]", then runs it.
  void Wrap(const std::string& tool) {
    // Finds the tool's folder in kTools; a name not in kTools leaves the folder empty.
    std::string place;
    for (const STool& known : kTools) {
      if (tool == known.name) place = known.place;
    }
    // exec replaces the wrapper shell, so the tool's exit status and output reach the deployer
    // unchanged.
    Script(tool, "exec " + m_root + "/" + place + "/" + tool + " \"$@\"\n");
  }

  // Replaces the wrapper of `tool` by one that logs the call as above, then runs `body`.
  void Script(const std::string& tool, const std::string& body) {
    // Each call appends two lines to root/calls. The first is the tool name followed by each
    // argument after a single space, e.g. "pkgrm -n -a <admin> oskeltest". The second is "env
    // [...]", built from /proc/<pid>/environ with its NUL separators turned into spaces, so an
    // empty environment logs "env []".
    const std::string path = m_root + "/wrap/" + tool;
    std::ofstream(path) << "#!/bin/sh\n"
                        << "{ printf '" << tool
                        << "'; for a in \"$@\"; do printf ' %s' \"$a\"; done; printf '\\n'\n"
                        << "  printf 'env [%s]\\n' \"$(/usr/bin/tr '\\0' ' ' < /proc/$$/environ)\"; } >> "
                        << m_root << "/calls\n"
                        << body;
    // Marks the script executable, because the deployer runs it directly by path.
    chmod(path.c_str(), 0755);
  }

  std::unique_ptr<CSunSvr4PackageDeployer> MakeDeployer() {
    // The constructor creates the admin file at once in the given folder, which is why the first
    // test can check it before any call.
    return std::make_unique<CSunSvr4PackageDeployer>(m_root + "/wrap/pkgrm", m_root + "/wrap/pkginfo",
                                                     m_root + "/wrap/pkgadd", m_root + "/wrap/pkgparam",
                                                     m_root + "/tmp");
  }

  // The tool calls so far, environment lines checked to be empty and left out.
  std::vector<std::string> Calls() {
    // Returns an empty vector when the log file is missing, for example right after ForgetCalls
    // with no tool run since.
    std::vector<std::string> calls;
    std::ifstream log(m_root + "/calls");
    for (std::string line; std::getline(log, line);) {
      // Every environment line must read "env []". The test fails at the first tool that was
      // started with any environment variable.
      if (line.compare(0, 4, "env ") == 0) {
        EXPECT_EQ(line, "env []");
      } else {
        calls.push_back(line);
      }
    }
    return calls;
  }
  // Wrappers append with >>, so the next call simply starts a new log.
  void ForgetCalls() { fs::remove(m_root + "/calls"); }

  std::string Package(const std::string& pkg, const std::string& version,
                      const std::map<std::string, std::string>& scripts = {}) {
    // Builds from the default spec with pkgtrans at its link under usr/bin rather than through a
    // wrapper, so package builds never show up in Calls.
    svr4_package::PackageSpec spec = svr4_package::DefaultPackage();
    spec.pkg = pkg;
    spec.version = version;
    // Each package its own paths, so that packages never clash over a file.
    for (svr4_package::Item& item : spec.items) item.path = pkg + "/" + item.path;
    for (const auto& script : scripts) spec.scripts[script.first] = script.second;
    return svr4_package::MakeDatastream(m_root + "/usr/bin/pkgtrans", m_root + "/build", spec);
  }

  // Installation is judged only by whether var/sadm/pkg/<pkg> exists under the root.
  bool IsInstalled(const std::string& pkg) { return fs::exists(m_root + "/var/sadm/pkg/" + pkg); }

  std::vector<std::string> AdminFiles() {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(m_root + "/tmp")) files.push_back(entry.path().string());
    return files;
  }

  std::string m_root;
};

TEST_F(SunSvr4PackageDeployer, EachDeployerOwnsAPrivateAdminFile) {
  auto first = MakeDeployer();
  // The admin file exists as soon as the deployer does, and it is the only file in the admin
  // folder.
  const std::string path = first->GetAdminFilePath();
  EXPECT_EQ(AdminFiles(), std::vector<std::string>{path});
  const std::string prefix = m_root + "/tmp/.oskel-installation-settings-";
  // The extra 10 characters are the six generated ones plus ".cfg", the same shape the regex below
  // checks.
  ASSERT_EQ(path.size(), prefix.size() + 10);
  EXPECT_EQ(path.substr(0, prefix.size()), prefix);
  EXPECT_EQ(path.substr(path.size() - 4), ".cfg");
  EXPECT_EQ(read_file(path), kAdminContent);
  EXPECT_EQ(read_file(path).size(), 149u);
  struct stat info {};
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // Only the owner may read or write it, and lstat with S_ISREG ensures it is a plain file, not a
  // link.
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  auto second = MakeDeployer();
  EXPECT_NE(second->GetAdminFilePath(), path);
  EXPECT_EQ(AdminFiles().size(), 2u);
  // Destroying a deployer deletes its own admin file and leaves the other deployer's file in
  // place.
  first.reset();
  EXPECT_EQ(AdminFiles(), std::vector<std::string>{second->GetAdminFilePath()});
  second.reset();
  EXPECT_TRUE(AdminFiles().empty());

  // The path tried, not the template, and why it failed.
  const std::string missing = m_root + "/no-such-folder";
  // The folder does not exist. The message starts with the error text, then names the filled-in
  // file name, then adds the "--tr:" trace line of the failed mode setup.
  const std::string failure = what_of([&] { CSunSvr4PackageDeployer("a", "b", "c", "d", missing); });
  EXPECT_TRUE(std::regex_match(
      failure,
      std::regex("No such file or directory\nCSunSvr4PackageDeployer: Failed to open file \\[" + missing +
                 "/\\.oskel-installation-settings-[A-Za-z0-9]{6}\\.cfg\\] for writing\\.\n"
                 "--tr:CSunSvr4PackageDeployer: Failed to enable non-interactive installation mode\\.")))
      << failure;
}

TEST_F(SunSvr4PackageDeployer, ToolsRunWithExactArgumentsAndNoEnvironment) {
  const std::string file = Package("oskeltest", "1.0");
  auto deployer = MakeDeployer();
  const std::string admin = deployer->GetAdminFilePath();
  log_lines_t log;
  // The order is: read the file's listing, map the instance to its PKG, list the installed
  // instances "oskeltest.*", then run pkgadd with the admin file and "all".
  deployer->InstallPackages({file}, SInstallOptions());
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "pkginfo -l -d " + file, "pkgparam -d " + file + " oskeltest PKG",
                         "pkginfo -l oskeltest.*", "pkgadd -G -a " + admin + " -d " + file + " all"}));
  EXPECT_TRUE(IsInstalled("oskeltest"));
  // The package's script spoke to the installer.
  EXPECT_EQ(log.With("   INFO: hello").size(), 1u);

  ForgetCalls();
  // Each name is checked with its own pkginfo call. Only the installed ones reach a single pkgrm,
  // and "b" is only reported as not installed.
  deployer->RemovePackages({"oskeltest", "b"}, true, false);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"pkginfo -l oskeltest", "pkginfo -l b",
                                               "pkgrm -n -a " + admin + " oskeltest"}));
  EXPECT_EQ(log.With("not installed ["),
            std::vector<std::string>{"installer|   The following packages are not installed [b]."});
  EXPECT_EQ(log.With("Packages to remove"),
            std::vector<std::string>{"installer|   Packages to remove [oskeltest]."});
  EXPECT_FALSE(IsInstalled("oskeltest"));
}

TEST_F(SunSvr4PackageDeployer, NamesAreExactAndChecked) {
  auto deployer = MakeDeployer();
  deployer->InstallPackages({Package("oskel-nosnap", "1.0")}, SInstallOptions());
  ForgetCalls();

  // "oskel" is a prefix of the installed package but not its name, so the lookup finds nothing.
  EXPECT_TRUE(deployer->GetInstalledPackageDetails("oskel").empty());
  deployer->RemovePackages({"oskel"}, true, false);
  // Two pkginfo calls, one for the lookup and one from the remove's filtering, and no pkgrm
  // because nothing matched.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"pkginfo -l oskel", "pkginfo -l oskel"}));
  ASSERT_EQ(deployer->GetInstalledPackageDetails("oskel-nosnap").size(), 1u);
  EXPECT_TRUE(IsInstalled("oskel-nosnap"));

  ForgetCalls();
  // An empty name and a name starting with '-' are refused before any tool runs, even when listed
  // after a valid name, so nothing is removed.
  for (const std::string name : {"", "-R/x"}) {
    const std::string refusal = "Invalid package name [" + name + "].";
    EXPECT_EQ(what_of([&] { deployer->GetInstalledPackageDetails(name); }), refusal);
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{name}, std::vector<std::string>{"oskel-nosnap", name}}) {
      EXPECT_EQ(what_of([&] { deployer->RemovePackages(names, true, false); }),
                refusal + "\n--tr:CDeploymentUtils: Failed to filter installed package names.");
    }
  }
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(IsInstalled("oskel-nosnap"));
}

TEST_F(SunSvr4PackageDeployer, ListingEntriesStartTheirLine) {
  std::ofstream(m_root + "/some.pkg") << "x";
  // Every pkginfo call, by file or by name, now prints root/listing, so each case below controls
  // both lookups.
  Script("pkginfo", "/bin/cat " + m_root + "/listing\n");
  auto deployer = MakeDeployer();
  const std::string failure =
      "\n--tr:CSunSvr4PackageDeployer: Failed to parse 'pkginfo' output."
      "\n--tr:CSunSvr4PackageDeployer: Failed to get status of package [" +
      m_root + "/some.pkg].";
  struct SCase {
    std::string listing;
    std::string description;
    std::string version;
    bool installed;
    std::string error;
  } cases[] = {
      {"   PKGINST:  p\n      DESC:  VERSION 9.9 INSTDATE\n   VERSION:  1.0\n", "VERSION 9.9 INSTDATE", "1.0",
       false, ""},
      {"   PKGINST:  p\n      DESC:  d\n  XVERSION:  2\n\tVERSION:\t1.0\r\n  INSTDATE:  today\n", "d", "1.0",
       true, ""},
      {"   PKGINST:  p\n      DESC:\n   VERSION:  1.0\n", "", "", false,
       "Package metadata entry [DESC] is empty."},
      // The runner hands over its lines trimmed, so blanks after the ':' leave the entry empty too.
      {"   PKGINST:  p\n      DESC:   \n   VERSION:  1.0\n", "", "", false,
       "Package metadata entry [DESC] is empty."},
      {"   PKGINST:  p\n   VERSION:  1.0\n", "", "", false,
       "Failed to find package metadata entry with name [DESC]."},
  };
  // Error cases must show the parse failure wrapped in the two trace lines of `failure`. Success
  // cases check the parsed fields and the installed count.
  for (const SCase& c : cases) {
    std::ofstream(m_root + "/listing") << c.listing;
    if (!c.error.empty()) {
      EXPECT_EQ(what_of([&] { deployer->GetPackageDetailsByFilename(m_root + "/some.pkg"); }),
                c.error + failure);
      continue;
    }
    const SLinuxQdPackageTargetStatus details = deployer->GetPackageDetailsByFilename(m_root + "/some.pkg");
    // Name, description and version come from the listing; the fourth argument is empty and the
    // fifth is {}.
    EXPECT_EQ(details, SLinuxQdPackageTargetStatus("p", c.description, c.version, "", {})) << c.listing;
    EXPECT_EQ(deployer->GetInstalledPackageDetails("p").size(), c.installed ? 1u : 0u) << c.listing;
  }

  // The listing parser itself keeps an entry of blanks as an empty value.
  EXPECT_EQ(CSunSvr4PackageDeployer::GetPkgInfoEntry("DESC", "      DESC:   \n"), "");
  EXPECT_EQ(CSunSvr4PackageDeployer::GetPkgInfoEntry("VERSION", "  XVERSION:  2\n\tVERSION:\t1.0\r\n"),
            "1.0");
  // "INSTDATE:" appears only inside the DESC line, so the status is not installed.
  EXPECT_FALSE(
      CSunSvr4PackageDeployer::ParsePackageStatus("PKGINST: p\nDESC: INSTDATE:\nVERSION: 1\n").installed);
}

TEST_F(SunSvr4PackageDeployer, APackageIsKnownByItsOwnNameAndByEveryInstance) {
  // The datastream's header names the package otherwise: pkgadd installs it under its PKG.
  svr4_package::PackageSpec spec = svr4_package::DefaultPackage();
  // The package is built under one name and its datastream header names another instance.
  spec.pkg = "PRBok";
  spec.inst = "PRBalias";
  spec.version = "0.9";
  const std::string file =
      svr4_package::MakeDatastreamOf(m_root + "/usr/bin/pkgtrans", m_root + "/build", {spec}, "alias.pkg");
  auto deployer = MakeDeployer();
  // Read by file, the details carry the instance name from the header.
  EXPECT_EQ(deployer->GetPackageDetailsByFilename(file).Name, "PRBalias");
  ForgetCalls();
  // The full details replace it with the PKG from pkgparam, and the two calls logged show how.
  EXPECT_EQ(deployer->GetAllPackageDetailsByFilename(file),
            std::vector<SLinuxQdPackageTargetStatus>{
                SLinuxQdPackageTargetStatus("PRBok", "Package made by the stand-in tests", "0.9", "", {})});
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"pkginfo -l -d " + file, "pkgparam -d " + file + " PRBalias PKG"}));

  // pkgparam now prints root/parameter. Each case must fail with its own reason, wrapped in the
  // instance and file trace lines.
  Script("pkgparam", "/bin/cat " + m_root + "/parameter\n");
  struct SCase {
    std::string output;
    std::string failure;
  } const cases[] = {
      {"", "Package parameter [PKG] is empty."},
      {"PRBok\nPRBother\n", "Package parameter [PKG] has more than one line."},
      {"PRB*\n", "Invalid package name [PRB*]."},
  };
  for (const SCase& c : cases) {
    std::ofstream(m_root + "/parameter") << c.output;
    EXPECT_EQ(what_of([&] { deployer->GetAllPackageDetailsByFilename(file); }),
              c.failure +
                  "\n--tr:CSunSvr4PackageDeployer: Failed to get the package of instance [PRBalias]."
                  "\n--tr:CSunSvr4PackageDeployer: Failed to get status of package [" +
                  file + "].")
        << c.output;
  }

  // The instances pkgadd gives a package are it and its numbered ones; other packages of the listing
  // are not read beyond their name.
  Script("pkginfo", "/bin/cat " + m_root + "/listing\n");
  // Only PRBok and PRBok.2 are returned. PRBokay, PRBok.2x and "PRBok." are not instances, because
  // a dot must be followed by digits only. PRBok.3 lacks INSTDATE. The non-instances have no DESC
  // but cause no error, so their entries are never parsed.
  std::ofstream(m_root + "/listing")
      << "   PKGINST:  PRBok\n      DESC:  d\n   VERSION:  1.0\n  INSTDATE:  x\n\n"
         "   PKGINST:  PRBokay\n  INSTDATE:  x\n\n"
         "   PKGINST:  PRBok.2\n      DESC:  e\n   VERSION:  2.0\n  INSTDATE:  x\n\n"
         "   PKGINST:  PRBok.2x\n  INSTDATE:  x\n\n"
         "   PKGINST:  PRBok.\n  INSTDATE:  x\n\n"
         "   PKGINST:  PRBok.3\n      DESC:  f\n   VERSION:  3.0\n";
  ForgetCalls();
  EXPECT_EQ(
      deployer->GetInstalledInstancesDetails("PRBok"),
      (std::vector<SLinuxQdPackageTargetStatus>{SLinuxQdPackageTargetStatus("PRBok", "d", "1.0", "", {}),
                                                SLinuxQdPackageTargetStatus("PRBok.2", "e", "2.0", "", {})}));
  // The instances come from a single listing of the pattern "<name>.*".
  EXPECT_EQ(Calls(), std::vector<std::string>{"pkginfo -l PRBok.*"});
  // Here an instance does lack DESC, so the whole lookup fails instead of skipping that instance.
  std::ofstream(m_root + "/listing") << "   PKGINST:  PRBok.4\n   VERSION:  1.0\n  INSTDATE:  x\n";
  EXPECT_EQ(what_of([&] { deployer->GetInstalledInstancesDetails("PRBok"); }),
            "Failed to find package metadata entry with name [DESC]."
            "\n--tr:CSunSvr4PackageDeployer: Failed to parse 'pkginfo' output."
            "\n--tr:CSunSvr4PackageDeployer: Failed to get status of package [PRBok].");

  // The stand-in itself: nothing of the package is installed.
  Wrap("pkginfo");
  EXPECT_TRUE(deployer->GetInstalledInstancesDetails("PRBok").empty());
  ForgetCalls();
  // The '*' is refused before pkginfo can expand it as a pattern.
  EXPECT_EQ(what_of([&] { deployer->GetInstalledInstancesDetails("PRB*"); }), "Invalid package name [PRB*].");
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SunSvr4PackageDeployer, InstallationStopsAtTheFirstFailure) {
  const std::string first = Package("oskelone", "1.0");
  // Its preinstall script writes a DEPLOY_ERROR line to stderr and exits 1, so pkgadd fails on the
  // second file.
  const std::string second =
      Package("oskeltwo", "1.0", {{"preinstall", "echo DEPLOY_ERROR: no room >&2\nexit 1\n"}});
  const std::string third = Package("oskelthree", "1.0");
  auto deployer = MakeDeployer();
  log_lines_t log;
  const SDeployerOperationStatus status =
      deployer->InstallOrUpdatePackagesEx({first, second, third}, SInstallOptions());
  // The Ex variant returns the failure in the status instead of throwing it.
  EXPECT_TRUE(status.exception);
  EXPECT_TRUE(IsInstalled("oskelone"));
  EXPECT_FALSE(IsInstalled("oskeltwo"));
  EXPECT_FALSE(IsInstalled("oskelthree"));
  std::vector<std::string> adds;
  for (const std::string& call : Calls()) {
    if (call.compare(0, 6, "pkgadd") == 0) adds.push_back(call);
  }
  // Two pkgadd calls, for the first and second files; the third is never tried.
  EXPECT_EQ(adds.size(), 2u);
  EXPECT_EQ(log.With("Failed to install or update package [").size(), 1u);
  EXPECT_EQ(log.With("CSunSvr4PackageDeployer: Failed to install or update package [" + second + "]").size(),
            1u);
  EXPECT_EQ(log.With("DeployerOperationStatus:").size(), 1u);
  // The script's DEPLOY_ERROR line is relayed as an ERROR line with its text.
  EXPECT_EQ(log.With("   ERROR: no room").size(), 1u);

  // A downgrade found in the last file: nothing is installed at all.
  ForgetCalls();
  const std::string older = Package("oskelone", "0.9");
  const std::string fourth = Package("oskelfour", "1.0");
  // The version check covers every file before the first pkgadd: fourth comes first but stays
  // uninstalled, because older would downgrade oskelone.
  EXPECT_EQ(what_of([&] {
              deployer->UpdatePackages({fourth, older}, SInstallOptions());
            }),
            "The installed package [oskelone] version [1.0] release [] is greater than the new package "
            "version [0.9] "
            "release []. Downgrade is not possible.");
  for (const std::string& call : Calls()) EXPECT_NE(call.compare(0, 6, "pkgadd"), 0) << call;
  EXPECT_FALSE(IsInstalled("oskelfour"));
}

TEST_F(SunSvr4PackageDeployer, RebootStatusesCountAsSuccess) {
  const std::string first = Package("oskelone", "1.0");
  const std::string second = Package("oskeltwo", "1.0");
  // pkgadd is replaced by a script that prints root/text to stderr when it isn't empty and exits
  // with the code in root/code.
  Script("pkgadd", "read code < " + m_root + "/code\nread text < " + m_root + "/text\n" +
                       "[ -n \"$text\" ] && echo \"$text\" >&2\nexit $code\n");
  auto deployer = MakeDeployer();
  struct SCase {
    std::string code;
    std::string text;
    std::string failure;  // empty: success
    size_t adds;
  } cases[] = {
      {"10", "", "", 2},
      {"20", "", "", 2},
      {"1", "pkgadd: ERROR: boom", "pkgadd: ERROR: boom\n--tr:Child process has failed. Exit code: [1].", 1},
      {"2", "", "Child process has failed. Exit code: [2].", 1},
  };
  for (const SCase& c : cases) {
    std::ofstream(m_root + "/code") << c.code << "\n";
    std::ofstream(m_root + "/text") << c.text << "\n";
    ForgetCalls();
    log_lines_t log;
    const SDeployerOperationStatus status =
        deployer->InstallOrUpdatePackagesEx({first, second}, SInstallOptions());
    // An empty text means the status holds no exception.
    EXPECT_EQ(status.GetExceptionText(), c.failure) << c.code;
    size_t adds = 0;
    for (const std::string& call : Calls()) adds += call.compare(0, 6, "pkgadd") == 0;
    EXPECT_EQ(adds, c.adds) << c.code;
    if (c.failure.empty()) {
      EXPECT_EQ(log.With("   WARNING: reboot required").size(), 2u) << c.code;
    } else {
      try {
        std::rethrow_exception(status.exception);
      } catch (const exc::runtime_exc_t& e) {
        // The rethrown exception carries the tool's exit code.
        EXPECT_EQ(e.get_code(), std::stoi(c.code));
      }
    }
  }
}

TEST_F(SunSvr4PackageDeployer, RealPackageFiles) {
  const std::string fixtures = OSKEL_SVR4_FIXTURES;
  // The sample packages are optional, so the test is skipped where they are absent.
  if (!fs::exists(fixtures + "/CSWcommon.pkg")) GTEST_SKIP() << "no sample packages in " << fixtures;
  const std::string common = fixtures + "/CSWcommon.pkg";
  auto deployer = MakeDeployer();
  EXPECT_EQ(deployer->GetPackageDetailsByFilename(common),
            SLinuxQdPackageTargetStatus("CSWcommon",
                                        "Installs some useful standard CSW filesystem symlinks and files",
                                        "1.5,REV=2010.12.11", "", {}));
  EXPECT_EQ(deployer->GetPackageNameFromFile(common).PackageName, "CSWcommon");
  // The first install succeeds with this version string even though the version type cannot parse
  // it.
  deployer->InstallPackages({common}, SInstallOptions());
  ASSERT_TRUE(IsInstalled("CSWcommon"));

  ForgetCalls();
  // With an installed instance present, the second install fails to parse both versions for the
  // comparison and runs no pkgadd.
  EXPECT_EQ(what_of([&] { deployer->InstallPackages({common}, SInstallOptions()); }),
            "Invalid string [1.5,REV=2010.12.11] format.\n--tr:SVersion: Failed to parse string "
            "[1.5,REV=2010.12.11].");
  for (const std::string& call : Calls()) EXPECT_NE(call.compare(0, 6, "pkgadd"), 0) << call;

  deployer->RemovePackages({"CSWcommon"}, true, false);
  EXPECT_FALSE(IsInstalled("CSWcommon"));
  EXPECT_TRUE(deployer->GetInstalledPackageDetails("CSWcommon").empty());

  const std::string sample = fixtures + "/CSWcas-cpsampleconf.pkg";
  // This package's listing has no DESC entry, so reading its details fails, installing it fails,
  // and nothing is recorded under var/sadm/pkg.
  EXPECT_EQ(what_of([&] { deployer->GetPackageDetailsByFilename(sample); }),
            "Failed to find package metadata entry with name [DESC].\n"
            "--tr:CSunSvr4PackageDeployer: Failed to parse 'pkginfo' output.\n"
            "--tr:CSunSvr4PackageDeployer: Failed to get status of package [" +
                sample + "].");
  EXPECT_NE(what_of([&] { deployer->InstallPackages({sample}, SInstallOptions()); }).find("[DESC]"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(m_root + "/var/sadm/pkg/CSWcas-cpsampleconf"));
}

TEST_F(SunSvr4PackageDeployer, RepositoryOperationsAreNotImplemented) {
  auto deployer = MakeDeployer();
  struct SCase {
    std::function<void()> call;
    std::string text;
  } cases[] = {
      {[&] { deployer->CanRemovePackageWithoutDeps("x"); },
       "Method virtual bool oskelinstaller::CSunSvr4PackageDeployer::CanRemovePackageWithoutDeps(const "
       "string&) is "
       "not implemented."},
      {[&] { deployer->GetPackageNamePatternForFilename(); },
       "Method virtual astr oskelinstaller::CSunSvr4PackageDeployer::GetPackageNamePatternForFilename() is "
       "not "
       "implemented."},
      {[&] { deployer->ImportPublicKey(true, "k"); },
       "Method virtual void oskelinstaller::CSunSvr4PackageDeployer::ImportPublicKey(bool, const string&) is "
       "not "
       "implemented."},
      {[&] { deployer->GetRepositories(); },
       "Method virtual std::vector<oskelinstaller::SRepositoryInfo> "
       "oskelinstaller::CSunSvr4PackageDeployer::GetRepositories() is not implemented.\n"
       "--tr:CSunSvr4PackageDeployer: Failed to get repositories"},
      {[&] { deployer->InstallOrUpdatePackagesByName({"x"}, SInstallOptions()); },
       "Method virtual oskelinstaller::SDeployerOperationStatus "
       "oskelinstaller::CSunSvr4PackageDeployer::InstallOrUpdatePackagesByNameEx(const "
       "std::vector<std::__cxx11::basic_string<char> >&, const oskelinstaller::SInstallOptions&) is not "
       "implemented."},
  };
  // Each of the five calls throws CNotImplExc whose text names the full method signature.
  // GetRepositories adds its own trace line, and InstallOrUpdatePackagesByName fails inside its Ex
  // variant.
  for (const SCase& c : cases) EXPECT_EQ(what_of<exc::CNotImplExc>(c.call), c.text);
  EXPECT_EQ(deployer->GetDeployerType(), ELinuxQdPackageDeployerType::Impersonal);
  EXPECT_TRUE(deployer->IsSystemSupported().isSystemSupported);
  // None of these calls, nor the type and support queries, runs a tool.
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
