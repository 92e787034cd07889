// The agent-id cache lives as long as the process: CTest runs every test here in a process of its
// own, so each scenario starts with no id.
#include "posixsysteminfolib/agent_id.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fs/fs_objects.h"
#include "host_conf_guard.h"
#include "posixsysteminfolib/hardware_uuid.h"
#include "support/file_mode.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"
#include "text/system_root.h"

namespace {

using posixsysteminfolib_test::host_conf_guard_t;

// Lower-case UUID text, so it can be compared directly with what guid_to_string returns.
const char kFileId[] = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

// Reads the file in binary mode so that line feeds and carriage returns are compared exactly as
// written.
std::string content_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The second call names another, absent path yet returns the same id, and each log line appears
// once: the first result is cached for the process, and later paths are neither read nor created.
TEST(AgentId, ABracedIdInTheFileIsTakenAndKeptForTheProcess) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("oskelagentid");
  std::ofstream(path) << "{" << kFileId << "}\n";
  log_lines_t log;
  EXPECT_EQ(kFileId, util::guid_to_string(posixsysteminfolib::GetAgentId(path)));
  EXPECT_EQ(kFileId, util::guid_to_string(posixsysteminfolib::GetAgentId(dir.file("other"))));
  EXPECT_EQ(1u, log.With("Looking for existing agent id in file").size());
  EXPECT_EQ(1u, log.With("Existing agent id found in agent file " + path + ": {" + kFileId + "}.").size());
  EXPECT_EQ(1u, log.With(std::string("Hardware UUID: {") + kFileId + "}").size());
  EXPECT_FALSE(util::fs_exists(dir.file("other")));
}

// Braces are optional, and more than one trailing line feed is trimmed.
TEST(AgentId, TheBareFormWithSeveralLineFeedsReadsTheSame) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("oskelagentid");
  std::ofstream(path) << kFileId << "\n\n";
  EXPECT_EQ(kFileId, util::guid_to_string(posixsysteminfolib::GetAgentId(path)));
}

// A carriage return is not trimmed, so the UUID conversion fails and the call throws; the file is
// left unchanged rather than replaced by a generated id.
TEST(AgentId, ACarriageReturnMakesTheFileUnreadableAndNothingIsGenerated) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("oskelagentid");
  std::ofstream(path) << "{" << kFileId << "}\r\n";
  const std::string failure = what_of([&] { posixsysteminfolib::GetAgentId(path); });
  // A result of 0 means the message begins with this text; the converted text between the bracket
  // and the tail is not checked.
  EXPECT_EQ(0u, failure.find("Failed to read '" + path + "', reason: 'Failed to convert ["));
  const std::string tail = " to UUID.'\n--tr:Failed to get agent uuid from file [" + path + "].";
  ASSERT_GE(failure.size(), tail.size());
  EXPECT_EQ(tail, failure.substr(failure.size() - tail.size()));
  EXPECT_EQ("{" + std::string(kFileId) + "}\r\n", content_of(path));

  // The failed call left no id behind.
  const std::string good = dir.file("good");
  std::ofstream(good) << kFileId << "\n";
  EXPECT_EQ(kFileId, util::guid_to_string(posixsysteminfolib::GetAgentId(good)));
}

// With no agent file, the hardware UUID from the host facts is used, lower-cased. The first byte
// 0x4c shows that the printed order is kept, where SwapGuidByteOrder would give 0x44. Nothing is
// written, and etc is not created.
TEST(AgentId, WithoutAFileTheSmbiosUuidIsTheIdAsPrinted) {
  host_conf_guard_t hostConf;
  hostConf.Write("zonename=global\nuuid=4C4C4544-0031-3510-8052-B4C04F4B4E31\n");
  scoped_temp_dir_t dir;
  const std::string path = dir.file("etc/oskelagentid");
  log_lines_t log;
  const GUID& id = posixsysteminfolib::GetAgentId(path);
  EXPECT_EQ("4c4c4544-0031-3510-8052-b4c04f4b4e31", util::guid_to_string(id));
  EXPECT_EQ(0x4c, id.bytes[0]);
  EXPECT_EQ(1u, log.With("Hardware UUID: {4c4c4544-0031-3510-8052-b4c04f4b4e31}").size());
  EXPECT_EQ(1u, log.With("Existing agent id was not found in file.").size());
  EXPECT_FALSE(util::fs_exists(dir.file("etc")));
}

// Zone lines are matched by substring: z1 occurs in the z10 line, which comes first, so the z10
// UUID is returned.
TEST(AgentId, InAZoneTheFirstListingLineContainingItsNameGivesTheUuid) {
  host_conf_guard_t hostConf;
  hostConf.Write(
      "zonename=z1\n"
      "zone=0:global:running:/::solaris:shared:-:none:\n"
      "zone=2:z10:running:/zones/z10:aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee:solaris:excl:-:none:\n"
      "zone=1:z1:running:/zones/z1:11111111-2222-3333-4444-555555555555:solaris:excl:-:none:\n");
  scoped_temp_dir_t dir;
  EXPECT_EQ("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
            util::guid_to_string(posixsysteminfolib::GetAgentId(dir.file("oskelagentid"))));
}

