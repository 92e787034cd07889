// The Linux release-file readers and detections: nothing in the installer calls them, but they are
// part of the library.

#include <gtest/gtest.h>

#include <fstream>

#include "posixsysteminfolib/distribution_detector.h"
#include "posixsysteminfolib/os_release_info.h"
#include "posixsysteminfolib/system_release_info.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

namespace {

using posixsysteminfolib::system::CDistributionDetector;
using posixsysteminfolib::system::EOsType;
using posixsysteminfolib::system::SOsReleaseInfo;
using posixsysteminfolib::system::SSystemReleaseInfo;

// Writes the content unchanged, overwriting any file of that name, and returns the path for the
// reader under test.
std::string WriteFile(const scoped_temp_dir_t& dir, const std::string& name, const std::string& content) {
  const std::string path = dir.file(name);
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Quotes around values are dropped, and a key the content lacks reads as the text unknown.
TEST(OsReleaseInfo, AbsentKeysReadAsUnknown) {
  const SOsReleaseInfo info =
      SOsReleaseInfo::FromContent("NAME=\"Oracle Linux Server\"\nID=\"ol\"\nVERSION_ID=\"8.6\"\n");
  EXPECT_EQ(info.name, "Oracle Linux Server");
  EXPECT_EQ(info.id, "ol");
  EXPECT_EQ(info.versionId, "8.6");
  EXPECT_EQ(info.version, "unknown");
  EXPECT_EQ(info.versionCodename, "unknown");
  EXPECT_EQ(info.prettyName, "unknown");
}

// FromContent throws with the content in its trace. TryFromContent logs a warning instead and
// returns unknown in every field but prettyName, which stays empty.
TEST(OsReleaseInfo, VersionIdIsMandatory) {
  const std::string content = "NAME=x\nID=y";
  const std::string missing = "Cannot find the mandatory `VERSION_ID` field in the os-release file";
  EXPECT_EQ(what_of([&] { SOsReleaseInfo::FromContent(content); }),
            missing + "\n--tr:Failed to parse content: " + content);

  log_lines_t log;
  const SOsReleaseInfo fallback = SOsReleaseInfo::TryFromContent(content);
  for (const std::string* field :
       {&fallback.name, &fallback.id, &fallback.version, &fallback.versionId, &fallback.versionCodename}) {
    EXPECT_EQ(*field, "unknown");
  }
  EXPECT_EQ(fallback.prettyName, "");
  EXPECT_EQ(log.With("posix_sys| WARN|"),
            (std::vector<std::string>{"posix_sys| WARN|Failed to parse content NAME=x"}));
}

// FromFile puts the path in both the message and the trace. TryFromFile on a missing file falls
// back to unknown, prettyName included, unlike the content fallback.
TEST(OsReleaseInfo, FileFormsAddThePath) {
  scoped_temp_dir_t dir;
  const std::string good =
      WriteFile(dir, "os-release", "ID=ubuntu\nVERSION_ID=\"22.04\"\nPRETTY_NAME=\"U\"\n");
  EXPECT_EQ(SOsReleaseInfo::FromFile(good, false).prettyName, "U");

  const std::string bad = WriteFile(dir, "bad", "ID=ubuntu\n");
  EXPECT_EQ(what_of([&] { SOsReleaseInfo::FromFile(bad, false); }),
            "Cannot find the mandatory `VERSION_ID` field in the os-release file\n"
            "Failed to parse file " +
                bad + "\n--tr:Failed to parse file " + bad);
  const SOsReleaseInfo fallback = SOsReleaseInfo::TryFromFile(dir.file("missing"), true);
  EXPECT_EQ(fallback.prettyName, "unknown");
  EXPECT_EQ(fallback.versionId, "unknown");
}

// Each case rewrites the same file. The type comes from ID, but centos reads as Unknown. A
// Tumbleweed snapshot number yields the default version, and 22.04 gives 22.4.
TEST(OsReleaseInfo, DetectionAppliesTheTypeRules) {
  scoped_temp_dir_t dir;
  struct Case {
    std::string content;
    EOsType type;
    SVersion version;
  } cases[] = {
      {"NAME=\"Oracle Linux Server\"\nID=\"ol\"\nVERSION_ID=\"8.6\"", EOsType::Ol, SVersion(8, 6, 0, 0)},
      {"NAME=\"CentOS Stream\"\nID=centos\nVERSION_ID=9", EOsType::Unknown, SVersion(9, 0, 0, 0)},
      {"NAME=\"openSUSE Tumbleweed\"\nID=opensuse-tumbleweed\nVERSION_ID=20240101",
       EOsType::OpensuseTumbleweed, SVersion()},
      {"NAME=Ubuntu\nID=ubuntu\nVERSION_ID=\"22.04\"", EOsType::Ubuntu, SVersion(22, 4, 0, 0)},
  };
  for (const Case& c : cases) {
    const auto info = CDistributionDetector::DetectFromOsRelease(WriteFile(dir, "os-release", c.content));
    EXPECT_EQ(info->osType, c.type) << c.content;
    EXPECT_EQ(info->version, c.version) << c.content;
  }
}

// The id is taken from the text: rhel for Red Hat, ol for Oracle Linux, and CentOS as spelled. The
// version is the number after release, padded to four fields, and leading blanks and CR LF are
// ignored.
TEST(SystemReleaseInfo, ReadsIdentifierVersionAndDisplayName) {
  struct Case {
    std::string content;
    std::string id, version;
  } cases[] = {
      {"Red Hat Enterprise Linux Server release 7.9 (Maipo)\n", "rhel", "7.9.0.0"},
      {"CentOS Linux release 7.9.2009 (Core)", "CentOS", "7.9.2009.0"},
      {"  Oracle Linux Server release 6.10\r\n", "ol", "6.10.0.0"},
  };
  for (const Case& c : cases) {
    const SSystemReleaseInfo info = SSystemReleaseInfo::FromContent(c.content);
    EXPECT_EQ(info.id, c.id);
    EXPECT_EQ(info.version, c.version);
  }
  // prettyName is the line with the leading tab and the trailing CR LF removed.
  EXPECT_EQ(SSystemReleaseInfo::FromContent("\tCentOS Linux release 7.9.2009 (Core)\r\n").prettyName,
            "CentOS Linux release 7.9.2009 (Core)");
}

TEST(SystemReleaseInfo, FailuresNameTheContent) {
  // A line of another layout fails naming the content; a known layout with no version fails in the
  // version step with its own trace.
  EXPECT_EQ(what_of([] { SSystemReleaseInfo::FromContent("Debian GNU/Linux 12"); }),
            "Failed to parse SSystemReleaseInfo from Debian GNU/Linux 12");
  EXPECT_EQ(what_of([] { SSystemReleaseInfo::FromContent("CentOS Linux release (Core)"); }),
            "No version found in the file: CentOS Linux release (Core)\n"
            "--tr:CSystemReleaseInfo: Failed to get version from string: CentOS Linux release (Core).");
  // The first word made of digits and dots decides, even when it does not parse.
  EXPECT_EQ(what_of([] { SSystemReleaseInfo::FromContent("CentOS . 7.9"); }),
            "Cannot convert string value to unsigned integer. Given string: [].\n"
            "--tr:SVersion: Failed to parse string [.].\n"
            "--tr:CSystemReleaseInfo: Failed to get version from string: CentOS . 7.9.");

  log_lines_t log;
  // The fallback is empty in every field, unlike the unknown texts of the os-release fallback.
  const SSystemReleaseInfo fallback = SSystemReleaseInfo::TryFromContent("nothing");
  EXPECT_EQ(fallback.id + fallback.version + fallback.prettyName, "");
  EXPECT_EQ(log.With("posix_sys| WARN|"),
            (std::vector<std::string>{"posix_sys| WARN|Failed to parse content: nothing"}));
}

// The type follows the id found in the text. The name is Red Hat's full product text but only
// CentOS for the CentOS line, and prettyName is the line without its line feed.
TEST(SystemReleaseInfo, DetectionNamesTheFamily) {
  scoped_temp_dir_t dir;
  const auto rhel = CDistributionDetector::DetectFromSystemRelease(
      WriteFile(dir, "system-release", "Red Hat Enterprise Linux Server release 7.9 (Maipo)\n"),
      EOsType::Unknown);
  EXPECT_EQ(rhel->name, "Red Hat Enterprise Linux Server");
  EXPECT_EQ(rhel->osType, EOsType::Rhel);
  EXPECT_EQ(rhel->version, SVersion(7, 9, 0, 0));
  EXPECT_EQ(rhel->prettyName, "Red Hat Enterprise Linux Server release 7.9 (Maipo)");

  const auto centos = CDistributionDetector::DetectFromSystemRelease(
      WriteFile(dir, "centos-release", "CentOS Linux release 7.9.2009 (Core)"), EOsType::Unknown);
  EXPECT_EQ(centos->name, "CentOS");
  EXPECT_EQ(centos->osType, EOsType::Centos);
  EXPECT_EQ(centos->version, SVersion(7, 9, 2009, 0));

  log_lines_t log;
  const std::string missing = dir.file("missing");
  // A missing file gives the same empty fallback, with a warning naming the path.
  const SSystemReleaseInfo fallback = SSystemReleaseInfo::TryFromFile(missing);
  EXPECT_EQ(fallback.id + fallback.version + fallback.prettyName, "");
  EXPECT_EQ(log.With("posix_sys| WARN|"),
            (std::vector<std::string>{"posix_sys| WARN|Failed to parse file " + missing}));
}

// Dot-separated parts fill up to four fields, and a non-numeric or empty part counts as 0. 65537
// gives 1, wrapping at 65536, while the empty string fails with its message repeated as the trace.
TEST(DistributionDetector, ParseVersionIsLenient) {
  struct Case {
    std::string text;
    SVersion expected;
  } cases[] = {{"22.04", SVersion(22, 4, 0, 0)},  {"1.2.3.4.5", SVersion(1, 2, 3, 4)},
               {"8", SVersion(8, 0, 0, 0)},       {"7.x.3", SVersion(7, 0, 3, 0)},
               {"65537.1", SVersion(1, 1, 0, 0)}, {"1..2", SVersion(1, 0, 2, 0)}};
  for (const Case& c : cases) EXPECT_EQ(CDistributionDetector::ParseVersion(c.text), c.expected) << c.text;
  EXPECT_EQ(what_of([] { CDistributionDetector::ParseVersion(""); }),
            "Failed to parse version from string \n--tr:Failed to parse version from string ");
}

}  // namespace
