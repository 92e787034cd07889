#pragma once

// Package scripts (preinstall, postinstall, class-action scripts, preremove, postremove), run with
// /bin/sh and the environment the SVR4 tools give them.

#include <string>

#include "run_program.h"
#include "text.h"

namespace standin {

// Environment for package scripts: the package parameters, then the standard variables.
Args ScriptEnvironment(const KeyValues& info, const std::string& inst, const std::string& basedir,
                       bool update);

// Runs a package script with /bin/sh; its output passes through. Exit statuses 0, 2 (warning),
// 10 and 20 (reboot wanted) succeed; any other fails with "<what> failed with exit status N".
void RunPackageScript(const std::string& what, const std::string& path, const Args& environment,
                      const std::string* input);

}  // namespace standin
