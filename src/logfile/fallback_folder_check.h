#pragma once

#include <string>

namespace logging {
namespace receiver {

// A folder under the world-writable /tmp that root writes into (the log's fallback folder, the
// performance log's folder) may have been made first by any local user. Throws, naming the folder and
// the condition, unless it is a real directory (not a symbolic link), owned by the effective user, that
// neither its group nor others may write.
void check_fallback_folder(const std::string& folder);

}  // namespace receiver
}  // namespace logging
