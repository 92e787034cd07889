/*
 * Binds the six "policySelfSync" keys to their holders and registers their defaults. These are
 * three intervals in minutes, a discovery start time, a scripts directory and an on switch, all
 * tied to the section named in the base constructor.
 */
#include "conffile/conf_file_scope_policy_self_sync.h"

namespace wdrcommonlib {
namespace conffile {

CConfFileScopePolicySelfSync::CConfFileScopePolicySelfSync()
    : AConfFileScope("policySelfSync"),
      jobInterval(GetSection(), "jobInterval"),
      scheduleInterval(GetSection(), "scheduleInterval"),
      discoveryInterval(GetSection(), "discoveryInterval"),
      catchAllDiscoveryStartTimeMin(GetSection(), "catchAllDiscoveryStartTimeMin"),
      scriptsDirectory(GetSection(), "scriptsDirectory"),
      enabled(GetSection(), "enabled") {}

CConfFileScopePolicySelfSync::~CConfFileScopePolicySelfSync() = default;

void CConfFileScopePolicySelfSync::RegisterParams(configparserlib::CConfigArea& area) {
  // 360 minutes is six hours, and scheduleInterval below has the same default.
  jobInterval.Register(area, 360ul, "Check for configuration updates no more often than once in N minutes",
                       true);
  scheduleInterval.Register(area, 360ul, "If a job is idle, check for configuration updates every N minutes",
                            true);
  // 1440 minutes is 24 hours, four times the two update intervals above.
  discoveryInterval.Register(area, 1440ul, "catchall discovery updates every N minutes", true);
  // This is the only signed holder in the section, so its default can be -1. The unsigned interval
  // holders could not store a negative value.
  catchAllDiscoveryStartTimeMin.Register(area, -1L, "Local time in minutes to start the discovery", true);
  scriptsDirectory.Register(area, "/var/lib/oskel/scripts", "Directory for policy scripts", false);
  enabled.Register(area, true, "Enable self-sync", false);
}

}  // namespace conffile
}  // namespace wdrcommonlib
