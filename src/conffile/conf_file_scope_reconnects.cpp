/*
 * Binds the three "reconnects" keys to their holders and registers their defaults. Reconnecting is
 * on, and there is a wait per attempt and an overall limit, both in milliseconds.
 */
#include "conffile/conf_file_scope_reconnects.h"

namespace wdrcommonlib {
namespace conffile {

CConfFileScopeReconnects::CConfFileScopeReconnects()
    : AConfFileScope("reconnects"),
      enabled(GetSection(), "enabled"),
      attemptInterval(GetSection(), "attemptInterval"),
      overallTimeout(GetSection(), "overallTimeout") {}

CConfFileScopeReconnects::~CConfFileScopeReconnects() = default;

void CConfFileScopeReconnects::RegisterParams(configparserlib::CConfigArea& area) {
  enabled.Register(area, true, "Enable reconnect", true);
  // 5000 ms is 5 s, and the 1800000 ms overall timeout below is 30 minutes.
  attemptInterval.Register(area, 5000ul, "Time to wait before each reconnect attempt, ms", true);
  overallTimeout.Register(area, 1800000ul, "Reconnect attempts timeout, ms", true);
}

}  // namespace conffile
}  // namespace wdrcommonlib
