/*
 * Starts SVR4 package scripts and builds the environment they run in. ScriptEnvironment turns a
 * package's pkginfo parameters into NAME=value strings and adds the standard variables, including
 * a PATH that looks under the system root first. RunPackageScript runs a script file through
 * /bin/sh with that environment and optional standard input. Only statuses 0, 2, 10 and 20 are
 * accepted.
 */
#include "package_scripts.h"

#include <cctype>

#include "failure.h"
#include "installed_packages.h"
#include "paths.h"
#include "run_program.h"
#include "system_root.h"
#include "text.h"

namespace standin {

void RunPackageScript(const std::string& what, const std::string& path, const Args& environment,
                      const std::string* input) {
  // The script is given to /bin/sh as an argument, so it needs no execute bit.
  int status = RunProgram({"/bin/sh", path}, environment, input);
  if (status != 0 && status != 2 && status != 10 && status != 20)
    throw Failure(1, what + " failed with exit status " + std::to_string(status));
}

Args ScriptEnvironment(const KeyValues& info, const std::string& inst, const std::string& basedir,
                       bool update) {
  KeyValues values;
  for (const auto& entry : info) {
    // Only keys that are shell variable names become variables: no leading digit, only letters,
    // digits and '_'. "2X" and "A-B" are dropped, "_X1" is kept.
    bool name = !entry.first.empty() && !std::isdigit(static_cast<unsigned char>(entry.first[0]));
    for (char c : entry.first) name = name && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (name) SetValue(values, entry.first, entry.second);
  }
  const std::string& root = SystemRoot();
  // An empty base directory stands for "/".
  std::string client = basedir.empty() ? "/" : basedir;
  // The standard variables are set after the package parameters have been copied in.
  SetValue(values, "PKGINST", inst);
  SetValue(values, "PKG_INSTALL_ROOT", root);
  // Example: root "/r" with client "/opt" gives "/r/opt"; root "/r" with client "/" gives "/r/"
  // normalised to "/r"; an empty root with client "/" gives "/".
  SetValue(values, "BASEDIR", NormalizePath(root + client));
  SetValue(values, "CLIENT_BASEDIR", client);
  SetValue(values, "PKGSAV", PackageRecordsDir() + "/" + inst + "/save");
  // UPDATE is set only when an installed instance is being overwritten. Otherwise the variable is
  // absent.
  if (update) SetValue(values, "UPDATE", "yes");
  // The stand-ins come first, so that package scripts see the Solaris commands.
  SetValue(values, "PATH",
           root + "/usr/sadm/install/bin:" + root + "/usr/sbin:" + root + "/usr/bin:" + root +
               "/bin:/usr/sbin:/usr/bin:/sbin:/bin");
  Args environment;
  for (const auto& entry : values) environment.push_back(entry.first + "=" + entry.second);
  return environment;
}

}  // namespace standin
