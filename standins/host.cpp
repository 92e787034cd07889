// uname, zonename, zoneadm and smbios: the host facts of a Solaris machine, read from
// <root>/etc/standins/host.conf (defaults: Solaris 11.4 on x86, global zone).

#include <unistd.h>

#include <iostream>

#include "beneath_root.h"
#include "run_program.h"
#include "standin.h"
#include "text.h"

namespace standin {

namespace {

// The settings file of the host-fact commands: missing keys and a missing file give the defaults of a
// Solaris 11.4 global zone.
KeyValues HostSettings() {
  std::string content;
  // A missing file gives empty settings, so every HostValue falls back to its built-in value.
  if (!ReadRootFile("/etc/standins/host.conf", content)) return {};
  return ParseKeyValues(content);
}

// A key set in host.conf wins, even with an empty value. Otherwise nodename comes from the
// machine's own host name, the other keys come from the table below, and an unknown key gives "".
std::string HostValue(const KeyValues& settings, const std::string& key) {
  if (HasKey(settings, key)) return Lookup(settings, key);
  if (key == "nodename") {
    char name[256] = {};
    // The last byte stays zero, so the name ends with a NUL even when gethostname cuts it short.
    gethostname(name, sizeof name - 1);
    return name;
  }
  static const std::pair<const char*, const char*> defaults[] = {
      {"sysname", "SunOS"},
      {"release", "5.11"},
      {"version", "11.4.0.15.0"},
      {"machine", "i86pc"},
      {"processor", "i386"},
      {"platform", "i86pc"},
      {"zonename", "global"},
      {"zoneuuid", ""},
      {"manufacturer", "Oskel stand-in"},
      {"product", "Virtual machine"},
      {"uuid", "5c1e8a2f-3b7d-4e09-a6c4-19d2f0b7e835"},
  };
  for (const auto& entry : defaults)
    if (key == entry.first) return entry.second;
  return "";
}

}  // namespace

int UnameMain(const Args& args) {
  // Fields in the order uname prints them.
  const char* const keys[] = {"sysname", "nodename",  "release", "version",
                              "machine", "processor", "platform"};
  // Each letter sits at the index of its field in keys: 's' is sysname and 'i' is platform.
  const std::string letters = "snrvmpi";
  bool wanted[7] = {};
  bool any = false;
  for (const auto& arg : args) {
    // A lone "-" or any word without a leading dash is a usage error, status 1.
    if (arg.size() < 2 || arg[0] != '-') {
      std::cerr << "usage: uname [-snrvmpia]\n";
      return 1;
    }
    for (char c : arg.substr(1)) {
      if (c == 'a') {
        for (bool& field : wanted) field = true;
      } else if (letters.find(c) != std::string::npos) {
        wanted[letters.find(c)] = true;
      } else {
        std::cerr << "uname: illegal option -- " << c << "\n"
                  << "usage: uname [-snrvmpia]\n";
        return 1;
      }
      any = true;
    }
  }
  // With no options, only sysname is printed.
  if (!any) wanted[0] = true;
  auto settings = HostSettings();
  std::string line;
  // Output follows the order of keys, not the order of the options: with the defaults, "uname -rs"
  // and "uname -sr" both print "SunOS 5.11".
  for (int i = 0; i < 7; ++i)
    if (wanted[i]) line += (line.empty() ? "" : " ") + HostValue(settings, keys[i]);
  std::cout << line << "\n";
  return 0;
}

int ZonenameMain(const Args& args) {
  if (!args.empty()) {
    std::cerr << "usage: zonename\n";
    return 1;
  }
  std::cout << HostValue(HostSettings(), "zonename") << "\n";
  return 0;
}

int ZoneadmMain(const Args& args) {
  if (args.empty() || args[0] != "list") {
    std::cerr << "usage: zoneadm list [-cipv]\n";
    return 1;
  }
  bool parsable = false;
  for (size_t i = 1; i < args.size(); ++i) {
    // Any option made only of '-', 'c', 'i', 'p' and 'v' is accepted, but only 'p' changes the
    // output: "-cv" prints names, while "-cp" prints whole lines.
    if (args[i].size() < 2 || args[i][0] != '-' || args[i].find_first_not_of("-cipv") != std::string::npos) {
      std::cerr << "usage: zoneadm list [-cipv]\n";
      return 1;
    }
    parsable = parsable || args[i].find('p') != std::string::npos;
  }
  auto settings = HostSettings();
  // "zone" lines, when given, are the listing itself; otherwise the current zone alone.
  std::vector<std::string> zones;
  for (const auto& entry : settings)
    if (entry.first == "zone") zones.push_back(entry.second);
  // Without zone lines, the entry depends on zonename: the global zone is listed with id 0 and
  // shared IP, and any other zone with id 1, its zoneuuid and exclusive IP.
  if (zones.empty()) {
    std::string name = HostValue(settings, "zonename");
    if (name == "global")
      zones.push_back("0:global:running:/::solaris:shared:-:none:");
    else
      zones.push_back("1:" + name + ":running:/:" + HostValue(settings, "zoneuuid") +
                      ":solaris:excl:-:none:");
  }
  for (const auto& zone : zones) {
    if (parsable) {
      std::cout << zone << "\n";
    } else {
      // Prints the second colon-separated field: "0:global:running:/::solaris:..." gives "global".
      auto first = zone.find(':');
      std::cout << zone.substr(first + 1, zone.find(':', first + 1) - first - 1) << "\n";
    }
  }
  return 0;
}

int SmbiosMain(const Args& args) {
  bool system = args.empty();
  for (size_t i = 0; i < args.size(); ++i) {
    // "-t" with any type but the system one prints nothing and returns 0. A "-t" with no type
    // after it, or any other word, is a usage error with status 2.
    if (args[i] == "-t" && i + 1 < args.size()) {
      ++i;
      system = args[i] == "SMB_TYPE_SYSTEM" || args[i] == "1";
      if (!system) return 0;
    } else {
      std::cerr << "usage: smbios [-t type]\n";
      return 2;
    }
  }
  if (!system) return 0;
  auto settings = HostSettings();
  std::cout << "ID    SIZE TYPE\n"
            << "1     128  SMB_TYPE_SYSTEM (type 1) (system information)\n\n"
            << "  Manufacturer: " << HostValue(settings, "manufacturer") << "\n"
            << "  Product: " << HostValue(settings, "product") << "\n\n";
  std::string uuid = HostValue(settings, "uuid");
  // The UUID line is left out only when host.conf sets uuid to an empty value, because the
  // built-in value is not empty.
  if (!uuid.empty()) std::cout << "  UUID: " << uuid << "\n";
  return 0;
}

}  // namespace standin
