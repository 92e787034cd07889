/*
 * Tests the completion helpers that turn a list of choices and a partly typed value into
 * suggestions. Strings and braced UUIDs are filtered by prefix, enum lists leave out values
 * already typed, and paths are listed under a working folder with files before folders. The
 * fixture builds a small temporary tree, and one test changes the process's current folder to run
 * the overloads that take no working folder. Failure messages carry a "--tr" line from each helper
 * on the call path.
 */
#include "cliargslib/arg_value_resolve_helper.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

namespace cliargslib {
namespace {

using Strings = std::vector<std::string>;
namespace helper = ArgValueResolveHelper;

TEST(ArgValueResolveHelper, StringsAreFilteredByTheTypedPrefixIgnoringCase) {
  EXPECT_EQ(Strings(), helper::ResolveString({}, "x"));
  EXPECT_EQ(Strings({"Xml"}), helper::ResolveString({"Xml", "txt"}, "x"));
  // An empty typed prefix matches every choice, and the choices keep their given order.
  EXPECT_EQ(Strings({"Xml", "txt"}), helper::ResolveString({"Xml", "txt"}, ""));
  EXPECT_EQ(Strings({"--Packages"}), helper::ResolveString({"--Packages", "-p"}, "--PACK"));
  // A typed text longer than a choice never matches it.
  EXPECT_EQ(Strings(), helper::ResolveString({"ab"}, "abc"));
}

TEST(ArgValueResolveHelper, EnumValuesAreOfferedUntilTypedInFull) {
  const Strings values{"a", "b", "c"};
  // The typed text is a comma list of values already given; a space after the comma still counts
  // as typed, so only "c" is left to offer.
  EXPECT_EQ(Strings({"c"}), helper::ResolveStringEnum(values, "a, b"));
  EXPECT_EQ(Strings(), helper::ResolveStringEnum(values, "a,b,c"));
  // The empty text after the final comma matches every value not yet typed, so "a," offers b and
  // c.
  EXPECT_EQ(Strings({"b", "c"}), helper::ResolveStringEnum(values, "a,"));
  EXPECT_EQ(Strings({"a", "b", "c"}), helper::ResolveStringEnum(values, ""));
  // With upper-case letters, a tab and a trailing space, none of the values counts as typed, so
  // all three are offered again.
  EXPECT_EQ(Strings({"a", "b", "c"}), helper::ResolveStringEnum(values, "A,\tB "));
}

// Suggestions are the braced form; a typed leading "{" and upper-case hex still match, while a
// lone "}" matches none.
TEST(ArgValueResolveHelper, UuidsAreOfferedInTheirBracedForm) {
  const std::vector<GUID> values{GUID("12345678-0000-0000-0000-000000000001"),
                                 GUID("abcdef00-0000-0000-0000-000000000002")};
  EXPECT_EQ(Strings({"{12345678-0000-0000-0000-000000000001}", "{abcdef00-0000-0000-0000-000000000002}"}),
            helper::ResolveUuid(values, ""));
  EXPECT_EQ(Strings({"{12345678-0000-0000-0000-000000000001}"}), helper::ResolveUuid(values, "1234"));
  EXPECT_EQ(Strings({"{abcdef00-0000-0000-0000-000000000002}"}), helper::ResolveUuid(values, "{ABC"));
  EXPECT_EQ(Strings(), helper::ResolveUuid(values, "}"));
}

// A working folder holding the folders Documents (with two folders inside) and Downloads and the
// file report.xml.
class ResolvePaths : public ::testing::Test {
 protected:
  // Built in the constructor so each test gets a fresh tree; notes.txt inside Documents lets file
  // listings be checked below the top level.
  ResolvePaths() {
    boost::filesystem::create_directories(m_dir.file("Documents/letters"));
    boost::filesystem::create_directories(m_dir.file("Documents/bills"));
    boost::filesystem::create_directories(m_dir.file("Downloads"));
    std::ofstream(m_dir.file("report.xml")) << "<r/>";
    std::ofstream(m_dir.file("Documents/notes.txt")) << "n";
  }

  std::string Dir() const { return m_dir.path(); }

