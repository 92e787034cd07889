/*
 * Tests the string-only path helpers: combining, appending, replacing extensions, splitting into
 * components, comparing paths and resolving relative steps, plus taking a path's name and
 * directory, all without touching the file system. Narrow and wide overloads are both checked, and
 * components wraps the splitter's out-parameter form.
 */
#include "fs/path_composition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  util::fs_split_components(path, out);
  return out;
}

TEST(FsCombinePath, AddsSlashUnlessTheDirectoryEndsWithSeparator) {
  struct Case {
    std::string directory, name, expected;
  };
  // A slash is added unless the directory ends in '/' or '\\'; an empty directory yields the name
  // alone, an empty name leaves a trailing slash, and a leading slash in the name is kept, giving
  // "/a//b".
  const Case cases[] = {
      {"", "x", "x"},         {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"},  {"C:\\d", "f", "C:\\d/f"},
      {"C:\\", "f", "C:\\f"}, {"/a", "", "/a/"},   {"/a", "/b", "/a//b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, util::fs_combine_path(c.directory, c.name)) << c.directory << " + " << c.name;
  }
  EXPECT_EQ(L"/a/b", util::fs_combine_path(std::wstring(L"/a"), std::wstring(L"b")));
  // "a/" already ends in a separator, so the custom "::" is not added.
  EXPECT_EQ("a/b", util::fs_combine_path("a/", "b", "::"));
  EXPECT_EQ("a::b", util::fs_combine_path("a", "b", "::"));
}

TEST(FsAppendPath, SeparatorOnlyWhenMissing) {
  EXPECT_EQ("a", util::fs_append_path("a", "", "/"));
  EXPECT_EQ("b", util::fs_append_path("", "b", "/"));
  EXPECT_EQ("a/b", util::fs_append_path("a/", "b", "/"));
  EXPECT_EQ("a/b", util::fs_append_path("a", "b", "/"));
  // The directory's ending is compared ignoring case.
  EXPECT_EQ("asepb", util::fs_append_path("asep", "b", "SEP"));
}

TEST(FsReplaceExtension, WideFormCountsDotsInDirectories) {
  // The cut is at the last dot anywhere, here in the directory, so "dir.old/file" with "txt"
  // becomes "dir.txt".
  EXPECT_EQ(L"dir.txt", util::fs_replace_extension(std::wstring(L"dir.old/file"), std::wstring(L"txt")));
  EXPECT_EQ(L"file", util::fs_replace_extension(std::wstring(L"file"), std::wstring()));
  // A leading dot on the new extension is not doubled: ".gz" is replaced to give "file.tar.zip".
  EXPECT_EQ(L"file.tar.zip", util::fs_replace_extension(std::wstring(L"file.tar.gz"), std::wstring(L".zip")));
}

TEST(FsSplitComponents, DropsEmptyComponents) {
  // Leading, trailing and repeated slashes make no empty components, and by default only '/'
  // splits, so "a\\b" stays whole.
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), components("//a///b/"));
  EXPECT_TRUE(components("").empty());
  EXPECT_TRUE(components("///").empty());
  EXPECT_EQ((std::vector<std::string>{"a\\b"}), components("a\\b"));
  EXPECT_EQ((std::vector<std::string>{".", "..", "x"}), components("./../x"));

  std::vector<std::string> out = {"old"};
  // The output is not cleared: the new components come before what it held, so "old" ends up last.
  util::fs_split_components("a\\b/c", out, "\\/");
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "old"}), out);
}

TEST(FsSplitComponents, KeepPrefixGluesItToTheFirstComponent) {
  std::vector<std::string> out;
  // A prefix such as "\\\\?\\C:" stays glued to the first component instead of splitting at its
  // backslashes.
  util::fs_split_components_keep_prefix("\\\\?\\C:/dir/file", out);
  EXPECT_EQ((std::vector<std::string>{"\\\\?\\C:", "dir", "file"}), out);
  out.clear();
  util::fs_split_components_keep_prefix("/var/log", out);
  EXPECT_EQ((std::vector<std::string>{"var", "log"}), out);
  out.clear();
  // A prefix followed directly by a slash gives no component of its own, leaving only "x".
  util::fs_split_components_keep_prefix("\\\\/x", out);
  EXPECT_EQ((std::vector<std::string>{"x"}), out);
}

