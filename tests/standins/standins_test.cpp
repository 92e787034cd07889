// The stand-ins for the Solaris commands, run as the installer runs them: with an empty
// environment, from a system root. Tests that change state work in a private root of their own
// (standin_root.h), so they never disturb the build's.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin_root.h"
#include "support/read_file.h"
#include "support/svr4_package.h"
#include "text/system_root.h"

namespace {

using namespace standin_test;

// --- The build's system root -------------------------------------------------------------------

TEST(StandinsInBuiltRoot, EveryCommandIsInstalledAndRunsWithoutEnvironment) {
  // Each command named in kCommands must exist as an executable file under the build's system
  // root; the command's name goes with a failure.
  for (const std::string command : kCommands)
    EXPECT_EQ(access(util::system_path("/" + command).c_str(), X_OK), 0) << command;
  // uname runs with no environment at all, as the installer would start it, and with no -s it
  // would still print the same system name (see the host-facts table below).
  Result uname = RunEmptyEnvironment(util::system_path("/usr/bin/uname"), {"-s"});
  EXPECT_EQ(uname.status, 0);
  EXPECT_EQ(uname.out, "SunOS\n");
  // The build's service list must already name the sample service that svcadm tests change in a
  // private root.
  EXPECT_NE(read_file(util::system_path("/var/svc/services")).find("svc:/application/oskelsvc:default"),
            std::string::npos);
}

// --- Host facts --------------------------------------------------------------------------------

TEST_F(StandinRoot, HostFactsHaveSolarisDefaults) {
  // One row per invocation: the command's path relative to the private root, its arguments, and
  // the exact standard output expected with exit status 0.
  struct Case {
    std::string command;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"usr/bin/uname", {"-r"}, "5.11\n"},
      {"usr/bin/uname", {"-v"}, "11.4.0.15.0\n"},
      {"usr/bin/uname", {}, "SunOS\n"},
      {"usr/bin/uname", {"-m"}, "i86pc\n"},
      {"usr/bin/uname", {"-p"}, "i386\n"},
      {"usr/bin/uname", {"-s", "-r"}, "SunOS 5.11\n"},
      {"usr/bin/zonename", {}, "global\n"},
      {"usr/sbin/zoneadm", {"list", "-cp"}, "0:global:running:/::solaris:shared:-:none:\n"},
  };
  // Each row runs against a root with no host.conf written, so every value here is a default.
  for (const auto& c : cases) {
    Result result = Tool(c.command, c.args);
    EXPECT_EQ(result.status, 0) << c.command;
    EXPECT_EQ(result.out, c.out) << c.command;
  }
  // smbios is checked by search, not whole text: only the record type and the default UUID line,
  // with its two-space indent and line ends, must appear.
  Result smbios = Tool("usr/sbin/smbios", {"-t", "SMB_TYPE_SYSTEM"});
  EXPECT_EQ(smbios.status, 0);
  EXPECT_NE(smbios.out.find("SMB_TYPE_SYSTEM"), std::string::npos);
  EXPECT_NE(smbios.out.find("\n  UUID: 5c1e8a2f-3b7d-4e09-a6c4-19d2f0b7e835\n"), std::string::npos)
      << smbios.out;
}

// host.conf holds key=value lines; writing it into the private root changes what the host-fact
// commands print from then on.
TEST_F(StandinRoot, HostFactsFollowTheSettingsFile) {
  WriteAll(root_ + "/etc/standins/host.conf",
           "release=5.10\nversion=11.3\nnodename=solhost\nzonename=z1\n"
           "zoneuuid=0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\nuuid=\n");
  EXPECT_EQ(Tool("usr/bin/uname", {"-r"}).out, "5.10\n");
  EXPECT_EQ(Tool("usr/bin/uname", {"-v"}).out, "11.3\n");
  EXPECT_EQ(Tool("usr/bin/uname", {"-n"}).out, "solhost\n");
  EXPECT_EQ(Tool("usr/bin/zonename", {}).out, "z1\n");
  // Compared with the default line in the table, a zone named other than global gets id 1, its
  // zoneuuid in the fifth field and "excl" in place of "shared".
  EXPECT_EQ(Tool("usr/sbin/zoneadm", {"list", "-cp"}).out,
            "1:z1:running:/:0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0:solaris:excl:-:none:\n");
  Result smbios = Tool("usr/sbin/smbios", {"-t", "SMB_TYPE_SYSTEM"});
  EXPECT_EQ(smbios.status, 0);
  // find returning npos proves no UUID line at all, not just a different one.
  EXPECT_EQ(smbios.out.find("UUID:"), std::string::npos);

  // Listed zones replace the derived line, in their order.
  WriteAll(root_ + "/etc/standins/host.conf",
           "zone=0:global:running:/::solaris:shared:-:none:\nzone=3:z10:running:/z/"
           "z10:u10:solaris:excl:-:none:\n");
  // With zone= lines present, each is printed as given, one per line, in file order, and nothing
  // is derived from zonename.
  EXPECT_EQ(Tool("usr/sbin/zoneadm", {"list", "-cp"}).out,
            "0:global:running:/::solaris:shared:-:none:\n3:z10:running:/z/z10:u10:solaris:excl:-:none:\n");
}

// --- Service manager ---------------------------------------------------------------------------

TEST_F(StandinRoot, SvcadmRecordsTheStateOfAKnownService) {
  // The services file holds one "FMRI state" line per service, so a state change is checked as
  // that exact line.
  std::string services = root_ + "/var/svc/services";
  // enable -s with the short name oskelsvc must resolve to the full FMRI and record it as online.
  Result enabled = Tool("usr/sbin/svcadm", {"enable", "-s", "oskelsvc"});
  EXPECT_EQ(enabled.status, 0) << enabled.err;
  EXPECT_NE(read_file(services).find("svc:/application/oskelsvc:default online\n"), std::string::npos);
  // The full FMRI is accepted as well as the short name.
  Result disabled = Tool("usr/sbin/svcadm", {"disable", "svc:/application/oskelsvc:default"});
  EXPECT_EQ(disabled.status, 0) << disabled.err;
  EXPECT_NE(read_file(services).find("svc:/application/oskelsvc:default disabled\n"), std::string::npos);
}

// A name that matches no listed service fails with status 1 and the message shown, and the file
// must stay byte for byte as read before.
TEST_F(StandinRoot, SvcadmRefusesAnUnknownService) {
  std::string before = read_file(root_ + "/var/svc/services");
  Result result = Tool("usr/sbin/svcadm", {"enable", "nosuchsvc"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "svcadm: Pattern 'nosuchsvc' doesn't match any instances\n");
  EXPECT_EQ(read_file(root_ + "/var/svc/services"), before);
}

// --- pstack ------------------------------------------------------------------------------------

TEST_F(StandinRoot, PstackPrintsTheStacksOfAProcess) {
  // gdb's time grows with the machine's load, which a sanitizer build's tests beside this one make
  // high: there it is given longer than its 20 seconds. The traced process outlives either.
  if (kSanitizerBuild) WriteAll(root_ + "/etc/standins/pstack.conf", "wait=60\n");
  // The child replaces itself with sleep 300, so pstack has a real, long-lived process to trace;
  // _exit(127) ends the child at once if exec fails, without running the test's own code.
  pid_t child = fork();
  if (child == 0) {
    execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
    _exit(127);
  }
  // 200 ms lets the exec finish, so the process pstack reads is sleep 300 and not the forked copy
  // of the test.
  usleep(200000);
  Result result = Tool("bin/pstack", {std::to_string(child)});
  // The sleeper is killed and reaped before any check, so a failed expectation never leaves it
  // running for its 300 seconds.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // rfind with position 0 is a starts-with test: the output must begin with "<pid>:\tsleep 300".
  EXPECT_EQ(result.out.rfind(std::to_string(child) + ":\tsleep 300\n", 0), 0u) << result.out;
  // What follows the first line depends on the host: with /usr/bin/gdb a stack with frame #0 is
  // printed, without it a fixed message.
  if (access("/usr/bin/gdb", X_OK) == 0) {
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("#0"), std::string::npos) << result.out;
  } else {
    EXPECT_NE(result.out.find("pstack: no tracer available"), std::string::npos) << result.out;
  }
}

// --- Packages made by the tests ----------------------------------------------------------------

