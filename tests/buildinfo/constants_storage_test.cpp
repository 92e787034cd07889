#include "buildinfo/constants_storage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ConstantsStorage, NamesTheAgentsPrograms) {
  EXPECT_EQ("oskelagent", GetAgentBinaryName());
  EXPECT_EQ("oskelconfig", GetConfiguratorBinaryName());
  EXPECT_EQ("oskeljobman", GetJobManagerBinaryName());
  EXPECT_EQ("oskelservice", GetServiceBinaryName());
  EXPECT_EQ("oskelupdatedb", GetUpdateDbBinaryName());
  EXPECT_EQ("oskelagentid", GetAgentIdBinaryName());
}

TEST(ConstantsStorage, IsOneObjectForTheProcess) {
  const auto first = GetConstantsStorage();
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), GetConstantsStorage().get());
  // The getters hand out references into that one object.
  EXPECT_EQ(&GetAgentBinaryName(), &GetAgentBinaryName());
}

}  // namespace
