/*
 * Checks the util path-text helpers. They split, name and rewrite paths, find long-path prefixes
 * and separators, match wildcard masks, replace characters that are invalid in names, convert
 * between narrow, wide and path types, and read the OEM id of an NTFS boot sector. Each test
 * passes literal strings and compares the returned text. The expected values therefore also record
 * the edge cases: which separators count, where an extension starts, and what empty or short input
 * gives.
 */
#include "fs/path_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(FsSplitPath, CutsAtTheLastSlash) {
  struct Case {
    std::string path, directory, name;
  };
  // By default only '/' splits. The root slash of "/x" is dropped from the directory, a trailing
  // slash leaves an empty name, and "a\\b" stays one whole name.
  const Case cases[] = {
      {"name", "", "name"}, {"/x", "", "x"}, {"a/", "a", ""}, {"/a/b/c", "/a/b", "c"}, {"a\\b", "", "a\\b"},
  };
  for (const Case& c : cases) {
    // Both outputs start as "old", so each case proves that both are overwritten, even when the
    // result is empty.
    std::string directory = "old", name = "old";
    util::fs_split_path(c.path, directory, name);
    EXPECT_EQ(c.directory, directory) << c.path;
    EXPECT_EQ(c.name, name) << c.path;
    // fs_get_directory must agree with the directory half of fs_split_path for every case.
    EXPECT_EQ(c.directory, util::fs_get_directory(c.path)) << c.path;
  }
  std::wstring directory, name;
  // The fourth argument replaces the separator set. With only a backslash, "a\\b/c\\d" is cut at
  // its last backslash, and the slash stays inside the directory.
  util::fs_split_path(std::wstring(L"a\\b/c\\d"), directory, name, L"\\");
  EXPECT_EQ(L"a\\b/c", directory);
  EXPECT_EQ(L"d", name);
}

TEST(FsPathText, FileNameIsEmptyWithoutSeparator) {
  // Unlike fs_split_path, a path with no separator gives an empty file name rather than the whole
  // text. Here both slash kinds count as separators.
  EXPECT_EQ("", util::fs_get_file_name(std::string("name")));
  EXPECT_EQ("b", util::fs_get_file_name(std::string("a\\b")));
  EXPECT_EQ("c", util::fs_get_file_name(std::string("a/b\\c")));
  EXPECT_EQ(L"c", util::fs_get_file_name(std::wstring(L"a\\b/c")));
}

TEST(FsPathText, ExtensionIsLowerCasedTextAfterTheLastDotAnywhere) {
  EXPECT_EQ("txt", util::fs_get_extension(std::string("Dir.old/File.TXT")));
  // The last dot is searched for in the whole path, not just the file name, so "dir.d/file" yields
  // "d/file".
  EXPECT_EQ("d/file", util::fs_get_extension(std::string("dir.d/file")));
  EXPECT_EQ("", util::fs_get_extension(std::string("file")));
  EXPECT_EQ(L"gz", util::fs_get_extension(std::wstring(L"A.LOG.GZ")));
}