TEST_F(StandinRoot, PackageMadeWithPkgtransInstallsListsAndRemoves) {
  // DefaultPackage is turned into a single datastream file, which every command below reads.
  std::string file = MakeDatastream(DefaultPackage());

  Result spooled = Tool("usr/bin/pkginfo", {"-l", "-d", file});
  EXPECT_EQ(spooled.status, 0) << spooled.err;
  // The long listing must begin with these six fields in this order and layout; rfind at 0 only
  // checks the start, so later fields are free.
  EXPECT_EQ(
      spooled.out.rfind("   PKGINST:  oskeltest\n      NAME:  Oskel test package\n  CATEGORY:  application\n"
                        "      ARCH:  i386\n   VERSION:  1.0\n   BASEDIR:  /opt/oskeltest\n",
                        0),
      0u)
      << spooled.out;
  EXPECT_NE(spooled.out.find("    STATUS:  spooled\n"), std::string::npos);
  // A datastream that was never installed has no installation date.
  EXPECT_EQ(spooled.out.find("INSTDATE"), std::string::npos);

  // Add installs the datastream into the private root; the exact output shows pkgadd prints
  // nothing else on success.
  Result added = Add(file);
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, "DEPLOY_INFO: hello\nInstallation of <oskeltest> was successful.\n");
  std::string base = root_ + "/opt/oskeltest";
  EXPECT_EQ(ModeOf(base + "/bin"), S_IFDIR | 0755);
  EXPECT_EQ(ModeOf(base + "/bin/tool"), S_IFREG | 0750);
  EXPECT_EQ(ModeOf(base + "/etc.conf"), S_IFREG | 0640);
  EXPECT_EQ(read_file(base + "/bin/tool"), "#!/bin/sh\necho tool\n");
  EXPECT_EQ(fs::read_symlink(base + "/bin/link"), "tool");
  // Only a root process can hand a file to another group, so the group bin is checked only when
  // running as root.
  if (geteuid() == 0) {
    struct stat info {};
    stat((base + "/bin/tool").c_str(), &info);
    EXPECT_EQ(info.st_gid, getgrnam("bin")->gr_gid);
  }

  // A glob pattern selects installed packages; once installed the listing gains INSTDATE and a
  // different STATUS.
  Result listed = Tool("usr/bin/pkginfo", {"-l", "oskeltest*"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("  INSTDATE:  "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("    STATUS:  completely installed\n"), std::string::npos) << listed.out;

  Result removed = Remove("oskeltest");
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out, "Removal of <oskeltest> was successful.\n");
  // Every path the package placed must be gone after pkgrm, the directory bin included.
  for (const char* path : {"/bin/tool", "/bin/link", "/bin", "/etc.conf"})
    EXPECT_EQ(ModeOf(base + path), 0u) << path;
  // Records lists the package records of the root; an empty list means pkgrm also dropped the
  // record.
  EXPECT_TRUE(Records().empty());
}

TEST_F(StandinRoot, DatastreamWithSeveralPackages) {
  // Two packages differing in name, and the second in version, so the listing can tell them apart.
  PackageSpec one = DefaultPackage(), two = DefaultPackage();
  one.pkg = "oskelone";
  two.pkg = "oskeltwo";
  two.version = "2.0";
  WritePackageDirectory(root_ + "/build/spool/oskelone", one);
  WritePackageDirectory(root_ + "/build/spool/oskeltwo", two);
  // A datastream kept beside the package directories, named as a package could be, is none of them.
  WriteAll(root_ + "/build/spool/oskelfile", "# PaCkAgE DaTaStReAm\n");
  std::string file = root_ + "/build/both.pkg";
  // pkgtrans -s with "all" collects every package directory of the spool into one datastream; the
  // regular file oskelfile there must be passed over, or the translation fails.
  Result made = Tool("usr/bin/pkgtrans", {"-s", root_ + "/build/spool", file, "all"});
  ASSERT_EQ(made.status, 0) << made.err;

  Result listed = Tool("usr/bin/pkginfo", {"-l", "-d", file});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // In a multi-package listing the entries are separated by a blank line, and oskelone must come
  // first, at offset 0.
  auto second = listed.out.find("\n\n   PKGINST:  oskeltwo\n");
  EXPECT_NE(second, std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.rfind("   PKGINST:  oskelone\n", 0), 0u) << listed.out;

  // Naming oskeltwo in place of "all" installs only that one package from the stream.
  Result added = Tool("usr/sbin/pkgadd", {"-n", "-a", root_ + "/admin", "-d", file, "oskeltwo"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(Records(), std::vector<std::string>{"oskeltwo"});
}

TEST_F(StandinRoot, PkgparamPrintsTheParametersOfAPackage) {
  // The datastream's header names the package otherwise than its PKG, under which pkgadd installs it.
  PackageSpec spec = DefaultPackage();
  // The package's PKG is oskelreal while its directory, and so its name in the datastream, is
  // oskelalias.
  spec.pkg = "oskelreal";
  WritePackageDirectory(root_ + "/build/spool/oskelalias", spec);
  std::string file = root_ + "/build/alias.pkg";
  ASSERT_EQ(Tool("usr/bin/pkgtrans", {"-s", root_ + "/build/spool", file, "all"}).status, 0);

  struct Case {
    std::vector<std::string> args;
    std::string out, err;  // an error fails with status 1
  };
  // Runs pkgparam with each row's arguments; the last argument labels failures, since it is the
  // parameter or path that differs between rows.
  auto check = [&](const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      Result result = Tool("usr/bin/pkgparam", c.args);
      // Status follows from the row: 1 when an error text is expected, else 0.
      EXPECT_EQ(result.status, c.err.empty() ? 0 : 1) << c.args.back();
      EXPECT_EQ(result.out, c.out) << c.args.back();
      EXPECT_EQ(result.err, c.err) << c.args.back();
    }
  };
  // From a datastream the package is found by its name in the stream, oskelalias, not by its PKG;
  // with -v each value is printed as NAME='value'. Without -d the installed records are searched,
  // where nothing is yet.
  check({
      {{"-d", file, "oskelalias", "PKG"}, "oskelreal\n", ""},
      {{"-d", file, "oskelalias", "PKG", "VERSION"}, "oskelreal\n1.0\n", ""},
      {{"-v", "-d", file, "oskelalias", "PKG"}, "PKG='oskelreal'\n", ""},
      {{"-d", file, "oskelalias", "PKG", "NOSUCH"},
       "",
       "pkgparam: ERROR: parameter NOSUCH is not set for <oskelalias>\n"},
      {{"-d", file, "oskelreal", "PKG"},
       "",
       "pkgparam: ERROR: package instance <oskelreal> does not exist\n"},
      {{"oskelreal", "PKG"}, "", "pkgparam: ERROR: package instance <oskelreal> does not exist\n"},
      {{"-d", file}, "", "usage: pkgparam [-v] [-d device] pkginst [param...]\n"},
  });

  // After installing, the record is kept under PKG oskelreal, the only record present.
  ASSERT_EQ(Add(file).status, 0);
  EXPECT_EQ(Records(), std::vector<std::string>{"oskelreal"});
  // Installed, the package answers to oskelreal only; "../pkg/oskelreal", which read as a path
  // from the records folder would lead back to the same record, is refused as an instance name.
  check({
      {{"oskelreal", "PKG", "VERSION"}, "oskelreal\n1.0\n", ""},
      {{"oskelalias", "PKG"}, "", "pkgparam: ERROR: package instance <oskelalias> does not exist\n"},
      {{"../pkg/oskelreal", "PKG"},
       "",
       "pkgparam: ERROR: package instance <../pkg/oskelreal> does not exist\n"},
  });
}

TEST_F(StandinRoot, MissingPackagesGiveTheToolsOwnErrors) {
  // pkginfo -l with a pattern that matches nothing fails with status 1, quotes the pattern in its
  // error and prints nothing on standard output.
  Result info = Tool("usr/bin/pkginfo", {"-l", "oskel*"});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err, "ERROR: information for \"oskel*\" was not found\n");
  EXPECT_EQ(info.out, "");
  // pkgrm given the same pattern fails with its own error text, naming the pattern in angle
  // brackets.
  Result removed = Remove("oskel*");
  EXPECT_EQ(removed.status, 1);
  EXPECT_EQ(removed.err, "pkgrm: ERROR: no package associated with <oskel*>\n");
}

// A regular file in the records folder named as a package could be is no package: a path below it is
// not there, as a path below a missing folder.
TEST_F(StandinRoot, AFileInTheRecordsFolderIsNoPackage) {
  // A plain file, not a folder, sits where a record named oskelstray would be.
  WriteAll(root_ + "/var/sadm/pkg/oskelstray", "not a record\n");
  const Result added = Add(MakeDatastream(DefaultPackage()));
  EXPECT_EQ(added.status, 0) << added.err;
  // The plain listing must show the installed package and skip the stray file.
  const Result listed = Tool("usr/bin/pkginfo", {});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.find("oskelstray"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("oskeltest"), std::string::npos) << listed.out;
  // pkgrm treats the stray file as no package at all: same error as for a missing one, and the
  // file is left in place.
  const Result stray = Remove("oskelstray");
  EXPECT_EQ(stray.status, 1);
  EXPECT_EQ(stray.err, "pkgrm: ERROR: no package associated with <oskelstray>\n");
  const Result removed = Remove("oskeltest");
  EXPECT_EQ(removed.status, 0) << removed.err;
  // After the real package is removed, only the stray file remains in the records folder,
  // untouched.
  EXPECT_EQ(Records(), std::vector<std::string>{"oskelstray"});
}

