#pragma once

// SVR4 packages made by tests: a package directory (pkginfo, pkgmap with sizes and checksums,
// reloc/ or root/ and install/) and its datastream file through a stand-in `pkgtrans`.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace svr4_package {

// One pkgmap entry; `path` relative to BASEDIR or absolute.
struct Item {
  char type;
  std::string path;
  std::string mode;  // empty for links
  std::string content;
  std::string cls = "none";
};

struct PackageSpec {
  std::string pkg = "oskeltest";
  // The instance name a datastream of several names it by (its header and folder); empty: `pkg`.
  std::string inst;
  std::string version = "1.0";
  std::string classes = "none";
  std::vector<Item> items;
  std::map<std::string, std::string> scripts;  // install/<name> -> text
};

// A small package: a directory, a tool, a configuration file, a link and a postinstall script that
// prints a deployer line.
inline PackageSpec DefaultPackage() {
  PackageSpec spec;
  spec.items = {{'d', "bin", "0755", ""},
                {'f', "bin/tool", "0750", "#!/bin/sh\necho tool\n"},
                {'f', "etc.conf", "0640", "key=value\n"},
                {'s', "bin/link=tool", "", ""}};
  spec.scripts["postinstall"] = "echo DEPLOY_INFO: hello\nexit 0\n";
  return spec;
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The SVR4 checksum of pkgmap: the byte sum folded to 16 bits.
inline unsigned long Checksum(const std::string& data) {
  unsigned long sum = 0;
  for (unsigned char c : data) sum += c;
  sum = (sum & 0xFFFF) + (sum >> 16);
  return (sum & 0xFFFF) + (sum >> 16);
}

inline void WritePackageDirectory(const std::string& dir, const PackageSpec& spec) {
  std::filesystem::remove_all(dir);
  WriteFile(dir + "/pkginfo", "PKG=" + spec.pkg +
                                  "\nNAME=Oskel test package\nARCH=i386\nVERSION=" + spec.version +
                                  "\nCATEGORY=application\nBASEDIR=/opt/oskeltest\nVENDOR=Oskel\n"
                                  "DESC=Package made by the stand-in tests\nPSTAMP=test\nCLASSES=" +
                                  spec.classes + "\n");
  std::string pkgmap = ": 1 10\n";
  for (const auto& item : spec.items) {
    std::string line = "1 " + std::string(1, item.type) + " " + item.cls + " " + item.path;
    if (!item.mode.empty()) line += " " + item.mode + " root bin";
    if (item.type == 'f') {
      line += " " + std::to_string(item.content.size()) + " " + std::to_string(Checksum(item.content)) + " 0";
      WriteFile(dir + (item.path[0] == '/' ? "/root" : "/reloc/") + item.path, item.content);
    }
    pkgmap += line + "\n";
  }
  for (const auto& script : spec.scripts) {
    WriteFile(dir + "/install/" + script.first, script.second);
    pkgmap += "1 i " + script.first + " " + std::to_string(script.second.size()) + " " +
              std::to_string(Checksum(script.second)) + " 0\n";
  }
  WriteFile(dir + "/pkgmap", pkgmap);
}

// Turns the package directories under `sourceDir` named `instances` into the datastream file `file`
// with `pkgtrans` (run with an empty environment), the packages in the order given.
inline void Transfer(const std::string& pkgtrans, const std::string& sourceDir, const std::string& file,
                     const std::vector<std::string>& instances) {
  const pid_t child = fork();
  if (child == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    std::vector<std::string> args = {pkgtrans, "-s", sourceDir, file};
    args.insert(args.end(), instances.begin(), instances.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    char* environment[] = {nullptr};
    execve(pkgtrans.c_str(), argv.data(), environment);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "pkgtrans failed for " << file;
}

// Writes the package directory under `buildDir` and turns it into the datastream file
// "<buildDir>/<pkg>-<version>.pkg"; returns its path.
inline std::string MakeDatastream(const std::string& pkgtrans, const std::string& buildDir,
                                  const PackageSpec& spec) {
  const std::string dir = buildDir + "/" + spec.pkg;
  WritePackageDirectory(dir, spec);
  const std::string file = buildDir + "/" + spec.pkg + "-" + spec.version + ".pkg";
  Transfer(pkgtrans, dir, file, {spec.pkg});
  return file;
}

// One datastream file "<buildDir>/<name>" holding every package given, in that order; their
// directories go to a spool folder of its own beside it. Returns the file's path.
inline std::string MakeDatastreamOf(const std::string& pkgtrans, const std::string& buildDir,
                                    const std::vector<PackageSpec>& specs, const std::string& name) {
  const std::string spool = buildDir + "/" + name + ".spool";
  std::vector<std::string> instances;
  for (const PackageSpec& spec : specs) {
    const std::string inst = spec.inst.empty() ? spec.pkg : spec.inst;
    WritePackageDirectory(spool + "/" + inst, spec);
    instances.push_back(inst);
  }
  const std::string file = buildDir + "/" + name;
  Transfer(pkgtrans, spool, file, instances);
  return file;
}

}  // namespace svr4_package
