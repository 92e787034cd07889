// Every step of pkgadd, pkgrm and their undo stays in the system root: a directory that a link out of
// the root has taken the place of keeps each undo step behind it from being done (it is named, and
// the folder kept until it can be done), nothing outside the root changes, and a package cannot reach
// the package records through a link it delivers.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin_root.h"
#include "support/read_file.h"
#include "support/svr4_package.h"

namespace {

using namespace standin_test;

class RootConfinement : public PackageOperationsBesideAFolder {
 protected:
  // The one operation folder there is, by its path.
  std::string Leftover() {
    const std::vector<std::string> staging = Staging();
    return staging.size() == 1 ? root_ + "/var/sadm/pkg/" + staging[0] : "";
  }
};

// A package whose update changes the mode of a directory it keeps.
PackageSpec WithKept(const std::string& version, const std::string& keptMode) {
  PackageSpec spec = DefaultPackage();
  spec.version = version;
  spec.items.push_back({'d', "keep", keptMode, ""});
  spec.items[1].content += "# " + version + "\n";
  spec.scripts["postinstall"] = "exit 0\n";
  return spec;
}

// A leftover of each kind of undo step, then /opt/oskeltest replaced by a link to a copy of it outside
// the root: the next operation changes nothing of the copy, names what it cannot do and keeps the
// folder; once the package's own directory is back, the next one undoes the folder whole.
TEST_F(RootConfinement, AnUndoStepBehindALinkOutOfTheRootIsNamedAndKeptUntilItCanBeDone) {
  const std::string base = root_ + "/opt/oskeltest";
  const std::string faults = root_ + "/etc/standins/faults.conf";
  struct Case {
    std::string name;
    // Leaves the leftover; false when it cannot.
    std::function<bool()> leave;
    // The state the undo, once it can be done, leaves.
    std::function<void(const std::string& context)> expectUndone;
  } const cases[] = {
      {"paths the operation made (create)",
       [&] {
         PackageSpec killed = WithKept("1.0", "0750");
         killed.scripts["postinstall"] = "kill -KILL $PPID\n";
         return Add(MakeDatastream(killed)).status == 128 + SIGKILL;
       },
       [&](const std::string& context) {
         EXPECT_FALSE(fs::exists(fs::symlink_status(root_ + "/opt"))) << context;
         EXPECT_EQ(RecordedVersion(), "") << context;
       }},
      {"files it replaced (save) and a mode it changed (attr)",
       [&] {
         if (Add(MakeDatastream(WithKept("1.0", "0750"))).status != 0) return false;
         PackageSpec killed = WithKept("2.0", "0777");
         killed.scripts["postinstall"] = "kill -KILL $PPID\n";
         return Add(MakeDatastream(killed)).status == 128 + SIGKILL;
       },
       [&](const std::string& context) {
         EXPECT_EQ(RecordedVersion(), "1.0") << context;
         EXPECT_EQ(ModeOf(base + "/keep"), S_IFDIR | 0750u) << context;
         EXPECT_EQ(read_file(base + "/bin/tool"), WithKept("1.0", "0750").items[1].content) << context;
       }},
      {"a directory it removed (rmdir)",
       [&] {
         if (Add(MakeDatastream(WithKept("1.0", "0750"))).status != 0) return false;
         // Killed once the removal has taken away the directory "keep".
         for (int step = 1; step < 80; ++step) {
           WriteAll(faults, "kill-at-journal-step=" + std::to_string(step) + "\n");
           const Result killed = Remove("oskeltest");
           fs::remove(faults);
           if (killed.status != 128 + SIGKILL) return false;
           if (!fs::exists(base + "/keep")) return true;
           if (Next().err != kNone) return false;
         }
         return false;
       },
       [&](const std::string& context) {
         EXPECT_EQ(RecordedVersion(), "1.0") << context;
         EXPECT_EQ(ModeOf(base + "/keep"), S_IFDIR | 0750u) << context;
       }},
  };
  for (const Case& c : cases) {
    const std::string& context = c.name;
    fs::remove_all(root_ + "/opt");
    fs::remove_all(root_ + "/var/sadm/pkg");
    fs::remove_all(outside_);
    fs::create_directories(outside_);
    ASSERT_TRUE(c.leave()) << context;
    const std::string leftover = Leftover();
    ASSERT_NE(leftover, "") << context;
    const std::string journal = read_file(leftover + "/journal");

    // The package's directory, copied outside with its modes, and a link there in its place.
    const std::string copy = outside_ + "/oskeltest";
    fs::copy(base, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const auto& entry : fs::recursive_directory_iterator(base))
      if (!entry.is_symlink())
        fs::permissions(copy + entry.path().string().substr(base.size()), entry.status().permissions());
    fs::permissions(copy, fs::status(base).permissions());
    // A directory the removal took away stands in the copy, for an undo that followed the link to find.
    if (!fs::exists(copy + "/keep")) {
      fs::create_directory(copy + "/keep");
      fs::permissions(copy + "/keep", fs::perms::owner_all);
    }
    fs::rename(base, outside_ + "/aside");
    fs::create_directory_symlink(copy, base);
    const auto before = Manifest(copy);

    const Result kept = Next();
    EXPECT_EQ(kept.status, 1) << context << ": " << kept.err;
    EXPECT_NE(kept.err.find("pkgrm: WARNING: "), std::string::npos) << context << ": " << kept.err;
    EXPECT_NE(kept.err.find(base + " is a link to " + copy + ", which leads out of the system root"),
              std::string::npos)
        << context << ": " << kept.err;
    EXPECT_NE(kept.err.find("pkgrm: ERROR: cannot undo the unfinished package operation kept in " + leftover +
                            ": "),
              std::string::npos)
        << context << ": " << kept.err;
    EXPECT_EQ(Manifest(copy), before) << context;
    EXPECT_EQ(read_file(leftover + "/journal"), journal) << context;

    // A directory the operation made, the link in its place is the undo's to remove, with /opt.
    fs::remove(base);
    fs::create_directories(root_ + "/opt");
    fs::rename(outside_ + "/aside", base);
    const Result undone = Next();
    EXPECT_EQ(undone.err, kNone) << context;
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
    c.expectUndone(context);
    EXPECT_EQ(Manifest(copy), before) << context;
  }
}

// A journal whose mode-and-owner entry names a regular file, a hard link to a file outside the root:
// the undo gives a directory alone its mode and owner back, so the file stays as it is.
TEST_F(RootConfinement, AModeAndOwnerEntryIsGivenBackToADirectoryAlone) {
  PackageSpec killed = DefaultPackage();
  killed.scripts["postinstall"] = "kill -KILL $PPID\n";
  ASSERT_EQ(Add(MakeDatastream(killed)).status, 128 + SIGKILL);
  const std::string leftover = Leftover();
  ASSERT_NE(leftover, "");
  const std::string secret = outside_ + "/secret";
  WriteAll(secret, "not the root's\n");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const std::string victim = root_ + "/opt/oskeltest/victim";
  ASSERT_EQ(link(secret.c_str(), victim.c_str()), 0) << std::strerror(errno);
  std::ofstream(leftover + "/journal", std::ios::app) << "attr /opt/oskeltest/victim 6777 0 0\n";

  const Result kept = Next();
  EXPECT_EQ(kept.status, 1) << kept.err;
  EXPECT_NE(kept.err.find("pkgrm: WARNING: cannot give " + victim +
                          " back its mode and owner: it is a regular file now, and only a directory's are "
                          "given back\n"),
            std::string::npos)
      << kept.err;
  EXPECT_EQ(ModeOf(secret), S_IFREG | 0600u);
  EXPECT_TRUE(fs::exists(leftover + "/journal"));

  // Gone, it has nothing to be given: the rest is undone.
  fs::remove(victim);
  EXPECT_EQ(Next().err, kNone);
  EXPECT_FALSE(fs::exists(root_ + "/opt"));
  EXPECT_EQ(ModeOf(secret), S_IFREG | 0600u);
}

// A package that reaches the records folder through a link it delivers, to plant an operation's folder
// or to replace another package's record, is refused; the package installed before stays whole, and
// the next operation finds nothing to undo.
TEST_F(RootConfinement, APackageCannotReachTheRecordsThroughALinkItDelivers) {
  const Result other = Add(MakeDatastream(UnrelatedPackage()));
  ASSERT_EQ(other.status, 0) << other.err;
  const std::string otherRecord = root_ + "/var/sadm/pkg/oskelother";
  const std::string pkgmap = read_file(otherRecord + "/pkgmap");
  struct Case {
    std::string name;
    std::vector<Item> items;
    std::string refusal;
  } const cases[] = {
      {"an operation's folder with a journal",
       {{'s', "recs=/var/sadm/pkg", "", ""},
        {'d', "recs/.stage-oskelother-1-1", "0755", ""},
        {'f', "recs/.stage-oskelother-1-1/journal", "0644", "create /opt/oskeltest/other.txt\n"}},
       "pkgadd: ERROR: package oskeltest: unsafe path /opt/oskeltest/recs/.stage-oskelother-1-1: it leads "
       "into "
       "a folder the package operations keep, " +
           root_ + "/var/sadm/pkg/.stage-oskelother-1-1\n"},
      {"another package's record",
       {{'s', "recs=/var/sadm/pkg", "", ""}, {'f', "recs/oskelother/pkgmap", "0644", ": 1 1\n"}},
       "pkgadd: ERROR: package oskeltest: unsafe path /opt/oskeltest/recs/oskelother: it leads into the "
       "package records, " +
           root_ + "/var/sadm/pkg/oskelother\n"},
  };
  for (const Case& c : cases) {
    const std::string& context = c.name;
    PackageSpec spec = DefaultPackage();
    spec.items.insert(spec.items.end(), c.items.begin(), c.items.end());
    const Result added = Add(MakeDatastream(spec));
    EXPECT_EQ(added.status, 1) << context << ": " << added.err;
    EXPECT_NE(added.err.find(c.refusal), std::string::npos) << context << ": " << added.err;
    EXPECT_EQ(Records(), std::vector<std::string>{"oskelother"}) << context;
    EXPECT_EQ(Next().err, kNone) << context;
    EXPECT_EQ(read_file(root_ + "/opt/oskeltest/other.txt"), "other\n") << context;
    EXPECT_EQ(read_file(otherRecord + "/pkgmap"), pkgmap) << context;
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ + "/opt/oskeltest/recs"))) << context;
  }
}