TEST_F(StandinRoot, OverwriteReplacesTheInstalledVersion) {
  // Version 1.0 goes in first, so the second Add is an update over it.
  ASSERT_EQ(Add(MakeDatastream(DefaultPackage())).status, 0);
  PackageSpec second = DefaultPackage();
  second.version = "2.0";
  // Index 2 is etc.conf and index 1 is bin/tool in DefaultPackage's item list, as the line's own
  // note and the content change below show.
  second.items.erase(second.items.begin() + 2);  // etc.conf is gone in 2.0
  second.items[1].content = "#!/bin/sh\necho tool 2\n";
  Result updated = Add(MakeDatastream(second));
  EXPECT_EQ(updated.status, 0) << updated.err;

  // Updating keeps one record under the same instance name, not a second instance.
  EXPECT_EQ(Records(), std::vector<std::string>{"oskeltest"});
  Result listed = Tool("usr/bin/pkginfo", {"-l", "oskeltest"});
  EXPECT_NE(listed.out.find("   VERSION:  2.0\n"), std::string::npos) << listed.out;
  EXPECT_EQ(read_file(root_ + "/opt/oskeltest/bin/tool"), "#!/bin/sh\necho tool 2\n");
  // A file the new version no longer lists is removed by the update.
  EXPECT_FALSE(fs::exists(root_ + "/opt/oskeltest/etc.conf"));
}

TEST_F(StandinRoot, InstanceSettingsOfTheAdminFile) {
  std::string file = MakeDatastream(DefaultPackage());
  ASSERT_EQ(Add(file).status, 0);

  // Add reads root_/admin: instance=unique makes a new instance, oskeltest.2, and conflict=nocheck
  // keeps the files both instances share from being refused.
  WriteAll(root_ + "/admin", "instance=unique\nconflict=nocheck\n");
  EXPECT_EQ(Add(file).out, "DEPLOY_INFO: hello\nInstallation of <oskeltest.2> was successful.\n");
  // Sorted: no file system promises the order of a listing.
  std::vector<std::string> records = Records();
  std::sort(records.begin(), records.end());
  EXPECT_EQ(records, (std::vector<std::string>{"oskeltest", "oskeltest.2"}));

  // A question would be needed: the stand-ins never read standard input.
  WriteAll(root_ + "/admin", "instance=ask\n");
  // instance=ask would need an answer; with no reading of standard input, pkgadd ends with status
  // 5, and pkgrm, reading the same admin file, does too.
  EXPECT_EQ(Add(file).status, 5);
  EXPECT_EQ(Tool("usr/sbin/pkgrm", {"oskeltest.2"}).status, 5);

  // An admin file that does not exist fails with status 4 before anything is installed, and the
  // error names its path.
  Result noAdmin = Tool("usr/sbin/pkgadd", {"-n", "-a", root_ + "/missing", "-d", file, "all"});
  EXPECT_EQ(noAdmin.status, 4);
  EXPECT_NE(noAdmin.err.find(root_ + "/missing"), std::string::npos);
}

TEST_F(StandinRoot, FilesOfAnotherPackageAreAConflict) {
  // oskeltest is installed first, so the second package below would place the same files under
  // another package's name.
  ASSERT_EQ(Add(MakeDatastream(DefaultPackage())).status, 0);
  PackageSpec other = DefaultPackage();
  other.pkg = "oskelother";
  Result refused = Add(MakeDatastream(other));
  // The conflict refuses the whole package with status 4 and names the first path already owned by
  // another package, written as a path inside the root.
  EXPECT_EQ(refused.status, 4);
  EXPECT_EQ(refused.err,
            "pkgadd: ERROR: /opt/oskeltest/bin/tool is already installed by another package\n"
            "Installation of <oskelother> failed.\n");
  EXPECT_EQ(Records(), std::vector<std::string>{"oskeltest"});
}

TEST_F(StandinRoot, FailingScriptLeavesThePreviousStateInstalled) {
  ASSERT_EQ(Add(MakeDatastream(DefaultPackage())).status, 0);
  PackageSpec broken = DefaultPackage();
  broken.version = "2.0";
  // Version 2.0 changes bin/tool, adds new.txt, and has a postinstall that fails after the files
  // were placed.
  broken.items[1].content = "#!/bin/sh\necho broken\n";
  broken.items.push_back({'f', "new.txt", "0644", "new\n"});
  broken.scripts["postinstall"] = "echo DEPLOY_ERROR: no way\nexit 1\n";
  Result failed = Add(MakeDatastream(broken));
  // A failing postinstall makes pkgadd fail with status 1; the script's own output is still passed
  // through on standard output.
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "DEPLOY_ERROR: no way\n");
  EXPECT_EQ(failed.err,
            "pkgadd: ERROR: postinstall of oskeltest failed with exit status 1\n"
            "Installation of <oskeltest> failed.\n");

  // Content and mode of the replaced file come back as in 1.0, the added file is gone and the
  // recorded version is still 1.0.
  EXPECT_EQ(read_file(root_ + "/opt/oskeltest/bin/tool"), "#!/bin/sh\necho tool\n");
  EXPECT_EQ(ModeOf(root_ + "/opt/oskeltest/bin/tool"), S_IFREG | 0750);
  EXPECT_FALSE(fs::exists(root_ + "/opt/oskeltest/new.txt"));
  EXPECT_NE(Tool("usr/bin/pkginfo", {"-l", "oskeltest"}).out.find("   VERSION:  1.0\n"), std::string::npos);
  EXPECT_EQ(Records(), std::vector<std::string>{"oskeltest"});
}

TEST_F(StandinRoot, ClassActionScriptsInstallAndRemoveTheirFiles) {
  PackageSpec spec = DefaultPackage();
  // Classes are listed in install order; items of class none are placed by pkgadd itself, those of
  // class sample only through its class-action scripts.
  spec.classes = "none sample";
  spec.items.push_back({'f', "sample.conf", "0600", "sample\n", "sample"});
  // i.sample gets one "source destination" pair per line on standard input and must copy the file
  // itself; r.sample gets one path per line to remove.
  spec.scripts["i.sample"] =
      "while read src dest; do cp \"$src\" \"$dest\"; echo \"DEPLOY_INFO: installed $dest\"; done\n";
  spec.scripts["r.sample"] =
      "while read dest; do rm -f \"$dest\"; echo \"DEPLOY_INFO: removed $dest\"; done\n";
  Result added = Add(MakeDatastream(spec));
  std::string dest = root_ + "/opt/oskeltest/sample.conf";
  EXPECT_EQ(added.status, 0) << added.err;
  // The script's own DEPLOY_INFO line reaches pkgadd's output and shows the destination as a full
  // path inside the private root.
  EXPECT_NE(added.out.find("DEPLOY_INFO: installed " + dest + "\n"), std::string::npos) << added.out;
  EXPECT_EQ(read_file(dest), "sample\n");
  // The mode 0600 from the pkgmap applies to the file the script copied.
  EXPECT_EQ(ModeOf(dest), S_IFREG | 0600);

  Result removed = Remove("oskeltest");
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_NE(removed.out.find("DEPLOY_INFO: removed " + dest + "\n"), std::string::npos) << removed.out;
  EXPECT_FALSE(fs::exists(dest));
}

TEST_F(StandinRoot, ScriptsSeeTheStandardVariables) {
  PackageSpec spec = DefaultPackage();
  spec.scripts["postinstall"] =
      "echo \"PKGINST=$PKGINST\"\necho \"PKG_INSTALL_ROOT=$PKG_INSTALL_ROOT\"\necho \"BASEDIR=$BASEDIR\"\n"
      "echo \"CLIENT_BASEDIR=$CLIENT_BASEDIR\"\necho \"VERSION=$VERSION\"\necho \"uname=$(uname -r)\"\n";
  Result added = Add(MakeDatastream(spec));
  EXPECT_EQ(added.status, 0) << added.err;
  // The scripts get the root with every symbolic link resolved, so the expected text is built from
  // the canonical path; CLIENT_BASEDIR stays the base directory without the root.
  std::string physical = fs::canonical(root_).string();
  EXPECT_EQ(added.out, "PKGINST=oskeltest\nPKG_INSTALL_ROOT=" + physical + "\nBASEDIR=" + physical +
                           "/opt/oskeltest\nCLIENT_BASEDIR=/opt/oskeltest\nVERSION=1.0\nuname=5.11\n"
                           "Installation of <oskeltest> was successful.\n");
}

// --- Damaged and hostile packages --------------------------------------------------------------

