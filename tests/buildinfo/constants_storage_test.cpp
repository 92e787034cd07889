#include "buildinfo/constants_storage.h"

#include <gtest/gtest.h>

#include <string>

#include "text/system_root.h"

namespace {

TEST(ConstantsStorage, NamesTheAgentsPrograms) {
  EXPECT_EQ("oskelagent", GetAgentBinaryName());
  EXPECT_EQ("oskelconfig", GetConfiguratorBinaryName());
  EXPECT_EQ("oskeljobman", GetJobManagerBinaryName());
  EXPECT_EQ("oskelservice", GetServiceBinaryName());
  EXPECT_EQ("oskelupdatedb", GetUpdateDbBinaryName());
  EXPECT_EQ("oskelagentid", GetAgentIdBinaryName());
}

TEST(ConstantsStorage, NamesTheConfigurationFileAndTheService) {
  EXPECT_EQ("oskel.ini", GetConfigFileName());
  // The folder lies under the build's system root; with an empty root the path is the target's own.
  EXPECT_EQ(util::system_path("/etc/oskel/oskel.ini"), GetConfigFilePath());
  EXPECT_EQ("oskelservice", GetServiceName());
}

TEST(ConstantsStorage, IsOneObjectForTheProcess) {
  const auto first = GetConstantsStorage();
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), GetConstantsStorage().get());
  // The getters hand out references into that one object.
  EXPECT_EQ(&GetAgentBinaryName(), &GetAgentBinaryName());
}

}  // namespace