// A journal line, appended to a leftover by hand, whose path leads into the package records, as
// written or through a link laid on the way: the next operation names the step it cannot do, keeps
// the folder with its journal and leaves the other package's record as it is; once the line has gone,
// the next one undoes the rest.
TEST_F(RootConfinement, AJournalPathIntoThePackageRecordsIsNamedAndKeptUntilItGoes) {
  const std::string otherRecord = root_ + "/var/sadm/pkg/oskelother";
  struct Case {
    std::string name;
    // Laid by hand in the root, a link in /opt/oskeltest to where it leads; none when empty.
    std::string link, target;
    std::string line;
    // The path the undo cannot remove, under the root.
    std::string path;
  } const cases[] = {
      {"a path in another package's record", "", "", "create /var/sadm/pkg/oskelother/pkgmap\n",
       "/var/sadm/pkg/oskelother/pkgmap"},
      {"a path through a link laid into the records", "recs", root_ + "/var/sadm/pkg",
       "create /opt/oskeltest/recs/oskelother/pkgmap\n", "/opt/oskeltest/recs/oskelother/pkgmap"},
  };
  PackageSpec killed = DefaultPackage();
  killed.scripts["postinstall"] = "kill -KILL $PPID\n";
  const std::string other = MakeDatastream(UnrelatedPackage());
  const std::string interrupted = MakeDatastream(killed);
  for (const Case& c : cases) {
    const std::string& context = c.name;
    fs::remove_all(root_ + "/opt");
    fs::remove_all(root_ + "/var/sadm/pkg");
    ASSERT_EQ(Add(other).status, 0) << context;
    ASSERT_EQ(Add(interrupted).status, 128 + SIGKILL) << context;
    const std::string leftover = Leftover();
    ASSERT_NE(leftover, "") << context;
    const std::string written = read_file(leftover + "/journal");
    if (!c.link.empty()) fs::create_directory_symlink(c.target, root_ + "/opt/oskeltest/" + c.link);
    std::ofstream(leftover + "/journal", std::ios::app) << c.line;
    const std::string journal = read_file(leftover + "/journal");
    const auto record = Manifest(otherRecord);

    const Result kept = Next();
    EXPECT_EQ(kept.status, 1) << context;
    EXPECT_EQ(kept.err, "pkgrm: WARNING: cannot remove " + root_ + c.path +
                            ", which the operation made: it leads into the package records, " + otherRecord +
                            "\npkgrm: ERROR: cannot undo the unfinished package operation kept in " +
                            leftover + ": 1 step cannot be undone yet; the folder stays until they can\n")
        << context;
    EXPECT_EQ(read_file(leftover + "/journal"), journal) << context;
    EXPECT_EQ(Manifest(otherRecord), record) << context;

    std::ofstream(leftover + "/journal", std::ios::trunc) << written;
    EXPECT_EQ(Next().err, kNone) << context;
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
    EXPECT_EQ(Records(), std::vector<std::string>{"oskelother"}) << context;
    EXPECT_FALSE(fs::exists(root_ + "/opt/oskeltest/bin")) << context;
    EXPECT_EQ(read_file(root_ + "/opt/oskeltest/other.txt"), "other\n") << context;
    EXPECT_EQ(Manifest(otherRecord), record) << context;
  }
}

