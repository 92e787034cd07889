#include "options/common_lib_ctx.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "options/agent_options.h"

namespace {

// Records every path it is asked about and refuses those starting with "/secret".
class recording_permissions_t : public security::IFilesAccessPermissions {
 public:
  void CheckAccess(const util::str_t& path) override {
    checked.push_back(path.get_utf8());
    if (path.get_utf8().rfind("/secret", 0) == 0) throw exc::runtime_exc_t("Refused: [%1].", path.get_utf8());
  }
  std::vector<std::string> checked;
};

TEST(CommonLibCtx, OneContextPerProcess) {
  EXPECT_EQ(CCommonLibCtx::Instance().get(), CCommonLibCtx::Instance().get());
}

TEST(CommonLibCtx, UnrestrictedPermissionsAllowEveryPath) {
  for (const std::string& path : {std::string(), std::string("/etc/shadow"), std::string("relative")}) {
    EXPECT_NO_THROW(CCommonLibCtx::Instance()->CheckFilesAccess(util::str_t(path))) << path;
  }
  EXPECT_NO_THROW(CCommonLibCtx::Instance()->CheckFilesAccess(util::str_t(std::wstring(L"/w"))));
}

TEST(CommonLibCtx, InstalledPermissionsDecideAndTheirRefusalPasses) {
  const auto permissions = boost::make_shared<recording_permissions_t>();
  CCommonLibCtx::Instance()->SetFilesAccessPermissions(permissions);
  CCommonLibCtx::Instance()->CheckFilesAccess(util::str_t(std::string("/data/a")));
  try {
    CCommonLibCtx::Instance()->CheckFilesAccess(util::str_t(std::string("/secret/b")));
    ADD_FAILURE() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Refused: [/secret/b].", e.what());
  }
  CCommonLibCtx::Instance()->SetFilesAccessPermissions(
      boost::make_shared<security::CUnrestrictedFilesAccessPermissions>());
  CCommonLibCtx::Instance()->CheckFilesAccess(util::str_t(std::string("/secret/c")));
  EXPECT_EQ((std::vector<std::string>{"/data/a", "/secret/b"}), permissions->checked);
}

TEST(AgentOptions, DefaultsOfTheFileOptions) {
  EXPECT_EQ(&CAgentOptions::Instance(), &CAgentOptions::Instance());
  EXPECT_EQ(0u, CAgentOptions::Instance().GetPosixFileWriteRetryCount());
  EXPECT_EQ(1000, CAgentOptions::Instance().GetMaxRwFlushCntr());
}

}  // namespace
