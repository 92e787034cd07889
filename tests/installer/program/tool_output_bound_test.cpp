// A packaging tool may print without bound: the program carries only the end of its output into the
// failure it reports, and its log keeps to its size limit while the output is logged. The tools that
// answer a query (pkginfo, pkgparam, which, uname) and svcadm are read up to a bound, past which what
// they print is an error.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "installer/program/fake_tool.h"
#include "installer/program/package_test_base.h"
#include "installer/program/sysroot_file_guard.h"
#include "support/strict_xml.h"
#include "text/system_root.h"

namespace {

namespace fs = std::filesystem;

using installer_test::fake_tool_t;
using installer_test::SProcessResult;

const uint64_t kLogLimit = 1 << 20;
// The longest record of the run: one line of the script's output with its prefix.
const uint64_t kLineBytes = 128 << 10;
const uint64_t kLongestRecord = kLineBytes + 256;

class ToolOutputBound : public installer_test::package_test_base_t {
 protected:
  ToolOutputBound() : package_test_base_t({"PRBloud", "PRBbig"}) {}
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

// 100 MB of answer on one line, from a query tool or svcadm in place of the stand-in: the program fails
// with a document that names the tool, and holds no more memory at its peak than a run with a normal
// answer.
TEST_F(ToolOutputBound, AQueryAnswerOf100MegabytesOnOneLineIsAnErrorNamingTheToolAtNoCostInMemory) {
  const std::string pkginfo = util::system_path("/usr/bin/pkginfo");
  const std::string pkgparam = util::system_path("/usr/bin/pkgparam");
  // Not in the system root: the one there comes before the machine's own on the PATH it is looked up in.
  const std::string which = util::system_path("/usr/bin/which");
  const std::string uname = util::system_path("/usr/bin/uname");
  const std::string svcadm = util::system_path("/usr/sbin/svcadm");
  installer_test::sysroot_file_guard_t services(util::system_path("/var/svc/services"));
  const std::string file = Datastream({Package("PRBbig", "1.0")});
  // Runs as they go with the stand-ins' own answers: the peaks a bounded answer is held to.
  long normalPeakKiB = 0;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check-package-name", "--name", "PRBbig"},
        std::vector<std::string>{"install-packages", "--packages", file},
        std::vector<std::string>{"start-service"}}) {
    const SProcessResult normal = Run(args);
    ASSERT_EQ(0, normal.status) << normal.out;
    normalPeakKiB = std::max(normalPeakKiB, normal.peakKiB);
  }
  const char kHundredMegabytes[] = "head -c 100000000 /dev/zero | tr '\\000' x";

  struct Case {
    std::string tool;
    std::string script;
    std::vector<std::string> args;
    std::string message;
  } const cases[] = {
      {pkgparam,
       kHundredMegabytes,
       {"update-packages", "--packages", file},
       "The standard output of command [/usr/bin/env -i, " + pkgparam + ", -d, " + file +
           ", PRBbig, PKG] is longer than [65536] bytes."},
      {pkginfo,
       kHundredMegabytes,
       {"install-packages", "--packages", file},
       "The standard output of command [/usr/bin/env -i, " + pkginfo + ", -l, -d, " + file +
           "] is longer than [65536] bytes."},
      // Not even a "not found" at its start makes such an answer count.
      {pkginfo,
       std::string("{ echo 'ERROR: information for \"PRBbig\" was not found'; ") + kHundredMegabytes +
           "; } >&2; exit 1",
       {"check-package-name", "--name", "PRBbig"},
       "The standard error of command [/usr/bin/env -i, " + pkginfo +
           ", -l, PRBbig] is longer than [65536] bytes."},
      {which,
       kHundredMegabytes,
       {"check-package-name", "--name", "PRBbig"},
       "The standard output of command [which pkgrm] is longer than [65536] bytes."},
      {uname,
       kHundredMegabytes,
       {"install-packages", "--packages", file},
       "The standard output of command [" + uname + " -r] is longer than [65536] bytes."},
      // What uname says on standard error is logged, not fatal: it is bounded as well.
      {uname,
       std::string("echo 5.11; ") + kHundredMegabytes + " >&2",
       {"check-package-name", "--name", "PRBbig"},
       "The standard error of command [" + uname + " -r] is longer than [65536] bytes."},
      {svcadm,
       kHundredMegabytes,
       {"start-service"},
       "The standard output of command [" + svcadm + " enable oskelsvc] is longer than [65536] bytes."},
  };
  for (const Case& c : cases) {
    const std::string context = c.tool + " " + c.args[0];
    fake_tool_t tool(c.tool, "#!/bin/sh\n" + c.script + "\n");
    const SProcessResult result = Run(c.args);
    EXPECT_EQ(1, result.status) << context;
    EXPECT_TRUE(strict_xml::IsWellFormed(result.out)) << context;
    EXPECT_EQ("<XmlData type=\"Exception\" exceptionType=\"GenericExc\" message=\"" + c.message + "\"/>\n\n",
              result.out)
        << context;
    EXPECT_LE(result.peakKiB, normalPeakKiB + 4096)
        << context << ": normal runs peak at " << normalPeakKiB << " KiB";
  }
}

}  // namespace
