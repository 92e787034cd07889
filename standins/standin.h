#pragma once

// The stand-ins for the Solaris commands. One program plays every command, picked by the name it is
// started under; it finds its system root from where it is installed (system_root.h), and never touches
// a path outside that root.

#include "run_program.h"

namespace standin {

// The command entry points, given the arguments after the command name.
int PkginfoMain(const Args& args);
int PkgparamMain(const Args& args);
int PkgaddMain(const Args& args);
int PkgrmMain(const Args& args);
int PkgtransMain(const Args& args);
int SvcadmMain(const Args& args);
int UnameMain(const Args& args);
int ZonenameMain(const Args& args);
int ZoneadmMain(const Args& args);
int SmbiosMain(const Args& args);
int PstackMain(const Args& args);

}  // namespace standin
