#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "posix/group_info.h"
#include "posix/user_info.h"
#include "support/what_of.h"

namespace {

TEST(UserGroupInfo, LookupsByNameGiveTheDatabaseIds) {
  const struct passwd* self = ::getpwuid(::geteuid());
  ASSERT_NE(nullptr, self);
  const posix::CUserInfo user(std::string(self->pw_name));
  EXPECT_EQ(self->pw_uid, user.GetId());
  EXPECT_EQ(self->pw_gid, user.GetGroupId());
  EXPECT_EQ(self->pw_dir, user.GetHomeDirectory());
  EXPECT_EQ(self->pw_name, posix::CUserInfo(self->pw_uid).GetName());

  const struct group* group = ::getgrgid(::getegid());
  ASSERT_NE(nullptr, group);
  const posix::CGroupInfo byName(std::string(group->gr_name));
  EXPECT_EQ(group->gr_gid, byName.GetId());
  EXPECT_EQ(group->gr_name, posix::CGroupInfo(group->gr_gid).GetName());
}

TEST(UserGroupInfo, MissingEntriesNameTheLookup) {
  EXPECT_EQ(
      "No group found with name: [oskel-none]\n--tr:Unable to create CGroupInfo for group name: "
      "[oskel-none].",
      what_of([] { posix::CGroupInfo(std::string("oskel-none")); }));
  EXPECT_EQ(
      "No user found with name: [oskel-none]\n--tr:Unable create CUserInfo for user name: [oskel-none].",
      what_of([] { posix::CUserInfo(std::string("oskel-none")); }));
  EXPECT_EQ("No group found with id: [-2]\n--tr:Unable to create CGroupInfo for group id: [-2].",
            what_of([] { posix::CGroupInfo(static_cast<gid_t>(-2)); }));
  EXPECT_EQ("No user found with id: [-2]\n--tr:Unable create CUserInfo for user id: [-2].",
            what_of([] { posix::CUserInfo(static_cast<uid_t>(-2)); }));
}

}  // namespace