// A directory of an installed package replaced by hand with a link into another package's record,
// where the package's file bears the name of a file of that record: pkgrm refuses to remove it, whether
// a class-action script or pkgrm itself would, and leaves the package installed and the other record
// as they were.
TEST_F(RootConfinement, PkgrmCannotReachTheRecordsThroughALinkInPlaceOfAPackageDirectory) {
  const std::string otherRecord = root_ + "/var/sadm/pkg/oskelother";
  struct Case {
    std::string name;
    // The class of the file in the directory; a class other than "none" has a removal script.
    std::string cls;
  } const cases[] = {
      {"a file a class-action script removes", "recs"},
      {"a file pkgrm removes itself", "none"},
  };
  const std::string other = MakeDatastream(UnrelatedPackage());
  for (const Case& c : cases) {
    const std::string& context = c.name;
    fs::remove_all(root_ + "/opt");
    fs::remove_all(root_ + "/var/sadm/pkg");
    PackageSpec spec = DefaultPackage();
    spec.items.push_back({'d', "recs", "0755", ""});
    spec.items.push_back({'f', "recs/pkginfo", "0644", "the package's own\n", c.cls});
    if (c.cls != "none") {
      spec.classes = "none " + c.cls;
      spec.scripts["r." + c.cls] = kRemovingClassScript;
    }
    ASSERT_EQ(Add(other).status, 0) << context;
    const Result added = Add(MakeDatastream(spec));
    ASSERT_EQ(added.status, 0) << context << ": " << added.err;
    fs::remove_all(root_ + "/opt/oskeltest/recs");
    fs::create_directory_symlink(otherRecord, root_ + "/opt/oskeltest/recs");
    const auto record = Manifest(otherRecord);

    const Result removed = Remove("oskeltest");
    EXPECT_EQ(removed.status, 1) << context;
    EXPECT_EQ(removed.err, "pkgrm: ERROR: cannot remove " + root_ +
                               "/opt/oskeltest/recs/pkginfo: it leads into the package records, " +
                               otherRecord + "\nRemoval of <oskeltest> failed.\n")
        << context;
    EXPECT_EQ(Manifest(otherRecord), record) << context;
    EXPECT_EQ(Records(), (std::vector<std::string>{"oskelother", "oskeltest"})) << context;
    EXPECT_EQ(read_file(root_ + "/opt/oskeltest/bin/tool"), spec.items[1].content) << context;
    EXPECT_EQ(Next().err, kNone) << context;
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
  }
}

