// pkginfo: lists installed packages (from <root>/var/sadm/pkg) or the packages of a package file.

#include <cstdio>
#include <iostream>

#include "file_lock.h"
#include "installed_packages.h"
#include "package.h"
#include "paths.h"
#include "run_program.h"
#include "standin.h"
#include "text.h"

namespace standin {

namespace {

// Right-aligns the key in a 10-character column, so "NAME" becomes six spaces, "NAME", ":  " and
// the value. Keys longer than 15 characters are cut off by the 16-byte buffer.
std::string Entry(const std::string& key, const std::string& value) {
  char label[16];
  std::snprintf(label, sizeof label, "%10s", key.c_str());
  return std::string(label) + ":  " + value + "\n";
}

// 'i' entries count only as information files; every other entry is a pathname. Blocks round each
// size up to 512 bytes, so a 1000-byte file adds 2 blocks.
std::string FilesBlock(const Pkgmap& map, bool installed) {
  unsigned long pathnames = 0, directories = 0, executables = 0, infoFiles = 0;
  unsigned long long blocks = 0;
  for (const auto& entry : map.entries) {
    if (entry.type == 'i') {
      ++infoFiles;
      blocks += (entry.size + 511) / 512;
      continue;
    }
    ++pathnames;
    if (entry.type == 'd' || entry.type == 'x') ++directories;
    if (IsContentType(entry.type)) {
      // A file counts as executable when any of its user, group or other execute bits is set. A
      // mode of "?" never counts.
      if (entry.hasMode && (entry.mode & 0111) != 0) ++executables;
      blocks += (entry.size + 511) / 512;
    }
  }
  // Thirteen spaces line up the continuation lines with the value column: 10 for the key plus 3
  // for ":  ".
  const std::string indent(13, ' ');
  std::string block =
      Entry("FILES", std::to_string(pathnames) + (installed ? " installed" : " spooled") + " pathnames");
  block += indent + std::to_string(directories) + " directories\n";
  block += indent + std::to_string(executables) + " executables\n";
  if (!installed) block += indent + std::to_string(infoFiles) + " package information files\n";
  block += indent + std::to_string(blocks) + " blocks used (approx)\n";
  return block;
}

std::string LongListing(const std::string& inst, const KeyValues& info, const Pkgmap& map, bool installed) {
  std::string text = Entry("PKGINST", inst);
  // Keys print in this fixed order and only when present; INSTDATE is left out for spooled
  // packages.
  for (const char* key : {"NAME", "CATEGORY", "ARCH", "VERSION", "BASEDIR", "VENDOR", "DESC", "PSTAMP",
                          "INSTDATE", "HOTLINE", "EMAIL"})
    if (HasKey(info, key) && (installed || std::string(key) != "INSTDATE"))
      text += Entry(key, Lookup(info, key));
  text += Entry("STATUS", installed ? "completely installed" : "spooled");
  return text + FilesBlock(map, installed);
}

std::string ShortListing(const std::string& inst, const KeyValues& info) {
  char line[512];
  // A missing CATEGORY shows as "application". The 512-byte buffer cuts any longer line short.
  std::snprintf(line, sizeof line, "%-11s %-15s %s\n", Lookup(info, "CATEGORY", "application").c_str(),
                inst.c_str(), Lookup(info, "NAME").c_str());
  return line;
}

}  // namespace

int PkginfoMain(const Args& args) {
  bool longForm = false, quiet = false;
  std::string device;
  size_t index = 0;
  // Options end at the first argument that does not start with '-' or that is a lone "-". A "-d"
  // with no following argument falls through to the usage message.
  for (; index < args.size() && args[index].size() > 1 && args[index][0] == '-'; ++index) {
    const std::string& option = args[index];
    if (option == "-l") {
      longForm = true;
    } else if (option == "-q") {
      quiet = true;
    } else if (option == "-d" && index + 1 < args.size()) {
      device = args[++index];
    } else {
      std::cerr << "usage: pkginfo [-q] [-l] [-d device] [pkginst...]\n";
      return 1;
    }
  }
  Args patterns(args.begin() + static_cast<long>(index), args.end());
  // A lone "all" operand means the same as giving no operands: list every package.
  if (patterns.size() == 1 && patterns[0] == "all") patterns.clear();

  struct Listed {
    std::string inst;
    KeyValues info;
    Pkgmap map;
  };
  std::vector<Listed> available;
  if (!device.empty()) {
    for (auto& package : ReadPackageSource(device))
      available.push_back({package.inst, package.info, package.map});
  } else {
    // The shared lock lives only until the end of this block, so it covers loading the database
    // and not the printing.
    FileLock lock = LockPackageDatabase(FileLock::kShared);
    for (const auto& inst : InstalledInstances()) {
      auto package = LoadInstalled(inst);
      available.push_back({inst, package.info, package.map});
    }
  }

  // selected points into available, which must not grow or shrink from here on, or the pointers
  // would dangle.
  std::vector<const Listed*> selected;
  int status = 0;
  if (patterns.empty()) {
    for (const auto& listed : available) selected.push_back(&listed);
  }
  for (const auto& pattern : patterns) {
    bool found = false;
    for (const auto& listed : available)
      if (MatchesInstance(pattern, listed.inst)) {
        found = true;
        bool already = false;
        // Comparing pointers keeps a package matched by several patterns to one listing, placed
        // where it was first matched.
        for (const auto* s : selected) already = already || s == &listed;
        if (!already) selected.push_back(&listed);
      }
    // An unmatched pattern makes the exit status 1, but the packages found for other patterns are
    // still listed.
    if (!found) {
      if (!quiet) std::cerr << "ERROR: information for \"" << pattern << "\" was not found\n";
      status = 1;
    }
  }
  if (quiet) return status;
  bool first = true;
  for (const auto* listed : selected) {
    if (longForm) {
      if (!first) std::cout << "\n";
      // Without -d the packages come from the installed database, so they are shown as installed.
      std::cout << LongListing(listed->inst, listed->info, listed->map, device.empty());
    } else {
      std::cout << ShortListing(listed->inst, listed->info);
    }
    first = false;
  }
  return status;
}

}  // namespace standin