TEST_F(StandinRoot, DamagedOrHostilePackagesInstallNothing) {
  // The bytes of an intact datastream, from which every damaged case below is derived.
  std::string good = read_file(MakeDatastream(DefaultPackage()));
  // Same-length edits keep the cpio headers valid, so only the edited meaning is wrong.
  auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string bytes = good;
    for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
      bytes.replace(at, from.size(), to);
    // If the text was never found, the case would test an intact package; this flags that at once.
    EXPECT_NE(bytes, good) << from;
    return bytes;
  };
  PackageSpec linkOut = DefaultPackage();
  // A symbolic link whose target climbs far enough to leave any root.
  linkOut.items.push_back({'s', "bin/out=../../../../../../../etc/passwd", "", ""});
  PackageSpec lacking = DefaultPackage();

  struct Case {
    std::string name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"truncated header", good.substr(0, 40), "truncated datastream header"},
      {"bad cpio magic", good.substr(0, 512) + "171717" + good.substr(518), "bad cpio magic at offset 512"},
      {"truncated archive", good.substr(0, good.size() - 1024), "truncated"},
      {"damaged file", replaced("echo tool", "echo TOOL"), "the file bin/tool is damaged"},
      {"path with dot-dot", replaced("none etc.conf", "none ../a.cnf"), "unsafe path \"../a.cnf\""},
      {"link leaving the root", read_file(MakeDatastream(linkOut)), "points outside the system root"},
  };
  // Each damaged file is written and installed; pkgadd must fail with the case's message and leave
  // no record, no /opt and no file outside the base directory.
  for (const auto& c : cases) {
    std::string file = root_ + "/build/" + c.name + ".pkg";
    WriteAll(file, c.bytes);
    Result result = Add(file);
    EXPECT_NE(result.status, 0) << c.name;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
    EXPECT_TRUE(Records().empty()) << c.name;
    EXPECT_FALSE(fs::exists(root_ + "/opt")) << c.name;
    EXPECT_FALSE(fs::exists(root_ + "/opt/a.cnf")) << c.name;
  }

  // The pkgmap names a file that the package lacks.
  std::string dir = root_ + "/build/lacking";
  // The lacking package is written whole, then its file etc.conf is deleted, so the pkgmap names a
  // file that is not there.
  WritePackageDirectory(dir, lacking);
  fs::remove(dir + "/reloc/etc.conf");
  // pkgtrans refuses to build a datastream from it, with its own message.
  Result made = Tool("usr/bin/pkgtrans", {"-s", dir, root_ + "/build/lacking.pkg", "oskeltest"});
  EXPECT_NE(made.status, 0);
  EXPECT_NE(made.err.find("no file for etc.conf"), std::string::npos) << made.err;
  // pkgadd reading the directory directly refuses too, with status 1, before placing anything.
  Result added = Tool("usr/sbin/pkgadd", {"-n", "-a", root_ + "/admin", "-d", dir, "all"});
  EXPECT_EQ(added.status, 1);
  EXPECT_NE(added.err.find("the package lacks the file etc.conf"), std::string::npos) << added.err;
  EXPECT_TRUE(Records().empty());
  EXPECT_FALSE(fs::exists(root_ + "/opt"));
}

TEST_F(StandinRoot, LinksCannotLeadOutOfTheRootThroughOtherLinks) {
  // Each package is checked on its own; every one of them would make a link that, resolved by the
  // kernel, leaves the root, although its text alone looks inside.
  struct Case {
    // The case's label for failure messages.
    std::string name;
    // Symbolic link items added to DefaultPackage, each written "path=target".
    std::vector<Item> links;
  } cases[] = {
      // "/a" is the root itself, so "../outside" from "/a/evil" is the root's parent.
      {"relative target through a linked parent",
       {{'s', "/a=/", "", ""}, {'s', "/a/evil=../outside", "", ""}}},
      // ".." in an absolute target is resolved from wherever "/a" leads.
      {"dot-dot in an absolute target", {{'s', "/a=/", "", ""}, {'s', "/evil=/a/../outside", "", ""}}},
      // "a/../.." climbs from wherever "a" leads, which the text cannot tell.
      {"climbing after descending", {{'s', "/d/a=/", "", ""}, {'s', "/d/evil=a/../../outside", "", ""}}},
  };
  // Each case is added to the default package and installed alone; the whole package must be
  // refused, so none of its links, nor /opt, exists afterwards.
  for (const auto& c : cases) {
    PackageSpec spec = DefaultPackage();
    spec.items.insert(spec.items.end(), c.links.begin(), c.links.end());
    Result result = Add(MakeDatastream(spec));
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_NE(result.err.find("points outside the system root"), std::string::npos)
        << c.name << ": " << result.err;
    EXPECT_TRUE(Records().empty()) << c.name;
    // symlink_status sees a link itself even when its target is missing, so a dangling link left
    // behind would still be caught.
    for (const char* path : {"/a", "/evil", "/d", "/opt"})
      EXPECT_FALSE(fs::exists(fs::symlink_status(root_ + path))) << c.name << ": " << path;
  }

  // Links that only climb before they descend, from where they really lie, still install.
  PackageSpec fine = DefaultPackage();
  // /opt/oskelshared leads to /opt/oskeltest/bin, so the second link really lies at
  // /opt/oskeltest/bin/up, and ../etc.conf from there is /opt/oskeltest/etc.conf, inside the root.
  fine.items.push_back({'s', "/opt/oskelshared=/opt/oskeltest/bin", "", ""});
  fine.items.push_back({'s', "/opt/oskelshared/up=../etc.conf", "", ""});
  Result added = Add(MakeDatastream(fine));
  EXPECT_EQ(added.status, 0) << added.err;
  // Reading through the link yields the content of etc.conf, showing the link was installed and
  // resolves where expected.
  EXPECT_EQ(read_file(root_ + "/opt/oskeltest/bin/up"), "key=value\n");
}

TEST_F(StandinRoot, PackageDirectoriesAreReadWithoutFollowingLinks) {
  // A link in a package directory to a private file elsewhere must not carry that file's content
  // into a datastream or onto the system.
  std::string secret = root_ + "/secret";
  // A file outside the package directory whose content must never appear in a datastream or under
  // /opt.
  WriteAll(secret, "private\n");
  chmod(secret.c_str(), 0600);
  PackageSpec spec = DefaultPackage();
  std::string dir = root_ + "/build/linked";
  WritePackageDirectory(dir, spec);
  fs::remove(dir + "/reloc/etc.conf");
  // etc.conf in the package directory becomes a symbolic link to the private file.
  fs::create_symlink(secret, dir + "/reloc/etc.conf");
  std::string file = root_ + "/build/linked.pkg";

  // pkgtrans must fail with status 1, naming the link's path, and write no datastream at all.
  Result made = Tool("usr/bin/pkgtrans", {"-s", dir, file, "all"});
  EXPECT_EQ(made.status, 1);
  EXPECT_NE(made.err.find(dir + "/reloc/etc.conf: a symbolic link"), std::string::npos) << made.err;
  EXPECT_FALSE(fs::exists(file));
  // pkgadd reading the directory directly refuses the link as well, and places nothing.
  Result added = Tool("usr/sbin/pkgadd", {"-n", "-a", root_ + "/admin", "-d", dir, "all"});
  EXPECT_EQ(added.status, 1);
  EXPECT_NE(added.err.find("a symbolic link"), std::string::npos) << added.err;
  EXPECT_FALSE(fs::exists(root_ + "/opt"));

  // A linked folder on the way is refused the same way.
  fs::remove(dir + "/reloc/etc.conf");
  // The whole reloc folder is moved away and replaced by a link to it, with a regular etc.conf
  // inside, so only the folder on the path is a link.
  fs::rename(dir + "/reloc", root_ + "/elsewhere");
  WriteAll(root_ + "/elsewhere/etc.conf", "key=value\n");
  fs::create_symlink(root_ + "/elsewhere", dir + "/reloc");
  made = Tool("usr/bin/pkgtrans", {"-s", dir, file, "all"});
  EXPECT_EQ(made.status, 1);
  EXPECT_NE(made.err.find(dir + "/reloc: a symbolic link"), std::string::npos) << made.err;
}

TEST_F(StandinRoot, AHugePartCountIsRefusedNamingThePackage) {
  std::string dir = root_ + "/build/parts";
  WritePackageDirectory(dir, DefaultPackage());
  // The pkgmap header line ": 100000000 1" declares a part count far past the limit of 1000 stated
  // in the error.
  WriteAll(dir + "/pkgmap", ": 100000000 1\n1 d none bin 0755 root bin\n");
  Result made = Tool("usr/bin/pkgtrans", {"-s", dir, root_ + "/build/parts.pkg", "all"});
  EXPECT_EQ(made.status, 1);
  // The whole error is checked: it names the package directory, the package and the pkgmap line as
  // well as the range.
  EXPECT_EQ(made.err,
            "pkgtrans: ERROR: " + dir +
                ": package oskeltest: pkgmap line 1: part count 100000000 out of range (1 to 1000)\n");
  // A part number that would wrap to 1 when narrowed is out of range too.
  WriteAll(dir + "/pkgmap", ": 1 1\n4294967297 d none bin 0755 root bin\n");
  made = Tool("usr/bin/pkgtrans", {"-s", dir, root_ + "/build/parts.pkg", "all"});
  EXPECT_EQ(made.status, 1);
  EXPECT_NE(made.err.find("pkgmap line 2: part number out of range"), std::string::npos) << made.err;
}