TEST(FsPathsEqual, ComparesComponents) {
  EXPECT_TRUE(util::fs_paths_equal(std::string("/a/b"), std::string("a//b/"), false));
  // Equality compares components, so "/" equals "" and slash counts do not matter.
  EXPECT_TRUE(util::fs_paths_equal(std::string("/"), std::string(""), false));
  EXPECT_FALSE(util::fs_paths_equal(std::string("/A/b"), std::string("/a/b"), false));
  EXPECT_TRUE(util::fs_paths_equal(std::string("/A/b"), std::string("/a/B"), true));
  EXPECT_FALSE(util::fs_paths_equal(std::string("/a/b"), std::string("/a"), true));
  EXPECT_TRUE(util::fs_paths_equal(std::wstring(L"/A/b"), std::wstring(L"a/B"), true));
}

TEST(FsComparePaths, Relations) {
  using util::path_relation_t;
  struct Case {
    std::string first, second;
    bool ignore_case;
    path_relation_t expected;
  };
  const Case cases[] = {
      {"/a", "/a/b", true, path_relation_t::contains},
      {"/a/b", "/a", true, path_relation_t::contained},
      {"/a/b", "/a/c", true, path_relation_t::unrelated},
      {"/", "/x", true, path_relation_t::contains},
      {"/", "", true, path_relation_t::equal},
      {"/A/b", "/a/B", true, path_relation_t::equal},
      {"/A/b", "/a/B", false, path_relation_t::unrelated},
      {"/a//b/", "/a/b", false, path_relation_t::equal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, util::fs_compare_paths(c.first, c.second, c.ignore_case))
        << c.first << " vs " << c.second;
  }
  // With no case argument the wide overload treats /X and /x as equal.
  EXPECT_EQ(path_relation_t::equal, util::fs_compare_paths(std::wstring(L"/X"), std::wstring(L"/x")));
  // A byte that is not valid UTF-8 makes the comparison throw.
  EXPECT_THROW(util::fs_compare_paths(std::string("/\xff"), std::string("/a")), std::exception);
}

TEST(FsResolvePath, AppliesRelativeStepsKeepingTheFirstComponent) {
  // The first component is kept: "/a/b" with "../../c" drops b, cannot drop a, and joins "a" and
  // "c" with the separator, losing the leading slash.
  EXPECT_EQ("a/c", util::fs_resolve_path("/a/b", "../../c", "/"));
  EXPECT_EQ("\\\\?\\x/y/z", util::fs_resolve_path("\\\\?\\x/y", "./z", "/"));
  EXPECT_EQ("\\\\srv\\share", util::fs_resolve_path("\\\\srv", "share", "\\"));
  // "." and the trailing slash add nothing, and the result is joined with "|".
  EXPECT_EQ(L"a|b|c", util::fs_resolve_path(std::wstring(L"a/b"), std::wstring(L"./c/"), std::wstring(L"|")));
}

TEST(FsPathParts, NameAndDirectory) {
  // Backslash separates the name here as well as slash.
  EXPECT_EQ("file", util::get_path_name("dir\\file"));
  EXPECT_EQ("x", util::get_path_name("x"));
  struct Case {
    std::string path, directory;
  };
  // The directory keeps its trailing separator; a path of one component, such as "a", "/a" or
  // "\\\\srv", is returned whole.
  const Case cases[] = {
      {"/a/b", "/a/"}, {"a", "a"}, {"/a", "/a"}, {"\\\\srv", "\\\\srv"}, {"\\\\srv\\share", "\\\\srv\\"},
      {"x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.directory, util::get_path_dir(c.path)) << c.path;
}

}  // namespace