// A file of a package record replaced by a link to a file outside the root: every tool that reads the
// record fails on it, naming it, and shows nothing of the file it leads to.
TEST_F(RootConfinement, ARecordFileThatIsALinkIsRefusedUnread) {
  const Result added = Add(MakeDatastream(DefaultPackage()));
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string record = root_ + "/var/sadm/pkg/oskeltest";
  const std::map<std::string, std::string> outsideFiles = {
      {"pkginfo", "PKG=oskeltest\nNAME=a secret outside the root\nVERSION=9.9\nBASEDIR=/opt/oskeltest\n"},
      {"pkgmap", ": 1 1\n1 f none secret.txt 0644 root bin 7 1 0\n"}};
  struct Case {
    std::string command;
    std::vector<std::string> args;
    // What the tool writes after the error.
    std::string after;
  } const cases[] = {
      {"usr/bin/pkgparam", {"oskeltest", "NAME"}, ""},
      {"usr/bin/pkginfo", {"-l", "oskeltest"}, ""},
      {"usr/sbin/pkgrm", RemoveArgs("oskeltest"), "Removal of <oskeltest> failed.\n"},
  };
  for (const auto& file : outsideFiles) {
    const std::string outside = outside_ + "/" + file.first;
    WriteAll(outside, file.second);
    const std::string inRecord = record + "/" + file.first;
    const std::string kept = outside_ + "/kept-" + file.first;
    fs::rename(inRecord, kept);
    fs::create_symlink(outside, inRecord);
    const auto before = Manifest(outside_);
    for (const Case& c : cases) {
      const std::string context = file.first + " read by " + c.command;
      const Result run = Tool(c.command, c.args);
      EXPECT_EQ(run.status, 1) << context;
      EXPECT_EQ(run.out, "") << context;
      EXPECT_EQ(run.err, fs::path(c.command).filename().string() + ": ERROR: " + inRecord +
                             " is a symbolic link, not a regular file\n" + c.after)
          << context;
      EXPECT_EQ(Manifest(outside_), before) << context;
    }
    fs::remove(inRecord);
    fs::rename(kept, inRecord);
    EXPECT_EQ(Next().err, kNone) << file.first;
    EXPECT_EQ(Records(), std::vector<std::string>{"oskeltest"}) << file.first;
    EXPECT_EQ(read_file(root_ + "/opt/oskeltest/bin/tool"), DefaultPackage().items[1].content) << file.first;
  }
}