// --- One package operation at a time ------------------------------------------------------------

// A lock the test takes as another operation would: the stand-ins lock their state with flock.
class HeldLock {
 public:
  // Creates the lock file and its folder if missing, then takes the lock; without LOCK_NB, flock
  // waits until no one else holds a conflicting lock.
  HeldLock(const std::string& path, int operation) {
    fs::create_directories(fs::path(path).parent_path());
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_EQ(flock(fd_, operation), 0) << path;
  }
  // Copies are refused: each copy would close the same descriptor in its destructor.
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  // Closing the descriptor drops the flock lock, so the lock lasts exactly as long as the object.
  ~HeldLock() { close(fd_); }

 private:
  // The descriptor of the open lock file, on which the lock is held.
  int fd_ = -1;
};

TEST_F(PackageOperations, AnUpdateRacingARemovalEndsWithThePackageWholeOrAbsent) {
  // SecondVersion is the update; its postinstall below slows it down enough for the removal to
  // overlap it.
  PackageSpec second = SecondVersion();
  // The removal has time to run while the update's postinstall does.
  second.scripts["postinstall"] = "sleep 0.02\n";
  const std::string first = MakeDatastream(DefaultPackage()), update = MakeDatastream(second);
  // Each round takes seconds in a sanitizer build on a busy machine.
  const int rounds = kSanitizerBuild ? 16 : 50;
  // Rounds stop after the first failure, so one fault does not repeat through every later round.
  for (int round = 0; round < rounds && !HasFailure(); ++round) {
    // The update finds the first version, or its own from the round before.
    if (RecordedVersion().empty()) {
      ASSERT_EQ(Add(first).status, 0) << round;
    }
    // The one started first usually takes the database first; the rounds alternate.
    std::unique_ptr<RunningTool> adding, removing;
    // On even rounds pkgadd starts before pkgrm, on odd rounds after, so each order is tried about
    // half the time.
    if (round % 2 == 0) adding = std::make_unique<RunningTool>(root_ + "/usr/sbin/pkgadd", AddArgs(update));
    removing = std::make_unique<RunningTool>(root_ + "/usr/sbin/pkgrm", RemoveArgs("oskeltest"));
    if (round % 2 != 0) adding = std::make_unique<RunningTool>(root_ + "/usr/sbin/pkgadd", AddArgs(update));
    // Both tools are waited for; each must succeed, whichever took the database first.
    Result added = adding->Wait(), removed = removing->Wait();
    const std::string context = "round " + std::to_string(round);
    EXPECT_EQ(added.status, 0) << context << ": " << added.err;
    EXPECT_EQ(removed.status, 0) << context << ": " << removed.err;
    PackageSpec expected = second;
    // An empty version asks ExpectWholeOrAbsent for no package at all, as the test after this one
    // does with absent; otherwise version 2.0 must be there whole.
    if (RecordedVersion().empty()) expected.version.clear();
    ExpectWholeOrAbsent(expected, context);
  }
}

TEST_F(PackageOperations, ToolsWaitForTheLockOfWhatTheyUseAndGiveUpInTime) {
  const std::string file = MakeDatastream(DefaultPackage());
  ASSERT_EQ(Add(file).status, 0);
  const std::string services = read_file(root_ + "/var/svc/services");
  // With wait=0 a tool that finds the lock held gives up at once instead of waiting.
  WriteAll(root_ + "/etc/standins/locks.conf", "wait=0\n");
  // The package database and the service list each have their own lock file, so the cases pick one
  // of the two paths.
  const std::string database = root_ + "/var/sadm/install/.lockfile", list = root_ + "/var/svc/.lockfile";
  const std::string busy =
      "the package database is locked by another operation; gave up after waiting 0 seconds\n";
  // Each case holds one lock, exclusive or shared, runs one tool, and expects either its exact
  // error or, for an empty err, status 0.
  struct Case {
    std::string name;
    std::string lock;
    int held;
    std::string command;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"install beside a writer", database, LOCK_EX, "usr/sbin/pkgadd", AddArgs(file),
       "pkgadd: ERROR: " + busy},
      {"removal beside a writer", database, LOCK_EX, "usr/sbin/pkgrm", RemoveArgs("oskeltest"),
       "pkgrm: ERROR: " + busy},
      {"listing beside a writer", database, LOCK_EX, "usr/bin/pkginfo", {"-l"}, "pkginfo: ERROR: " + busy},
      {"install beside a reader", database, LOCK_SH, "usr/sbin/pkgadd", AddArgs(file),
       "pkgadd: ERROR: " + busy},
      {"removal beside a reader", database, LOCK_SH, "usr/sbin/pkgrm", RemoveArgs("oskeltest"),
       "pkgrm: ERROR: " + busy},
      {"listing beside a reader", database, LOCK_SH, "usr/bin/pkginfo", {"-q", "oskeltest"}, ""},
      {"service change beside another",
       list,
       LOCK_EX,
       "usr/sbin/svcadm",
       {"enable", "oskelsvc"},
       "svcadm: ERROR: the service list is locked by another operation; gave up after waiting 0 seconds\n"},
  };
  for (const auto& c : cases) {
    // The lock is held only for this iteration; it is released when held leaves scope.
    HeldLock held(c.lock, c.held);
    Result result = Tool(c.command, c.args);
    // Only the listing beside a shared holder succeeds: two readers may share the database, while
    // a writer or a holder of the exclusive lock shuts every other tool out.
    EXPECT_EQ(result.status, c.err.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    // A tool that gave up must have changed neither the installed package nor the service list.
    ExpectWholeOrAbsent(DefaultPackage(), c.name);
    EXPECT_EQ(read_file(root_ + "/var/svc/services"), services) << c.name;
  }

  // A removal waits while another operation holds the database, then runs.
  WriteAll(root_ + "/etc/standins/locks.conf", "wait=10\n");
  // make_unique lets the lock be released at a chosen moment, by reset below, while pkgrm is
  // running.
  auto held = std::make_unique<HeldLock>(database, LOCK_EX);
  RunningTool removing(root_ + "/usr/sbin/pkgrm", RemoveArgs("oskeltest"));
  // After 300 ms pkgrm must still be running, since WNOHANG returning 0 means it has not ended,
  // and the package must still be at 1.0.
  usleep(300000);
  EXPECT_EQ(waitpid(removing.pid(), nullptr, WNOHANG), 0);
  EXPECT_EQ(RecordedVersion(), "1.0");
  // Dropping the lock lets the waiting pkgrm go on; it must then remove the package completely.
  held.reset();
  Result removed = removing.Wait();
  EXPECT_EQ(removed.status, 0) << removed.err;
  // A default PackageSpec with its version cleared stands for no package installed.
  PackageSpec absent;
  absent.version.clear();
  ExpectWholeOrAbsent(absent, "after the wait");

  // Package scripts run inside the operation: the tools they run take no lock of their own.
  WriteAll(root_ + "/etc/standins/locks.conf", "wait=0\n");
  ASSERT_EQ(Add(file).status, 0);
  PackageSpec second = SecondVersion();
  // The postinstall runs pkginfo and svcadm while pkgadd holds the database; both must succeed
  // under wait=0, so they took no lock of their own.
  second.scripts["postinstall"] =
      "pkginfo -q oskeltest; echo \"pkginfo $?\"\nsvcadm enable oskelsvc; echo \"svcadm $?\"\n";
  Result updated = Add(MakeDatastream(second));
  EXPECT_EQ(updated.status, 0) << updated.err;
  EXPECT_EQ(updated.out, "pkginfo 0\nsvcadm 0\nInstallation of <oskeltest> was successful.\n") << updated.err;
  ExpectWholeOrAbsent(second, "update with scripts that run the tools");
}

