/*
 * Holds the installed check in one hook and forwards each path to it; with no check installed
 * every call returns at once.
 */
#include "fs/files_access_check.h"

#include "base/hook.h"

namespace util {

namespace {

util::hook_t<void(const util::str_t&)> g_files_access_check;

}  // namespace

void fs_check_files_access(const util::str_t& path) {
  const auto check = g_files_access_check.get();
  if (check != nullptr) check(path);
}

void fs_set_files_access_check(files_access_check_t check) { g_files_access_check.set(check); }

}  // namespace util