TEST(FsPathText, ReplaceExtension) {
  struct Case {
    std::string path, extension, expected;
  };
  // A leading dot in the new extension is not doubled, and an empty extension drops the dot. As in
  // fs_get_extension, the cut falls at the last dot anywhere, so "dir.old/file" becomes "dir.txt".
  const Case cases[] = {
      {"a.txt", "log", "a.log"}, {"a.txt", ".log", "a.log"},         {"a.txt", "", "a"},
      {"a", "log", "a.log"},     {"dir.old/file", "txt", "dir.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, util::fs_replace_extension(c.path, c.extension)) << c.path;
}

TEST(FsPathText, LongPathPrefixes) {
  // The longest matching prefix is returned: "\\\\?\\UNC\\" rather than "\\\\?\\", and "\\\\?\\"
  // rather than a bare "\\\\". Forward slashes never form a prefix.
  EXPECT_EQ("\\\\?\\UNC\\", util::fs_get_long_path_prefix(std::string("\\\\?\\UNC\\srv\\x")));
  EXPECT_EQ("\\\\?\\", util::fs_get_long_path_prefix(std::string("\\\\?\\C:\\x")));
  EXPECT_EQ("\\\\", util::fs_get_long_path_prefix(std::string("\\\\srv\\x")));
  EXPECT_EQ("", util::fs_get_long_path_prefix(std::string("//x")));
  EXPECT_EQ(L"\\\\?\\UNC\\", util::fs_get_long_path_prefix(std::wstring(L"\\\\?\\UNC\\srv")));

  EXPECT_TRUE(util::fs_is_long_path(std::string("\\\\?\\unc\\x")));
  EXPECT_TRUE(util::fs_is_long_path(std::string("\\\\srv")));
  EXPECT_FALSE(util::fs_is_long_path(std::string("//srv")));
  // For this byte string the call throws instead of returning false.
  EXPECT_THROW(util::fs_is_long_path(std::string("\\\\\xff")), std::exception);
}

TEST(FsPathText, FirstSeparatorIsSearchedAfterThePrefix) {
  // The prefix "\\\\?\\" takes indices 0 to 3, so the first separator after it is the backslash at
  // 7. Starting at 8 finds the slash at 9. "\\\\?\\C:" has no separator after its prefix.
  EXPECT_EQ(7u, util::fs_find_first_separator(std::string("\\\\?\\C:x\\y/z")));
  EXPECT_EQ(9u, util::fs_find_first_separator(std::string("\\\\?\\C:x\\y/z"), 8));
  EXPECT_EQ(std::string::npos, util::fs_find_first_separator(std::string("\\\\?\\C:")));
  // Counted in the UTF-8 text: the e-acute takes two bytes.
  EXPECT_EQ(3u, util::fs_find_first_separator(std::wstring(L"\u00e9a/b")));
  // In a/b\c\d the last separator of either kind is the backslash at 5, while fs_find_last_slash
  // looks only for '/', found at 1.
  EXPECT_EQ(5u, util::fs_find_last_separator(std::string("a/b\\c\\d")));
  EXPECT_EQ(1u, util::fs_find_last_slash(std::string("a/b\\c\\d")));
}

TEST(FsPathText, HasDirectory) {
  // A leading "./" does not count as a directory, but either slash after a real name does.
  EXPECT_FALSE(util::fs_has_directory(""));
  EXPECT_FALSE(util::fs_has_directory("./x"));
  EXPECT_FALSE(util::fs_has_directory("x"));
  EXPECT_TRUE(util::fs_has_directory("a/x"));
  EXPECT_TRUE(util::fs_has_directory("a\\x"));
}

TEST(FsPathText, Join) {
  // The separator goes only between items, so one item or none gets no separator.
  EXPECT_EQ("a;b;c", util::fs_join({"a", "b", "c"}, ";"));
  EXPECT_EQ("a", util::fs_join({"a"}, ";"));
  EXPECT_EQ("", util::fs_join({}, ";"));
}

TEST(FsPathText, MatchingIgnoresCaseAndWildcardsCrossSlashes) {
  EXPECT_TRUE(util::fs_match(std::string("Report.LOG"), std::string("*.log")));
  EXPECT_TRUE(util::fs_match(std::string("dir/.hidden"), std::string("*hidden")));
  EXPECT_FALSE(util::fs_match(std::string("report.txt"), std::string("*.log")));
  // A backslash escapes the star in the mask, so it matches only a literal star and not "x".
  EXPECT_TRUE(util::fs_match(std::string("a*b"), std::string("a\\*b")));
  EXPECT_FALSE(util::fs_match(std::string("axb"), std::string("a\\*b")));
  // Case is ignored in wide text too, and ? matches the single character between two non-ASCII
  // letters.
  EXPECT_TRUE(util::fs_match(std::wstring(L"\u00e9T\u00e9.Log"), std::wstring(L"\u00e9?\u00e9.lOG")));
  // fs_match_mask takes the mask first and the name second, the reverse of fs_match.
  EXPECT_TRUE(util::fs_match_mask(L"a?C", L"abc"));
  EXPECT_TRUE(util::fs_has_wildcards(L"a?"));
  // Brackets do not count as wildcards.
  EXPECT_FALSE(util::fs_has_wildcards(L"a[b]"));
}

TEST(FsPathText, InvalidCharacters) {
  // Each invalid character gets its own substitute: ':' to '_', '|' to '!', '"' to '^', '*' to
  // '~', '/' to '(', '<' to '-', '>' to '+', '?' to '$', and the backslash to ')'.
  std::string escaped = "a:b|c\"*/<>?\\";
  util::fs_escape_invalid_chars(escaped);
  EXPECT_EQ("a_b!c^~(-+$)", escaped);

  EXPECT_EQ("a_b_c", util::fs_replace_invalid_chars(std::string("a<b>c")));
  // fs_replace_invalid_chars, by contrast, turns every one of these nine characters into '_'.
  EXPECT_EQ(L"_________x", util::fs_replace_invalid_chars(std::wstring(L"\"*/:<>?\\|x")));
  std::string in_place = "x?y";
  util::fs_replace_invalid_chars_in_place(in_place);
  EXPECT_EQ("x_y", in_place);
}

TEST(FsPathText, ConversionsAndSeparator) {
  EXPECT_EQ("/", util::fs_get_separator<char>());
  EXPECT_EQ(L"/", util::fs_get_separator<wchar_t>());
  EXPECT_EQ("/a/b", util::fs_path_to_string(util::str_t(std::wstring(L"/a/b"))));
  EXPECT_EQ(L"/a/b", util::fs_path_from_string("/a/b").get_utf16());
  EXPECT_EQ(L"", util::fs_to_wide(""));
  EXPECT_EQ(L"/a/b", util::fs_to_wide("/a/b"));
  EXPECT_EQ(L"b.txt", util::fs_get_boost_file_name("/a/b.txt"));
  // A trailing slash gives "." as the file name, where "/a/b.txt" gives its last component.
  EXPECT_EQ(L".", util::fs_get_boost_file_name("/a/"));
}

TEST(FsPathText, NtfsBootSector) {
  // Eleven bytes: three leading bytes, then the eight-character OEM id "NTFS" padded with spaces,
  // starting at offset 3.
  std::vector<unsigned char> sector = {0xEB, 0x52, 0x90, 'N', 'T', 'F', 'S', ' ', ' ', ' ', ' '};
  EXPECT_TRUE(util::fs_is_ntfs_boot_sector(sector));
  uint64_t expected = 0;
  // The expected id is the eight id characters copied into a 64-bit integer. The comparison
  // therefore uses the same host byte order as a raw read of those bytes.
  std::memcpy(&expected, "NTFS    ", 8);
  EXPECT_EQ(expected, util::fs_get_oem_id(sector));

  // Changing one byte of the id is enough to make the check fail.
  sector[6] = 'X';
  EXPECT_FALSE(util::fs_is_ntfs_boot_sector(sector));

  // Ten bytes are too few, whatever they hold.
  const std::vector<unsigned char> ten = {0, 0, 0, 'N', 'T', 'F', 'S', ' ', ' ', ' '};
  EXPECT_FALSE(util::fs_is_ntfs_boot_sector(ten));
  // A sector too short for the id yields 0.
  EXPECT_EQ(0u, util::fs_get_oem_id(ten));
}

}  // namespace