TEST_F(PackageOperations, ALockFileThatIsNotARegularFileFailsEveryToolAtOnce) {
  const std::string file = MakeDatastream(DefaultPackage());
  ASSERT_EQ(Add(file).status, 0);
  const std::string update = MakeDatastream(SecondVersion());
  const std::string services = read_file(root_ + "/var/svc/services");
  const std::string database = root_ + "/var/sadm/install/.lockfile", list = root_ + "/var/svc/.lockfile";
  // An empty regular file, the target of the symbolic-link case, which must stay empty afterwards.
  WriteAll(root_ + "/regular", "");
  struct Kind {
    std::string name;
    // Makes the lock path into a non-regular file and returns 0 on success; the lambdas capture
    // nothing, so they convert to this function pointer.
    int (*make)(const char* path, const char* regular);
  } kinds[] = {
      {"a FIFO", [](const char* path, const char*) { return mkfifo(path, 0644); }},
      {"a directory", [](const char* path, const char*) { return mkdir(path, 0755); }},
      {"a symbolic link", [](const char* path, const char* regular) { return symlink(regular, path); }},
  };
  struct Case {
    std::string name;
    std::string command;
    std::vector<std::string> args;
    std::string lock;
  } cases[] = {
      {"pkginfo", "usr/bin/pkginfo", {"-l"}, database},
      {"pkgadd", "usr/sbin/pkgadd", AddArgs(update), database},
      {"pkgrm", "usr/sbin/pkgrm", RemoveArgs("oskeltest"), database},
      {"svcadm", "usr/sbin/svcadm", {"enable", "oskelsvc"}, list},
  };
  for (const auto& kind : kinds) {
    for (const auto& c : cases) {
      const std::string context = c.name + " with " + kind.name;
      // remove_all also removes the directory case; the lock path is cleared before and after each
      // run.
      fs::remove_all(c.lock);
      ASSERT_EQ(kind.make(c.lock.c_str(), (root_ + "/regular").c_str()), 0) << context;
      // Each tool is given at most 10 seconds, so one that waited on such a file instead of
      // failing at once would fail the test rather than hang.
      Result result = ToolWithin10s(c.command, c.args);
      EXPECT_EQ(result.status, 1) << context;
      // The error names the tool, the lock path and which kind of file it found there.
      EXPECT_EQ(result.err, c.name + ": ERROR: cannot use the lock file " + c.lock + ": it is " + kind.name +
                                ", not a regular file\n")
          << context;
      fs::remove_all(c.lock);
    }
  }
  ExpectWholeOrAbsent(DefaultPackage(), "after the refused runs");
  EXPECT_EQ(read_file(root_ + "/var/svc/services"), services);
  // The symbolic link case must not have written through the link into the regular file.
  EXPECT_EQ(read_file(root_ + "/regular"), "");
}

TEST_F(PackageOperations, AKilledHoldersIdGivenToAnAncestorLetsNoLaterToolSkipTheLock) {
  const std::string file = MakeDatastream(DefaultPackage());
  const std::string database = root_ + "/var/sadm/install/.lockfile";
  WriteAll(root_ + "/etc/standins/locks.conf", "wait=0\n");
  // This test's process, which starts the tools, took the id of an exclusive holder that was killed
  // and left it in the lock file; a listing holds the database now.
  std::string ownStat = read_file("/proc/self/stat");
  // Fields of /proc/self/stat are counted after the last ')', since the command name in
  // parentheses may itself hold spaces; +2 skips ") " and lands on field 3.
  std::istringstream fields(ownStat.substr(ownStat.rfind(')') + 2));
  std::string field;
  // Reading fields 3 to 22 leaves field holding field 22, the process start time.
  for (int number = 3; number <= 22; ++number) fields >> field;
  const std::string self = std::to_string(getpid());
  // Four holder lines naming this process's id but not it: the id alone, a start time one more
  // than its own, a zero start time and a start time with a trailing "x". None may be read as the
  // current process.
  const std::string stale[] = {self + "\n", self + " " + std::to_string(std::stoull(field) + 1) + "\n",
                               self + " 0\n", self + " " + field + "x\n"};
  for (const auto& holder : stale) {
    // The stale holder line is written first, then a shared lock is taken, as a running listing
    // would.
    WriteAll(database, holder);
    HeldLock listing(database, LOCK_SH);
    // pkgadd runs as a child of this process; if it took its parent's id in the file for its own
    // lock, it would wrongly install past the listing.
    Result added = Add(file);
    EXPECT_EQ(added.status, 1) << holder;
    EXPECT_EQ(added.err,
              "pkgadd: ERROR: the package database is locked by another operation; gave up after waiting 0 "
              "seconds\n")
        << holder;
    EXPECT_EQ(Records(), std::vector<std::string>{}) << holder;
  }

  // The holder names itself while it runs, and nobody once it has ended.
  PackageSpec naming = DefaultPackage();
  // The postinstall copies the lock file while pkgadd runs and writes "<parent pid> <start time>"
  // of the process that ran it, so the two can be compared.
  naming.scripts["postinstall"] =
      "cp \"$PKG_INSTALL_ROOT/var/sadm/install/.lockfile\" \"$PKG_INSTALL_ROOT/holder\"\n"
      "echo \"$PPID $(cut -d ' ' -f 22 /proc/$PPID/stat)\" > \"$PKG_INSTALL_ROOT/expected\"\n";
  // The lock file is removed so that whatever it holds after the install comes from this run.
  fs::remove(database);
  Result added = Add(MakeDatastream(naming));
  EXPECT_EQ(added.status, 0) << added.err;
  // While running, the lock file names the process that ran the script and its start time; after
  // the run it is emptied.
  EXPECT_EQ(read_file(root_ + "/holder"), read_file(root_ + "/expected"));
  EXPECT_EQ(read_file(database), "");
}

TEST_F(PackageOperations, ASignalThatEndsPkgaddUndoesWhatItPlaced) {
  // Version 1.0 is installed first; every interrupted update must leave it whole.
  ASSERT_EQ(Add(MakeDatastream(DefaultPackage())).status, 0);
  PackageSpec second = SecondVersion();
  // kStoppingPostinstall lets the test know the update reached its postinstall, through the file
  // "running" below.
  second.scripts["postinstall"] = kStoppingPostinstall;
  const std::string stopping = MakeDatastream(second);
  struct Case {
    std::string name;
    int signal;
    bool group;
  } cases[] = {
      {"SIGTERM to the process group", SIGTERM, true},
      {"SIGINT to pkgadd alone", SIGINT, false},
      {"SIGHUP to pkgadd alone", SIGHUP, false},
  };
  // Each case starts the update, waits for "running", then signals either the whole process group
  // (negative pid) or pkgadd alone.
  for (const auto& c : cases) {
    fs::remove(root_ + "/running");
    RunningTool adding(root_ + "/usr/sbin/pkgadd", AddArgs(stopping));
    const pid_t group = adding.pid();
    ASSERT_TRUE(AppearsWithin10s(root_ + "/running")) << c.name;
    kill(c.group ? -group : group, c.signal);
    Result ended = adding.Wait();
    // Whatever is left of the group, such as the stopped postinstall, is killed so no process
    // outlives the case.
    kill(-group, SIGKILL);
    // pkgadd ends by the signal itself: 128 plus its number, e.g. 128 + 15 = 143 for SIGTERM.
    EXPECT_EQ(ended.status, 128 + c.signal) << c.name;
    EXPECT_EQ(ended.err, std::string("pkgadd: ERROR: interrupted by a signal (") + strsignal(c.signal) +
                             "); its changes were undone\nInstallation of <oskeltest> failed.\n")
        << c.name;
    ExpectWholeOrAbsent(DefaultPackage(), c.name);
    // The mode of the replaced tool comes back as in 1.0 as well as its content.
    EXPECT_EQ(ModeOf(root_ + "/opt/oskeltest/bin/tool"), S_IFREG | 0750) << c.name;
  }

  // After three interrupted runs the same update still installs, so nothing the interrupted runs
  // left behind stands in its way.
  Result added = Add(MakeDatastream(SecondVersion()));
  EXPECT_EQ(added.status, 0) << added.err;
  ExpectWholeOrAbsent(SecondVersion(), "the update run again");
}

// The test package with etc.conf in a class of its own, installed and removed by class-action
// scripts that, while the FIFO "go" is at the top of the root, show that they run (a file "running")
// once they have done their work and wait for a line from the FIFO; the tool comes in a class after
// it, so that pkgadd goes on installing (and printing) after the pause.
PackageSpec WithPausingClass(PackageSpec spec) {
  // etc.conf goes to class conf and bin/tool to class late, which is installed after conf, so
  // pkgadd still has work to do after the pause.
  spec.classes = "none conf late";
  for (auto& item : spec.items) {
    if (item.path == "etc.conf") item.cls = "conf";
    if (item.path == "bin/tool") item.cls = "late";
  }
  // The pause only happens when go exists as a FIFO (-p): the script creates running, then blocks
  // reading one line from the FIFO.
  const std::string pause =
      "if [ -p \"$PKG_INSTALL_ROOT/go\" ]; then\n  touch \"$PKG_INSTALL_ROOT/running\"\n"
      "  read line < \"$PKG_INSTALL_ROOT/go\"\nfi\nexit 0\n";
  // The class-action scripts first do their own copying or removing, then pause.
  spec.scripts["i.conf"] = "while read source target; do cp \"$source\" \"$target\"; done\n" + pause;
  spec.scripts["r.conf"] = "while read path; do rm -f \"$path\"; done\n" + pause;
  return spec;
}