// A package that lists the package records folder itself, to give it a mode and owner of its own, is
// refused as the paths inside it are: the folder keeps its mode and owner, and pkginfo run by another
// user still lists what is installed.
TEST_F(RootConfinement, APackageCannotGiveTheRecordsFolderAModeOrOwner) {
  ASSERT_EQ(Add(MakeDatastream(UnrelatedPackage())).status, 0);
  const std::string records = root_ + "/var/sadm/pkg";
  struct stat before {};
  ASSERT_EQ(lstat(records.c_str(), &before), 0);
  PackageSpec spec = DefaultPackage();
  spec.items.push_back({'d', "/var/sadm/pkg", "0700", ""});
  const Result added = Add(MakeDatastream(spec));
  EXPECT_EQ(added.status, 1) << added.err;
  EXPECT_EQ(added.err,
            "pkgadd: ERROR: package oskeltest: unsafe path /var/sadm/pkg: it is the folder of the "
            "package records, " +
                records + "\nInstallation of <oskeltest> failed.\n");
  struct stat after {};
  ASSERT_EQ(lstat(records.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(Records(), std::vector<std::string>{"oskelother"});
  EXPECT_EQ(Next().err, kNone);
  EXPECT_FALSE(fs::exists(root_ + "/opt/oskeltest/bin"));
  if (geteuid() != 0) return;
  // The test root is made for its maker alone.
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  const Result listed = RunningTool(root_ + "/usr/bin/pkginfo", {}, -1, RLIM_INFINITY, kNobody).Wait();
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("oskelother"), std::string::npos) << listed.out;
}

// A journal larger than any operation writes is refused by its size: the next operation reads none of
// it.
TEST_F(RootConfinement, AJournalLargerThanAnyOperationWritesIsRefusedUnread) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is not installed";
  PackageSpec killed = DefaultPackage();
  killed.scripts["postinstall"] = "kill -KILL $PPID\n";
  ASSERT_EQ(Add(MakeDatastream(killed)).status, 128 + SIGKILL);
  const std::string leftover = Leftover();
  ASSERT_NE(leftover, "");
  fs::resize_file(leftover + "/journal", (64u << 20) + 1);
  const std::string log = root_ + "/strace.log";
  const Result next = RunEmptyEnvironmentWithin(
      kStrace,
      StraceArguments(log, "read,pread64,readv", {}, root_ + "/usr/sbin/pkgrm", RemoveArgs("oskelnone")), 30);
  EXPECT_EQ(next.err, "pkgrm: ERROR: cannot undo the unfinished package operation kept in " + leftover +
                          ": " + leftover +
                          "/journal is larger than the 67108864 bytes a package operation writes\n");
  std::istringstream lines(read_file(log));
  for (std::string line; std::getline(lines, line);)
    EXPECT_EQ(line.find(leftover + "/journal>"), std::string::npos) << line;
}

}  // namespace
