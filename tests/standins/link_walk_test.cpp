// Links that an administrator or a package script lays by hand on the way to a package's files are
// followed as the kernel follows them, as long as they stay in the system root: a relative target, ".."
// up to the root, an absolute target that is the root's path or that path, a "/" and more ("//" and a
// "/" at the end too), up to 40 links in a row. Anything else is refused before a change is made, and
// nothing outside the root is touched.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "standin_root.h"
#include "support/read_file.h"
#include "support/svr4_package.h"

namespace {

using namespace standin_test;

// Package operations beside a folder outside the root whose path begins with the root's,
// `<root>2`: a check of "under the root" that compares the text alone takes it for a part of the
// root.
class LinkWalk : public PackageOperationsBesideAFolder {
 protected:
  void SetUp() override {
    PackageOperationsBesideAFolder::SetUp();
    if (HasFatalFailure()) return;
    const std::string sibling = root_ + "2";
    ASSERT_EQ(mkdir(sibling.c_str(), 0755), 0) << sibling << ": " << std::strerror(errno);
    sibling_ = sibling;
  }

  void TearDown() override {
    if (!sibling_.empty()) RemoveWhateverItHolds(sibling_);
    PackageOperationsBesideAFolder::TearDown();
  }

  std::string sibling_;
};

// When each path below `top`, and `top` itself, last changed (its status change time, which no read
// moves): a step that changed a path and then put it back as it was shows here still.
std::map<std::string, std::string> ChangeTimes(const std::string& top) {
  std::map<std::string, std::string> times;
  const auto note = [&times, &top](const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0)
      times[path.substr(top.size())] =
          std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
  };
  note(top);
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(top, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    note(it->path());
  return times;
}

// A link, by its path under the root, and its target.
using Link = std::pair<std::string, std::string>;

// `count` links in a row from /opt to the directory /realopt.
std::vector<Link> Chain(int count) {
  std::vector<Link> links = {{"opt", "chain/1"}};
  for (int link = 1; link < count - 1; ++link)
    links.push_back({"chain/" + std::to_string(link), std::to_string(link + 1)});
  links.push_back({"chain/" + std::to_string(count - 1), "../realopt"});
  return links;
}

// /opt replaced by links laid by hand: pkgadd of the test package (in /opt/oskeltest) follows them
// into the root and installs there, and pkgrm takes the package away through them again; or it
// refuses them with the whole reason and changes nothing. Either way nothing outside the root (a
// folder beside it, the sibling `<root>2`) is touched, not even for a while, and the next operation
// finds nothing left to undo.
TEST_F(LinkWalk, LinksOnTheWayAreFollowedWithinTheRootAndRefusedOutOfIt) {
  const std::string outsideName = fs::path(outside_).filename();
  const std::string climbing =
      "cannot reach " + root_ + "/opt: a link on the way climbs out of the system root";
  const std::string looping = "cannot reach " + root_ + "/opt: " + std::strerror(ELOOP);
  struct Case {
    std::string name;
    std::vector<Link> links;
    // Why pkgadd refuses, the whole of its error; empty where it follows the links.
    std::string refusal;
    // Where /opt leads, under the root, where the links are followed.
    std::string into = "/realopt";
  } const cases[] = {
      {"an absolute link to the sibling whose path begins with the root's",
       {{"opt", sibling_ + "/opt"}},
       root_ + "/opt is a link to " + sibling_ + "/opt, which leads out of the system root"},
      {"an absolute link to the root itself", {{"opt", root_}}, "", ""},
      {"an absolute link under the root", {{"opt", root_ + "/realopt"}}, ""},
      {"an absolute link under the root with a doubled slash", {{"opt", root_ + "//realopt"}}, ""},
      {"an absolute link under the root with a slash at its end", {{"opt", root_ + "/realopt/"}}, ""},
      {"a link from a subfolder that climbs back to the root",
       {{"opt", "sub/up"}, {"sub/up", "../realopt"}},
       ""},
      {"a link that climbs above the root", {{"opt", "../" + outsideName + "/opt"}}, climbing},
      {"a link from a subfolder that climbs above the root",
       {{"opt", "sub/out"}, {"sub/out", "../../" + outsideName + "/opt"}},
       climbing},
      {"39 links in a row", Chain(39), ""},
      {"40 links in a row, as many as the kernel follows", Chain(40), ""},
      {"41 links in a row", Chain(41), looping},
      {"a loop", {{"opt", "loop/a"}, {"loop/a", "b"}, {"loop/b", "a"}}, looping},
  };
  const std::string file = MakeDatastream(DefaultPackage());
  for (const Case& c : cases) {
    const std::string& context = c.name;
    for (const char* laid : {"opt", "realopt", "oskeltest", "chain", "loop", "sub", "var/sadm/pkg"})
      fs::remove_all(root_ + "/" + laid);
    for (const std::string& folder : {outside_, sibling_}) {
      fs::remove_all(folder);
      WriteAll(folder + "/opt/oskeltest/bin/tool", "not the root's\n");
    }
    fs::create_directory(root_ + "/realopt");
    for (const Link& link : c.links) {
      fs::create_directories(fs::path(root_ + "/" + link.first).parent_path());
      fs::create_symlink(link.second, root_ + "/" + link.first);
    }
    const auto outside = Manifest(outside_);
    const auto sibling = Manifest(sibling_);
    const auto outsideChanged = ChangeTimes(outside_);
    const auto siblingChanged = ChangeTimes(sibling_);

    const Result added = Add(file);
    if (c.refusal.empty()) {
      EXPECT_EQ(added.status, 0) << context << ": " << added.err;
      EXPECT_EQ(added.err, "") << context;
      EXPECT_EQ(read_file(root_ + c.into + "/oskeltest/bin/tool"), DefaultPackage().items[1].content)
          << context;
      EXPECT_EQ(Records(), std::vector<std::string>{"oskeltest"}) << context;
      EXPECT_EQ(Next().err, kNone) << context;
      const Result removed = Remove("oskeltest");
      EXPECT_EQ(removed.status, 0) << context << ": " << removed.err;
      EXPECT_EQ(removed.err, "") << context;
      EXPECT_FALSE(fs::exists(fs::symlink_status(root_ + c.into + "/oskeltest/bin"))) << context;
    } else {
      EXPECT_EQ(added.status, 1) << context;
      EXPECT_EQ(added.err, "pkgadd: ERROR: " + c.refusal + "\nInstallation of <oskeltest> failed.\n")
          << context;
      EXPECT_TRUE(fs::is_empty(root_ + "/realopt")) << context;
    }
    EXPECT_EQ(Records(), std::vector<std::string>{}) << context;
    EXPECT_EQ(Next().err, kNone) << context;
    EXPECT_EQ(Records(), std::vector<std::string>{}) << context;
    EXPECT_EQ(fs::read_symlink(root_ + "/opt"), c.links[0].second) << context;
    EXPECT_EQ(Manifest(outside_), outside) << context;
    EXPECT_EQ(Manifest(sibling_), sibling) << context;
    EXPECT_EQ(ChangeTimes(outside_), outsideChanged) << context;
    EXPECT_EQ(ChangeTimes(sibling_), siblingChanged) << context;
  }
}

}  // namespace