 private:
  scoped_temp_dir_t m_dir;
};

TEST_F(ResolvePaths, FoldersCompleteTheTypedPath) {
  EXPECT_EQ(Strings({"Documents/"}), helper::ResolveDirPath(Dir(), "Doc"));
  EXPECT_EQ(Strings({"Documents/", "Downloads/"}), helper::ResolveDirPath(Dir(), "D"));
  // A typed path ending in "/" lists that folder's subfolders sorted by name, each keeping the
  // typed prefix and ending in "/".
  EXPECT_EQ(Strings({"Documents/bills/", "Documents/letters/"}), helper::ResolveDirPath(Dir(), "Documents/"));
  EXPECT_EQ(Strings({"Documents/letters/"}), helper::ResolveDirPath(Dir(), "Documents/l"));
  EXPECT_EQ(Strings({"Documents/", "Downloads/"}), helper::ResolveDirPath(Dir(), ""));
}

TEST_F(ResolvePaths, FilesComeBeforeFolders) {
  // Files come first, then folders; folders are still offered when no file passes the extension
  // filter, as the ".txt" case at the top level shows.
  EXPECT_EQ(Strings({"report.xml", "Documents/", "Downloads/"}), helper::ResolveFilePath(Dir(), "", ""));
  // The extension filter ".XML" still matches report.xml, so the filter ignores case.
  EXPECT_EQ(Strings({"report.xml", "Documents/", "Downloads/"}), helper::ResolveFilePath(Dir(), ".XML", ""));
  EXPECT_EQ(Strings({"Documents/", "Downloads/"}), helper::ResolveFilePath(Dir(), ".txt", ""));
  EXPECT_EQ(Strings({"Documents/notes.txt", "Documents/bills/", "Documents/letters/"}),
            helper::ResolveFilePath(Dir(), "", "Documents/"));
  EXPECT_EQ(Strings({"report.xml"}), helper::ResolveFilePath(Dir(), "", "r"));
}

TEST_F(ResolvePaths, NothingIsOfferedBelowAFileOrAboveTheWorkingFolder) {
  std::string dirPath;
  std::string typedDir;
  // The result is false when the typed path names a file, yet the joined path is still written to
  // dirPath.
  EXPECT_FALSE(helper::GetTargetDirPath(Dir(), "report.xml", dirPath, typedDir));
  EXPECT_EQ(Dir() + "/report.xml", dirPath);
  EXPECT_EQ(Strings(), helper::ResolveFilePath(Dir(), "", "report.xml"));

  // For "Doc" the folder to list is the working folder itself, and the typed folder part is empty.
  EXPECT_TRUE(helper::GetTargetDirPath(Dir(), "Doc", dirPath, typedDir));
  EXPECT_EQ(Dir(), dirPath);
  EXPECT_EQ("", typedDir);

  // With a final "/" the parent of a missing name is shorter than the working folder text.
  EXPECT_EQ(Strings(), helper::ResolveDirPath(Dir() + "/", "Doc"));
}

TEST_F(ResolvePaths, FailuresCarryEveryHelpersEntry) {
  // "report.xml/x" asks to go below a file, which throws.
  const std::string error = what_of([&] { helper::ResolveDirPath(Dir(), "report.xml/x"); });
  const std::string entries =
      "\n--tr:ArgValueResolveHelper: Failed to get target dir path for working dir [" + Dir() +
      "] and current value [report.xml/x].\n--tr:ArgValueResolveHelper: Failed to resolve dir path "
      "[report.xml/x].";
  // Only the last two trace lines are compared; checking the size first keeps substr from getting
  // a start position past the end of a short message.
  ASSERT_GT(error.size(), entries.size()) << error;
  EXPECT_EQ(entries, error.substr(error.size() - entries.size())) << error;
}

TEST_F(ResolvePaths, CurrentFolderFormsListTheProcesssCurrentFolder) {
  // getcwd with a null buffer and size 0 allocates the path itself, hence the std::free once the
  // folder is restored.
  char* const saved = ::getcwd(nullptr, 0);
  ASSERT_NE(nullptr, saved);
  ASSERT_EQ(0, ::chdir(Dir().c_str()));
  const Strings dirs = helper::ResolveDirPath("Do");
  const Strings xmlFiles = helper::ResolveFilePath(".xml", "");
  const Strings files = helper::ResolveFilePath("Documents/n");
  // The folder is restored before any check runs and before the fixture removes the temporary
  // tree, which is why the results were kept in locals.
  EXPECT_EQ(0, ::chdir(saved));
  std::free(saved);
  EXPECT_EQ(Strings({"Documents/", "Downloads/"}), dirs);
  EXPECT_EQ(Strings({"report.xml", "Documents/", "Downloads/"}), xmlFiles);
  EXPECT_EQ(Strings({"Documents/notes.txt"}), files);
}

}  // namespace
}  // namespace cliargslib
