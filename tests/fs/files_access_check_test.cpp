/*
 * Checks the access check that posix_file_t::Create and util helpers such as fs_remove_file call
 * before they touch a path. With no check installed, every path passes. Once installed,
 * refuse_secrets records each path it is asked about and refuses names ending in "secret";
 * installing nullptr removes it again.
 */
#include "fs/files_access_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "fs/fs_operations.h"
#include "posix/posix_file.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

namespace {

// Every path refuse_secrets saw, in order; shared across tests.
std::vector<std::string> g_checked;

// Records every path and refuses those ending in "secret".
void refuse_secrets(const util::str_t& path) {
  g_checked.push_back(path.get_utf8());
  const std::string text = path.get_utf8();
  if (text.size() >= 6 && text.compare(text.size() - 6, 6, "secret") == 0) {
    throw exc::runtime_exc_t("Refused: [%1].", text);
  }
}

TEST(FilesAccessCheck, WithoutTheProcessContextEveryPathIsAllowed) {
  EXPECT_NO_THROW(util::fs_check_files_access(util::str_t(std::string("/etc/shadow"))));
  scoped_temp_dir_t dir;
  EXPECT_NO_THROW(posix::posix_file_t::Create(dir.file("secret"), 0));
}

TEST(FilesAccessCheck, TheInstalledCheckDecidesForThePosixFilesAndTheHelpers) {
  scoped_temp_dir_t dir;
  util::fs_set_files_access_check(&refuse_secrets);
  EXPECT_EQ("Refused: [" + dir.file("secret") + "].",
            what_of([&] { posix::posix_file_t::Create(dir.file("secret"), 0); }));
  EXPECT_NO_THROW(posix::posix_file_t::Create(dir.file("open"), 0));
  EXPECT_EQ("Refused: [" + dir.file("secret") + "].",
            what_of([&] { util::fs_remove_file(dir.file("secret")); }));
  util::fs_set_files_access_check(nullptr);
  EXPECT_NO_THROW(posix::posix_file_t::Create(dir.file("secret"), 0));
  // Three entries: both Creates and the removal made while the check was installed; the last
  // Create, after nullptr, is not recorded.
  EXPECT_EQ((std::vector<std::string>{dir.file("secret"), dir.file("open"), dir.file("secret")}), g_checked);
}

}  // namespace
