// The documents the program prints are read as XML by orchestrators and by the API client. Whatever
// bytes reach them from outside (an argument, a package's details, a packaging script's standard
// error), a strict XML 1.0 reader accepts them and finds U+FFFD where bytes were that XML cannot hold;
// the lines of a message read as the lines they were.

#include <string>

#include <gtest/gtest.h>
#include <boost/algorithm/string/replace.hpp>

#include "installer/program/package_test_base.h"
#include "support/read_file.h"
#include "support/strict_xml.h"
#include "support/write_file.h"
#include "text/system_root.h"

namespace {

using installer_test::SProcessResult;

const char kPackage[] = "xmldocs";
const std::string kReplacement = "\xEF\xBF\xBD";

class PrintedDocuments : public installer_test::package_test_base_t {
 protected:
  PrintedDocuments() : package_test_base_t({kPackage}) {}

  static std::string Record() { return util::system_path(std::string("/var/sadm/pkg/") + kPackage); }

  // The package file of a package whose postinstall script is `postinstall`.
  std::string MakePackage(const std::string& postinstall) {
    return Datastream({Package(kPackage, "1.0", postinstall)});
  }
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
