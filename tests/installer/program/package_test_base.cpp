/*
 * Shared fixture for the package tests, built around the package names each test file passes in.
 * SetUp skips the test unless it runs as root, and otherwise removes any of those packages still
 * installed; TearDown removes them again. Package and Datastream build package files in the test's
 * temporary folder. Run gives each run its own log folder, which LastLog then reads.
 * InstalledVersion reads the package database under the system root, and RemoveQuietly uses it to
 * choose what to remove.
 */
#include "installer/program/package_test_base.h"

#include <filesystem>
#include <sstream>

#include "support/read_file.h"
#include "text/system_root.h"

namespace installer_test {

namespace fs = std::filesystem;

void package_test_base_t::SetUp() {
  if (geteuid() != 0) GTEST_SKIP() << "the installer runs only as root";
  RemoveQuietly();
}

void package_test_base_t::TearDown() {
  // TearDown still runs after SetUp has skipped the test, so the root check is repeated here to
  // keep pkgrm from running unprivileged.
  if (geteuid() == 0) RemoveQuietly();
}

void package_test_base_t::RemoveQuietly() {
  const std::string admin = m_dir.file("quiet-admin");
  // With this admin file and -n, pkgrm runs without prompting and does not check for packages that
  // depend on the one removed.
  svr4_package::WriteFile(admin, "instance=overwrite\nrdepend=nocheck\n");
  for (const std::string& name : m_names) {
    // Only names with a VERSION in their pkginfo are removed, so names that were never installed
    // start no pkgrm run.
    if (!InstalledVersion(name).empty()) {
      RunProgram({util::system_path("/usr/sbin/pkgrm"), "-n", "-a", admin, name});
    }
  }
}

svr4_package::PackageSpec package_test_base_t::Package(const std::string& name, const std::string& version,
                                                       const std::string& postinstall) {
  svr4_package::PackageSpec spec;
  spec.pkg = name;
  spec.version = version;
  // For Package("PRBa", "1.0") this gives a 0755 folder PRBa and an executable PRBa/tool that
  // prints 1.0.
  spec.items = {{'d', name, "0755", ""}, {'f', name + "/tool", "0755", "#!/bin/sh\necho " + version + "\n"}};
  if (!postinstall.empty()) spec.scripts["postinstall"] = postinstall;
  return spec;
}

std::string package_test_base_t::Datastream(const std::vector<svr4_package::PackageSpec>& specs) {
  // The pre-increment names the files stream1.pkg, stream2.pkg, and so on, so a later call never
  // overwrites an earlier file.
  return svr4_package::MakeDatastreamOf(util::system_path("/usr/bin/pkgtrans"), m_dir.path(), specs,
                                        "stream" + std::to_string(++m_streams) + ".pkg");
}

SProcessResult package_test_base_t::Run(std::vector<std::string> args) {
  // Each call uses the next folder (log1, log2, ...), and the log words go after the command's own
  // arguments.
  const std::vector<std::string> log = NextLogArguments();
  args.insert(args.end(), log.begin(), log.end());
  return RunInstaller(args);
}

std::vector<std::string> package_test_base_t::NextLogArguments() {
  m_log = m_dir.file("log" + std::to_string(++m_runs));
  return {"--log-path", m_log};
}

std::string package_test_base_t::LastLog() const { return read_file(m_log + "/oskelinstaller.log"); }

std::string package_test_base_t::InstalledVersion(const std::string& name) {
  std::istringstream info(read_file(util::system_path("/var/sadm/pkg/" + name + "/pkginfo")));
  for (std::string line; std::getline(info, line);) {
    // rfind(..., 0) == 0 tests for the prefix, and substr(8) drops the eight characters of
    // "VERSION=": "VERSION=1.0" gives "1.0". The first such line wins.
    if (line.rfind("VERSION=", 0) == 0) return line.substr(8);
  }
  return "";
}

std::vector<std::string> package_test_base_t::AdminFilesLeft() {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(util::system_path("/tmp"))) {
    const std::string name = entry.path().filename().string();
    // The tests expect this list to be empty after the program runs.
    if (name.rfind(".oskel-installation-settings", 0) == 0) left.push_back(name);
  }
  return left;
}

}  // namespace installer_test
