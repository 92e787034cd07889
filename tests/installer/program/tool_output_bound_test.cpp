// A packaging tool may print without bound: the program carries only the end of its output into the
// failure it reports, and its log keeps to its size limit while the output is logged.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "installer/program/package_test_base.h"
#include "installer/program/sysroot_file_guard.h"
#include "text/system_root.h"

namespace {

namespace fs = std::filesystem;

using installer_test::SProcessResult;

const uint64_t kLogLimit = 1 << 20;
// The longest record of the run: one line of the script's output with its prefix.
const uint64_t kLineBytes = 128 << 10;
const uint64_t kLongestRecord = kLineBytes + 256;

class ToolOutputBound : public installer_test::package_test_base_t {
 protected:
  ToolOutputBound() : package_test_base_t({"PRBloud"}) {}
};

TEST_F(ToolOutputBound, AFailingScriptThatPrints30MegabytesGivesAShortDocumentAndABoundedLog) {
  installer_test::sysroot_file_guard_t options(util::system_path("/etc/OskelAgentConfig"));
  options.Write("AgentMaxLogSize = " + std::to_string(kLogLimit) + "\nAgentMaxLogCount = 3\n");
  // 240 lines of 128 KiB, 30 MiB in all, on standard error, then a short last line.
  const std::string script = "line=$(head -c " + std::to_string(kLineBytes) +
                             " /dev/zero | tr '\\000' x)\n"
                             "i=0\n"
                             "while [ $i -lt 240 ]; do echo \"$line\"; i=$((i+1)); done >&2\n"
                             "echo 'the last line of the output' >&2\n"
                             "exit 1\n";
  const SProcessResult result =
      Run({"install-packages", "--packages", Datastream({Package("PRBloud", "1.0", script)})});
  EXPECT_EQ(result.status, 1);
  EXPECT_LT(result.out.size(), 100u << 10);
  EXPECT_EQ(result.out.rfind("<XmlData type=\"Exception\"", 0), 0u) << result.out.substr(0, 200);
  EXPECT_NE(result.out.find(" cut ...]"), std::string::npos);
  EXPECT_NE(result.out.find("the last line of the output"), std::string::npos);

  const std::string log = LastLogFolder() + "/oskelinstaller.log";
  EXPECT_LE(fs::file_size(log), kLogLimit + kLongestRecord);
  EXPECT_TRUE(fs::exists(log + ".gz"));
}

}  // namespace
