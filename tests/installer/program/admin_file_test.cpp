// The admin file that the package tools read is made in the system root's tmp; when it cannot be
// made, the error names the path that was tried and why it failed.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "installer/program/package_test_base.h"
#include "support/strict_xml.h"
#include "text/system_root.h"

namespace {

namespace fs = std::filesystem;

using installer_test::InstallerPath;
using installer_test::RunProgram;
using installer_test::SProcessResult;

const char kName[] = "PRBadmin";

// The system root's tmp replaced for the scope: moved aside, and put back at its end.
class tmp_aside_t {
 public:
  tmp_aside_t() { fs::rename(m_tmp, m_aside); }
  ~tmp_aside_t() {
    std::error_code ignored;
    fs::remove(m_tmp, ignored);
    fs::rename(m_aside, m_tmp, ignored);
  }
  tmp_aside_t(const tmp_aside_t&) = delete;
  tmp_aside_t& operator=(const tmp_aside_t&) = delete;

 private:
  const std::string m_tmp = util::system_path("/tmp");
  const std::string m_aside = util::system_path("/tmp.aside");
};

// The words that run the rest of a command line with the system root's tmp mounted read-only, in a
// mount namespace of its own.
std::vector<std::string> WithReadOnlyTmp() {
  return {"/usr/bin/unshare",
          "--mount",
          "--propagation",
          "private",
          "/bin/sh",
          "-c",
          "tmp=$1; shift; mount --bind \"$tmp\" \"$tmp\" && mount -o remount,bind,ro \"$tmp\" \"$tmp\" && "
          "exec \"$@\"",
          "sh",
          util::system_path("/tmp")};
}

class AdminFile : public installer_test::package_test_base_t {
 protected:
  AdminFile() : package_test_base_t({kName}) {}
};

TEST_F(AdminFile, AnAdminFileThatCannotBeMadeFailsWithThePathTriedAndTheReason) {
  const std::string file = Datastream({Package(kName, "1.0")});
  std::vector<std::string> args{"install-packages", "--packages", file};
  for (const std::string& word : NextLogArguments()) args.push_back(word);

  // Read-only needs a mount of its own: root writes anywhere else.
  std::vector<std::string> probe = WithReadOnlyTmp();
  probe.push_back("/bin/true");
  const SProcessResult mounted = RunProgram(probe);

  struct Case {
    std::string tmp;
    int error;
  } const cases[] = {{"missing", ENOENT}, {"a plain file", ENOTDIR}, {"read-only", EROFS}};
  for (const Case& c : cases) {
    SProcessResult result;
    if (c.error == EROFS) {
      if (mounted.status != 0) continue;
      std::vector<std::string> argv = WithReadOnlyTmp();
      argv.push_back(InstallerPath());
      argv.insert(argv.end(), args.begin(), args.end());
      result = RunProgram(argv);
    } else {
      tmp_aside_t aside;
      if (c.error == ENOTDIR) svr4_package::WriteFile(util::system_path("/tmp"), "not a folder\n");
      result = RunProgram([&] {
        std::vector<std::string> argv{InstallerPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
      }());
    }
    EXPECT_EQ(1, result.status) << c.tmp;
    const strict_xml::document_t document = strict_xml::Read(result.out);
    ASSERT_EQ("", document.error) << c.tmp << ": " << result.out;
    const std::string message = document.root.Attribute("message").value_or("");
    const std::regex expected(
        std::string(std::strerror(c.error)) + "\nCSunSvr4PackageDeployer: Failed to open file \\[" +
        util::system_path("/tmp") + "/\\.oskel-installation-settings-[A-Za-z0-9]{6}\\.cfg\\] for writing\\.");
    EXPECT_TRUE(std::regex_match(message, expected)) << c.tmp << ": " << message;
  }
  EXPECT_EQ(std::vector<std::string>{}, AdminFilesLeft());
  if (mounted.status != 0) {
    GTEST_SKIP() << "the read-only case needs a mount namespace, which this machine refuses: " << mounted.err;
  }
}

}  // namespace