// pkgadd and pkgrm stopped halfway through a package, once part of its files went in or out: whoever
// reads their output goes away, or a signal comes. They put everything back and end by the signal,
// SIGPIPE for the closed output.
TEST_F(PackageOperations, AClosedOutputOrASignalHalfwayLeavesThePackageAsItWas) {
  // Both versions use the pausing classes, so the update and the removal each stop halfway.
  const std::string first = MakeDatastream(WithPausingClass(DefaultPackage()));
  const std::string update = MakeDatastream(WithPausingClass(SecondVersion()));
  const std::string undone =
      "interrupted by a signal (" + std::string(strsignal(SIGPIPE)) + "); its changes were undone\n";
  struct Case {
    std::string name;
    std::string command;
    std::vector<std::string> args;
    // signal 0 means the case closes the tool's output instead of sending a signal.
    int signal;  // 0: the output is closed
    std::string err;
  } cases[] = {
      // As the installer runs it: printing every path it installs.
      {"pkgadd whose output is closed",
       "usr/sbin/pkgadd",
       {"-a", root_ + "/admin", "-d", update, "all"},
       0,
       "pkgadd: ERROR: " + undone + "Installation of <oskeltest> failed.\n"},
      {"pkgrm whose output is closed", "usr/sbin/pkgrm", RemoveArgs("oskeltest"), 0,
       "pkgrm: ERROR: " + undone + "Removal of <oskeltest> failed.\n"},
      {"SIGTERM to pkgrm alone", "usr/sbin/pkgrm", RemoveArgs("oskeltest"), SIGTERM,
       "pkgrm: ERROR: interrupted by a signal (" + std::string(strsignal(SIGTERM)) +
           "); its changes were undone\nRemoval of <oskeltest> failed.\n"},
  };
  const std::string go = root_ + "/go";
  for (const auto& c : cases) {
    // The private root starts empty, and a case may leave some other state, so 1.0 is installed
    // whenever it is not recorded; this happens before go exists, so its scripts do not pause.
    if (RecordedVersion() != "1.0") {
      ASSERT_EQ(Add(first).status, 0) << c.name;
    }
    fs::remove(root_ + "/running");
    ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
    // Held open for reading and writing: the script's open never waits, its read waits for a line.
    const int release = open(go.c_str(), O_RDWR | O_CLOEXEC);
    int output[2];
    // The tool's standard output goes into this pipe; O_CLOEXEC keeps both ends from leaking into
    // the tool's children beyond what RunningTool passes on.
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    RunningTool tool(root_ + "/" + c.command, c.args, output[1]);
    // The parent's copy of the write end is closed, so the tool holds the only writer and closing
    // the read end makes its next write fail with SIGPIPE.
    close(output[1]);
    ASSERT_TRUE(AppearsWithin10s(root_ + "/running")) << c.name;
    if (c.signal != 0) {
      kill(tool.pid(), c.signal);
    } else {
      // Closing the only read end means the next line pkgadd or pkgrm prints raises SIGPIPE.
      close(output[0]);
    }
    // The line releases the paused script; the tool then goes on and either writes into the closed
    // pipe or handles the signal already sent.
    EXPECT_EQ(write(release, "\n", 1), 1) << c.name;
    Result ended = tool.Wait();
    // In the signal cases the read end stays open until the tool ends, so SIGPIPE cannot be the
    // cause of its end.
    if (c.signal != 0) close(output[0]);
    close(release);
    fs::remove(go);
    // The status is 128 plus the signal: the one sent, or SIGPIPE when the output was closed.
    EXPECT_EQ(ended.status, 128 + (c.signal != 0 ? c.signal : SIGPIPE)) << c.name;
    EXPECT_EQ(ended.err, c.err) << c.name;
    ExpectWholeOrAbsent(DefaultPackage(), c.name);
    // The file etc.conf, removed or replaced by the paused class, must be back with its mode 0640.
    EXPECT_EQ(ModeOf(root_ + "/opt/oskeltest/etc.conf"), S_IFREG | 0640) << c.name;
    // Staging lists what an operation puts aside while running; nothing may remain after an undone
    // one.
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << c.name;
  }
}

TEST_F(PackageOperations, TheNextOperationClearsWhatAKilledPkgaddStaged) {
  PackageSpec stopping = DefaultPackage();
  stopping.scripts["postinstall"] = kStoppingPostinstall;
  const std::string killed = root_ + "/stopping.pkg";
  // The datastream with the stopping postinstall is kept under a name of its own, apart from the
  // datastream made next.
  fs::rename(MakeDatastream(stopping), killed);
  const std::string whole = MakeDatastream(DefaultPackage());
  struct Case {
    std::string command;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"usr/sbin/pkgrm", RemoveArgs("oskeltest"), 1},  // nothing is installed yet
      {"usr/sbin/pkgadd", AddArgs(whole), 0},
  };
  for (const auto& c : cases) {
    fs::remove(root_ + "/running");
    RunningTool adding(root_ + "/usr/sbin/pkgadd", AddArgs(killed));
    ASSERT_TRUE(AppearsWithin10s(root_ + "/running")) << c.command;
    // SIGKILL to the whole group gives pkgadd no chance to undo its work, so what it staged stays
    // behind.
    kill(-adding.pid(), SIGKILL);
    adding.Wait();
    // Exactly one staging entry is left by the killed run.
    ASSERT_EQ(Staging().size(), 1u) << c.command;

    // The next tool, whatever its own result, must clear what the killed run staged.
    Result next = Tool(c.command, c.args);
    EXPECT_EQ(next.status, c.status) << c.command << ": " << next.err;
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << c.command;
  }
  // Installed once, whole, over what the killed run had placed.
  ExpectWholeOrAbsent(DefaultPackage(), "after the killed run");
}

// --- Package records on another file system ----------------------------------------------------

TEST_F(CrossDevicePackageOperations, AnUpdateMovesTheFilesItReplacesAsideAndBackWhole) {
  // In this fixture, per its name, the records lie on another file system, so moving replaced
  // files aside needs a copy that must keep everything about the file.
  ASSERT_EQ(Add(MakeDatastream(DefaultPackage())).status, 0);
  const std::string tool = root_ + "/opt/oskeltest/bin/tool";
  // What a copy must keep beside the content: an owner of its own (as root), the mode and the times.
  const bool root = geteuid() == 0;
  if (root) {
    // Owner and group 12345 and 23456 are only set as root, since only root may give a file away.
    ASSERT_EQ(lchown(tool.c_str(), 12345, 23456), 0);
  }
  // Mode 04750 adds the set-user-id bit, which a copy could drop.
  ASSERT_EQ(chmod(tool.c_str(), 04750), 0);
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, tool.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

  PackageSpec failing = SecondVersion();
  failing.scripts["postinstall"] = "exit 1\n";
  // The update fails in its postinstall, after the old tool was moved aside; it must come back
  // with content, mode, time and owner.
  Result failed = Add(MakeDatastream(failing));
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err,
            "pkgadd: ERROR: postinstall of oskeltest failed with exit status 1\n"
            "Installation of <oskeltest> failed.\n");
  ExpectWholeOrAbsent(DefaultPackage(), "after the failed update");
  struct stat info {};
  ASSERT_EQ(lstat(tool.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode, S_IFREG | 04750);
  EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
  if (root) {
    EXPECT_EQ(info.st_uid, 12345u);
    EXPECT_EQ(info.st_gid, 23456u);
  }

  // The same update without the failing script must then succeed without any warning on standard
  // error.
  Result updated = Add(MakeDatastream(SecondVersion()));
  EXPECT_EQ(updated.status, 0) << updated.err;
  EXPECT_EQ(updated.err, "");
  ExpectWholeOrAbsent(SecondVersion(), "after the update");
  // The link of the package is still in place after the update.
  EXPECT_EQ(fs::read_symlink(root_ + "/opt/oskeltest/bin/link"), "tool");
  EXPECT_EQ(Staging(), std::vector<std::string>{});
}

// Version 1.0 and 2.0 with a large file, which takes a while to copy from one file system to the other.
std::pair<PackageSpec, PackageSpec> VersionsWithALargeFile() {
  PackageSpec first = DefaultPackage(), second = SecondVersion();
  // 4 << 20 is 4 MiB of 'a' in 1.0; 2.0 has 4 MiB of 'b' with mode 0600, so content and mode each
  // tell the versions apart.
  first.items.push_back({'f', "data.bin", "0644", std::string(4 << 20, 'a')});
  second.items.push_back({'f', "data.bin", "0600", std::string(4 << 20, 'b')});
  return {first, second};
}