// The hardware UUID is one digit short, so a warning is logged and a new id is generated. It is
// stored braced with one line feed, and missing directories are created. The modes 0644 and 0755
// do not follow the 077 umask.
TEST(AgentId, AMalformedHardwareUuidMakesANewIdThatIsStored) {
  host_conf_guard_t hostConf;
  hostConf.Write("zonename=global\nuuid=4C4C4544-0031-3510-8052-B4C04F4B4E3\n");
  scoped_temp_dir_t dir;
  const std::string path = dir.file("a/b/oskelagentid");
  scoped_umask_t mask(077);
  log_lines_t log;
  const GUID id = posixsysteminfolib::GetAgentId(path);
  EXPECT_FALSE(util::guid_is_null(id));
  EXPECT_EQ(1u, log.With("WARN|Failed to parse system UUID: Incorrect format of UUID string.").size());
  EXPECT_EQ(1u, log.With("Unable to find existing Hardware UUID, generating new UUID.").size());
  EXPECT_EQ(util::guid_to_braced_string(id) + "\n", content_of(path));
  EXPECT_EQ(0644u, mode_of(path));
  EXPECT_EQ(0755u, mode_of(dir.file("a")));
  EXPECT_EQ(0755u, mode_of(dir.file("a/b")));
}

// An empty hardware UUID leads to generation. Storing through the dangling link throws, yet the id
// is cached: the next call, on another path, returns a non-null id without writing a file.
TEST(AgentId, AGeneratedIdIsKeptEvenWhenItCannotBeStored) {
  host_conf_guard_t hostConf;
  hostConf.Write("zonename=global\nuuid=\n");
  scoped_temp_dir_t dir;
  // The directory is a dangling link: the file counts as absent, and creating it fails.
  ASSERT_EQ(0, ::symlink(dir.file("gone").c_str(), dir.file("etc").c_str()));
  const std::string path = dir.file("etc/oskelagentid");
  const std::string failure = what_of([&] { posixsysteminfolib::GetAgentId(path); });
  EXPECT_NE(std::string::npos, failure.find("No such file or directory")) << failure;
  const GUID kept = posixsysteminfolib::GetAgentId(dir.file("other"));
  EXPECT_FALSE(util::guid_is_null(kept));
  EXPECT_FALSE(util::fs_exists(dir.file("other")));
}

// A UUID: line with only blanks after the key is passed over, and the later value is trimmed; an
// output with no value throws, naming the command.
TEST(HardwareUuid, ToolOutputsAreReadAsTheHostShowsThem) {
  EXPECT_EQ("abc", posixsysteminfolib::GetBiosUuid("printf 'x\\n  UUID:   \\n  UUID:  abc  \\n'", "UUID:"));
  EXPECT_EQ("Output of [printf 'UUID:\\n'] doesn't contain bios UUID",
            what_of([] { posixsysteminfolib::GetBiosUuid("printf 'UUID:\\n'", "UUID:"); }));
  EXPECT_EQ(util::system_path("/usr/sbin/smbios"), posixsysteminfolib::FindSystemCommand("smbios"));
  EXPECT_EQ(util::system_path("/usr/bin/zonename"), posixsysteminfolib::FindSystemCommand("zonename"));
  EXPECT_EQ("Failed to find command [oskel-no-tool] full path.",
            what_of([] { posixsysteminfolib::FindSystemCommand("oskel-no-tool"); }));

  // A matching zone line with too few fields is a parse error, and a name with no line is a lookup
  // error. GetHardwareAgentId catches the parse error, logs a warning and returns a null GUID.
  host_conf_guard_t hostConf;
  hostConf.Write("zonename=z1\nzone=1:z1:running\n");
  EXPECT_EQ("Failed to parse zone info: [1:z1:running]",
            what_of([] { posixsysteminfolib::GetZoneUuid("z1"); }));
  EXPECT_EQ("Failed to find zone info for zonename [z2]",
            what_of([] { posixsysteminfolib::GetZoneUuid("z2"); }));
  log_lines_t log;
  EXPECT_TRUE(util::guid_is_null(posixsysteminfolib::GetHardwareAgentId()));
  EXPECT_EQ(1u, log.With("WARN|Can't get bios UUID: Failed to parse zone info: [1:z1:running].").size());
}

// IsUuidText wants 8-4-4-4-12 hex digits in either case. SwapGuidByteOrder reverses the first four
// bytes and each of the next two pairs, leaving the last eight: 00112233 becomes 33221100, and
// swapping twice restores the input.
TEST(HardwareUuid, TextCheckAndByteOrder) {
  EXPECT_TRUE(posixsysteminfolib::IsUuidText("4C4C4544-0031-3510-8052-b4c04f4b4e31"));
  for (const char* bad : {"4C4C4544-0031-3510-8052-B4C04F4B4E3", "4C4C4544-0031-3510-8052-B4C04F4B4E3G",
                          "4C4C4544+0031-3510-8052-B4C04F4B4E31", "4C4C45440-031-3510-8052-B4C04F4B4E31"}) {
    EXPECT_FALSE(posixsysteminfolib::IsUuidText(bad)) << bad;
  }
  const GUID guid(std::string("00112233-4455-6677-8899-aabbccddeeff"));
  const GUID swapped = posixsysteminfolib::SwapGuidByteOrder(guid);
  EXPECT_EQ("33221100-5544-7766-8899-aabbccddeeff", util::guid_to_string(swapped));
  EXPECT_TRUE(guid == posixsysteminfolib::SwapGuidByteOrder(swapped));
}

}  // namespace
