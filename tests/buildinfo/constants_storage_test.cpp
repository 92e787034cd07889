#include "buildinfo/constants_storage.h"

#include <gtest/gtest.h>

#include <string>

#include "text/system_root.h"

namespace {

TEST(ConstantsStorage, EveryTextGetterGivesItsConstantFromOneObject) {
  struct Case {
    const char* getter;
    const std::string& (*get)();
    std::string expected;
  };
  const Case cases[] = {
      {"GetServiceBinaryName", GetServiceBinaryName, "oskelservice"},
      {"GetAgentBinaryName", GetAgentBinaryName, "oskelagent"},
      {"GetPsqlAgentBinaryName", GetPsqlAgentBinaryName, "oskelpsqlagent"},
      {"GetAgentIdBinaryName", GetAgentIdBinaryName, "oskelagentid"},
      {"GetConfiguratorBinaryName", GetConfiguratorBinaryName, "oskelconfig"},
      {"GetJobManagerBinaryName", GetJobManagerBinaryName, "oskeljobman"},
      {"GetUpdateDbBinaryName", GetUpdateDbBinaryName, "oskelupdatedb"},
      {"GetConfigFileName", GetConfigFileName, "oskel.ini"},
      // The folder lies under the build's system root; with an empty root the path is the target's own.
      {"GetConfigFilePath", GetConfigFilePath, util::system_path("/etc/oskel/oskel.ini")},
      // The help texts' name; the service manager knows the service as "oskelsvc".
      {"GetServiceName", GetServiceName, "oskelservice"},
      {"GetEmptyText", GetEmptyText, ""},
      {"GetEulaPath", GetEulaPath, "/usr/share/oskel/EULA"},
      {"GetThirdPartyNoticesPath", GetThirdPartyNoticesPath, "/usr/share/oskel/3rdPartyNotices.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, c.get()) << c.getter;
    // A reference into the one object, so the same address on every call.
    EXPECT_EQ(&c.get(), &c.get()) << c.getter;
  }
  EXPECT_EQ(10006u, GetConstantNumberA());
  EXPECT_EQ(6180u, GetConstantNumberB());
}

TEST(ConstantsStorage, IsOneObjectForTheProcess) {
  const auto first = GetConstantsStorage();
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), GetConstantsStorage().get());
  // The getters hand out references into that one object.
  EXPECT_EQ(&GetAgentBinaryName(), &GetAgentBinaryName());
}

}  // namespace