TEST_F(CrossDevicePackageOperations, AMoveAsideThatFailsMidCopyLeavesTheOriginalInPlace) {
  const auto [first, second] = VersionsWithALargeFile();
  ASSERT_EQ(Add(MakeDatastream(first)).status, 0);
  const std::string base = root_ + "/opt/oskeltest";
  // The only names that may be in the base directory afterwards: no partial copy or leftover file
  // beside them.
  const std::set<std::string> placed = {"bin", "data.bin", "etc.conf"};
  // The copy of data.bin aside fails after its first MiB, as on a full file system.
  Result failed =
      RunningTool(root_ + "/usr/sbin/pkgadd", AddArgs(MakeDatastream(second)), -1, 1 << 20).Wait();
  EXPECT_EQ(failed.status, 1);
  // The message shows the rename failed as a cross-device link and the fallback copy then failed
  // too.
  EXPECT_EQ(failed.err, "pkgadd: ERROR: cannot move " + base +
                            "/data.bin aside: Invalid cross-device link, and copying failed: File too large\n"
                            "Installation of <oskeltest> failed.\n");
  ExpectWholeOrAbsent(first, "after the failed copy");
  // EXPECT_TRUE, not EXPECT_EQ, so a failure does not print two 4 MiB strings.
  EXPECT_TRUE(read_file(base + "/data.bin") == first.items.back().content);
  EXPECT_EQ(ModeOf(base + "/data.bin"), S_IFREG | 0644u);
  std::set<std::string> names;
  // Lists the base directory after the failed update, to be compared with the names allowed above.
  for (const auto& entry : fs::directory_iterator(base)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, placed);
  EXPECT_EQ(Records(), std::vector<std::string>{"oskeltest"});
}

TEST_F(CrossDevicePackageOperations, ASignalAtAnyMomentOfAnUpdateLeavesOneVersionWhole) {
  const auto [first, second] = VersionsWithALargeFile();
  const std::string install = root_ + "/first.pkg";
  // The first version's datastream is kept under a name of its own and used to reinstall 1.0 at
  // the start of each round.
  fs::rename(MakeDatastream(first), install);
  const std::string update = MakeDatastream(second);
  ASSERT_EQ(Add(install).status, 0);
  // A full uninterrupted update is timed, in microseconds, to spread the signal over its duration.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Add(update).status, 0);
  const auto whole =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
          .count();

  // The signal comes at moments spread over the time a whole update takes; fewer of them in a sanitizer
  // build, where each round takes seconds.
  const int rounds = kSanitizerBuild ? 4 : 12;
  for (int round = 0; round < rounds && !HasFailure(); ++round) {
    // Each round starts from 1.0 again, installed over whatever the previous round left.
    ASSERT_EQ(Add(install).status, 0) << round;
    RunningTool adding(root_ + "/usr/sbin/pkgadd", AddArgs(update));
    // The delay steps through the measured time: e.g. with a full update of 1200000 us and 12
    // rounds, round 3 waits 300000 us; round 0 signals at once.
    const auto delay = whole * round / rounds;
    usleep(static_cast<useconds_t>(delay));
    kill(adding.pid(), SIGTERM);
    Result ended = adding.Wait();
    const std::string context = "SIGTERM after " + std::to_string(delay) + " us";
    // Either the update finished before the signal, with status 0, or it ended by SIGTERM, with
    // 128 + SIGTERM.
    EXPECT_TRUE(ended.status == 0 || ended.status == 128 + SIGTERM) << context << ": " << ended.err;
    // Whichever version is recorded decides the expectation; that version's files, including the
    // large file's content and mode, must all be there.
    const bool updated = RecordedVersion() == "2.0";
    const PackageSpec& expected = updated ? second : first;
    ExpectWholeOrAbsent(expected, context);
    EXPECT_TRUE(read_file(root_ + "/opt/oskeltest/data.bin") == expected.items.back().content) << context;
    EXPECT_EQ(ModeOf(root_ + "/opt/oskeltest/data.bin"), S_IFREG | (updated ? 0600u : 0644u)) << context;
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
  }
}

// --- Real packages -----------------------------------------------------------------------------

class RealPackages : public StandinRoot {
 protected:
  // Skips before StandinRoot::SetUp, so no private root is made when the sample packages are
  // absent.
  void SetUp() override {
    if (!fs::exists(kFixtures)) GTEST_SKIP() << "sample packages not found at " << kFixtures;
    StandinRoot::SetUp();
  }
  // The fixtures' folder comes from the OSKEL_SVR4_FIXTURES macro, given at build time.
  const std::string kFixtures = OSKEL_SVR4_FIXTURES;
};

TEST_F(RealPackages, ListAsSpooled) {
  // The real datastream is listed as spooled; the start of its long listing must match these five
  // fields exactly.
  Result result = Tool("usr/bin/pkginfo", {"-l", "-d", kFixtures + "/CSWcommon.pkg"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.rfind(
                "   PKGINST:  CSWcommon\n      NAME:  common - common files and dirs for CSW packages\n"
                "  CATEGORY:  system\n      ARCH:  i386\n   VERSION:  1.5,REV=2010.12.11\n",
                0),
            0u)
      << result.out;
  EXPECT_NE(result.out.find("    STATUS:  spooled\n"), std::string::npos);

  // Here the package is also named after the datastream.
  Result other =
      Tool("usr/bin/pkginfo", {"-l", "-d", kFixtures + "/CSWcas-cpsampleconf.pkg", "CSWcas-cpsampleconf"});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_NE(other.out.find("   VERSION:  1.42,REV=2010.11.26\n"), std::string::npos) << other.out;
}

TEST_F(RealPackages, InstallEveryPathOfTheirPkgmapAndRemoveCleanly) {
  std::string common = kFixtures + "/CSWcommon.pkg", cas = kFixtures + "/CSWcas-cpsampleconf.pkg";
  // The class-action package depends on CSWcommon, and the admin file says idepend=quit.
  Result early = Add(cas);
  EXPECT_EQ(early.status, 4);
  EXPECT_NE(early.err.find("the prerequisite package CSWcommon is not installed"), std::string::npos)
      << early.err;

  ASSERT_EQ(Add(common).status, 0);
  Result added = Add(cas);
  ASSERT_EQ(added.status, 0) << added.err;

  // Owner and group ids are looked up by name on the host, since the expected owners are given by
  // name in the pkgmaps.
  uid_t bin = getpwnam("bin")->pw_uid;
  gid_t binGroup = getgrnam("bin")->gr_gid, sys = getgrnam("sys")->gr_gid;
  struct Expected {
    std::string path;
    mode_t mode;
    uid_t uid;
    gid_t gid;
  } expected[] = {
      {"/opt/csw/share/locale/zh_TW.Big5/LC_MESSAGES", S_IFDIR | 0755, 0, binGroup},
      {"/opt/csw/share/locale/locale.alias", S_IFREG | 0644, 0, binGroup},
      {"/usr/sadm/install/scripts/i.cswcpsampleconf", S_IFREG | 0555, bin, sys},
      {"/opt/csw/share/doc/cas_cpsampleconf/license", S_IFREG | 0644, 0, binGroup},
  };
  // Each sample path must exist with its exact type and mode; owners are only checked as root.
  for (const auto& e : expected) {
    struct stat info {};
    ASSERT_EQ(lstat((root_ + e.path).c_str(), &info), 0) << e.path;
    EXPECT_EQ(info.st_mode, e.mode) << e.path;
    if (geteuid() == 0) {
      EXPECT_EQ(info.st_uid, e.uid) << e.path;
      EXPECT_EQ(info.st_gid, e.gid) << e.path;
    }
  }
  // Relative link targets are stored as written in the pkgmap, not resolved.
  EXPECT_EQ(fs::read_symlink(root_ + "/opt/csw/lib/locale"), "../share/locale");
  EXPECT_EQ(fs::read_symlink(root_ + "/opt/csw/lib/32"), ".");
  // Every path of both pkgmaps is there, and goes with pkgrm.
  std::vector<std::string> paths;
  // Every path of both installed pkgmaps is collected from the copies kept under the package
  // records.
  for (const std::string pkg : {"CSWcommon", "CSWcas-cpsampleconf"}) {
    std::istringstream pkgmap(read_file(root_ + "/var/sadm/pkg/" + pkg + "/pkgmap"));
    // Each pkgmap line starts with a part number and a type; the rest of the line is read
    // separately so that a line of any length is consumed whole.
    for (std::string part, type, cls, path; pkgmap >> part >> type;) {
      std::string rest;
      std::getline(pkgmap, rest);
      // The ":" header line and "i" lines, which name package information files rather than
      // installed paths, are skipped.
      if (type == "i" || part == ":") continue;
      std::istringstream(rest) >> cls >> path;
      // Link lines are written "path=target"; only the part before "=" is an installed path.
      paths.push_back(root_ + path.substr(0, path.find('=')));
    }
  }
  // Both pkgmaps together name 140 installed paths.
  EXPECT_EQ(paths.size(), 140u);
  for (const auto& path : paths) EXPECT_NE(ModeOf(path), 0u) << path;

  // The dependent package is removed first, then CSWcommon; afterwards none of the 140 paths may
  // remain, nor any record.
  EXPECT_EQ(Remove("CSWcas-cpsampleconf").status, 0);
  EXPECT_EQ(Remove("CSWcommon").status, 0);
  for (const auto& path : paths) EXPECT_EQ(ModeOf(path), 0u) << path;
  EXPECT_TRUE(Records().empty());
}

}  // namespace
