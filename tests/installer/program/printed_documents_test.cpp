// The documents the program prints are read as XML by orchestrators and by the API client. Whatever
// bytes reach them from outside (an argument, a package's details, a packaging script's standard
// error), a strict XML 1.0 reader accepts them and finds U+FFFD where bytes were that XML cannot hold;
// the lines of a message read as the lines they were.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/algorithm/string/replace.hpp>

#include "installer/program/installer_process.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "support/strict_xml.h"
#include "support/svr4_package.h"
#include "support/write_file.h"
#include "text/system_root.h"

namespace {

namespace fs = std::filesystem;

using installer_test::RunInstaller;
using installer_test::RunProgram;
using installer_test::SProcessResult;

const char kPackage[] = "xmldocs";
const std::string kReplacement = "\xEF\xBF\xBD";

class PrintedDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the installer runs only as root";
    Remove();
  }
  void TearDown() override {
    if (geteuid() == 0) Remove();
  }

  static std::string Record() { return util::system_path(std::string("/var/sadm/pkg/") + kPackage); }

  void Remove() {
    if (!fs::exists(Record())) return;
    const std::string admin = m_dir.file("admin");
    write_file(admin, "instance=overwrite\nrdepend=nocheck\n");
    RunProgram({util::system_path("/usr/sbin/pkgrm"), "-n", "-a", admin, kPackage});
  }

  // The package file of a package whose postinstall script is `postinstall`.
  std::string MakePackage(const std::string& postinstall) {
    svr4_package::PackageSpec spec;
    spec.pkg = kPackage;
    spec.items = {{'d', "bin", "0755", ""}};
    spec.scripts["postinstall"] = postinstall;
    return svr4_package::MakeDatastream(util::system_path("/usr/bin/pkgtrans"), m_dir.path(), spec);
  }

  SProcessResult Run(std::vector<std::string> args) {
    args.push_back("--log-path");
    args.push_back(m_dir.file("log"));
    return RunInstaller(args);
  }

  scoped_temp_dir_t m_dir;
};

TEST_F(PrintedDocuments, AnArgumentThatIsNotUtf8) {
  const SProcessResult result = Run({"\xff\xfe"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(strict_xml::IsWellFormed(result.out));
  EXPECT_EQ(result.out,
            "<XmlData type=\"Exception\" exceptionType=\"GenericExc\" message=\"Unknown argument: [" +
                kReplacement + kReplacement + "].\"/>\n\n");
}

TEST_F(PrintedDocuments, AControlCharacterOnAFailingScriptsStandardError) {
  const SProcessResult result =
      Run({"install-packages", "--packages", MakePackage("printf 'bad \\001 byte\\n' >&2\nexit 1\n")});
  EXPECT_EQ(result.status, 1);
  const strict_xml::document_t document = strict_xml::Read(result.out);
  ASSERT_EQ(document.error, "") << result.out;
  EXPECT_NE(document.root.Attribute("message").value_or("").find("bad " + kReplacement + " byte"),
            std::string::npos)
      << result.out;
}

TEST_F(PrintedDocuments, TheLinesAFailingScriptPrintsOnStandardError) {
  const SProcessResult result = Run({"install-packages", "--packages",
                                     MakePackage("echo one >&2\necho two >&2\necho three >&2\nexit 1\n")});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find(" message=\"one&#xA;two&#xA;three&#xA;"), std::string::npos) << result.out;
  const strict_xml::document_t document = strict_xml::Read(result.out);
  ASSERT_EQ(document.error, "") << result.out;
  EXPECT_EQ(document.root.Attribute("message").value_or("").rfind("one\ntwo\nthree\n", 0), 0u) << result.out;
}

TEST_F(PrintedDocuments, APackageDescriptionThatIsNotUtf8) {
  ASSERT_EQ(Run({"install-packages", "--packages", MakePackage("exit 0\n")}).status, 0);
  std::string info = read_file(Record() + "/pkginfo");
  boost::replace_all(info, "DESC=Package made by the stand-in tests", "DESC=made \xff\xfe here");
  write_file(Record() + "/pkginfo", info);

  const SProcessResult result = Run({"check-package-name", "--name", kPackage});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(strict_xml::IsWellFormed(result.out));
  EXPECT_EQ(
      result.out,
      "<LinuxQdPackageTargetStatusVec><LinuxQdPackageTargetStatus Name=\"xmldocs\" Description=\"made " +
          kReplacement + kReplacement +
          " here\" VersionStr=\"1.0\" Release=\"\"><Conflicts /></LinuxQdPackageTargetStatus>"
          "</LinuxQdPackageTargetStatusVec>\n");
}

}  // namespace
