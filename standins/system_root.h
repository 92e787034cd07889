#pragma once

// The system root the stand-ins work in: found from where the program is installed
// (<root>/usr/lib/oskel-standin), so that it needs no environment.

#include <string>

namespace standin {

// The physical path of the system root, without a trailing '/' ("" when installed at "/").
const std::string& SystemRoot();
// The system root, open (O_PATH) for the whole run.
int RootDirectory();
// `absolute` ("/var/sadm/pkg") under the system root.
std::string RootPath(const std::string& absolute);

}  // namespace standin
