// The packaging tools read shell-style patterns and the word "all" in place of package names; a name
// given to the program names one package only, so anything the tools would widen is refused before
// any tool runs.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/program/package_test_base.h"

namespace {

using installer_test::SProcessResult;

class PackageNamePatterns : public installer_test::package_test_base_t {
 protected:
  PackageNamePatterns() : package_test_base_t({"PRBa", "PRBak", "PRBbk"}) {}
};

TEST_F(PackageNamePatterns, NamesThatTheToolsWouldWidenAreRefused) {
  const std::vector<std::string> installed{"PRBa", "PRBak", "PRBbk"};
  const std::string stream =
      Datastream({Package("PRBa", "1.0"), Package("PRBak", "1.0"), Package("PRBbk", "1.0")});
  ASSERT_EQ(Run({"install-packages", "--packages", stream}).status, 0);

  struct Case {
    std::vector<std::string> args;
    std::string name;
  } const cases[] = {
      {{"remove-packages", "--packages", "*"}, "*"},
      {{"remove-packages", "--packages", "PRB*"}, "PRB*"},
      {{"remove-packages", "--packages", "PRB?k"}, "PRB?k"},
      {{"remove-packages", "--packages", "PRB[ab]k"}, "PRB[ab]k"},
      {{"remove-packages", "--packages", "PRBa.*"}, "PRBa.*"},
      {{"remove-packages", "--packages", "a b"}, "a b"},
      {{"remove-packages", "--packages", "PRB\\ak"}, "PRB\\ak"},
      {{"remove-packages", "--packages", "PRBa,PRB*"}, "PRB*"},
      {{"remove-packages", "--packages", "all"}, "all"},
      {{"check-package-name", "--name", "*"}, "*"},
      {{"check-package-name", "--name", "PRBa]"}, "PRBa]"},
      {{"check-package-name", "--name", "all"}, "all"},
      {{"install-or-update-packages-by-names", "--packages", "PRB*"}, "PRB*"},
  };
  for (const Case& c : cases) {
    const std::string what = c.args.front() + " " + c.args.back();
    const SProcessResult result = Run(c.args);
    EXPECT_EQ(result.out,
              "<XmlData type=\"Exception\" exceptionType=\"GenericExc\" message=\"Invalid package "
              "name [" +
                  c.name + "].\"/>\n\n")
        << what;
    EXPECT_EQ(result.status, 1) << what;
    // Refused before any tool ran: the log shows every child process's command line.
    EXPECT_EQ(LastLog().find("/usr/bin/env"), std::string::npos) << what;
    for (const std::string& name : installed)
      EXPECT_EQ(InstalledVersion(name), "1.0") << what << ": " << name;
  }
  EXPECT_EQ(AdminFilesLeft(), std::vector<std::string>{});
}

}  // namespace
