/*
 * Binds the three "db" section keys (the database file and its two schema scripts) to their
 * holders. It registers each key with a literal default path and a description.
 */
#include "conffile/conf_file_scope_db.h"

namespace wdrcommonlib {
namespace conffile {

// The base AConfFileScope is built before any member, so GetSection() already names the section
// when the holders are initialized here.
CConfFileScopeDb::CConfFileScopeDb()
    : AConfFileScope("db"),
      path(GetSection(), "path"),
      schemePath(GetSection(), "schemePath"),
      schemeUpgradePath(GetSection(), "schemeUpgradePath") {}

CConfFileScopeDb::~CConfFileScopeDb() = default;

void CConfFileScopeDb::RegisterParams(configparserlib::CConfigArea& area) {
  path.Register(area, "/var/lib/oskel/oskel_db.sqlite", "Path to database", false);
  schemePath.Register(area, "/usr/share/oskel/db_scheme.sql", "Path to database scheme path", false);
  schemeUpgradePath.Register(area, "/usr/share/oskel/db_upgrade.sql", "Path to database upgrade scheme path",
                             false);
}

}  // namespace conffile
}  // namespace wdrcommonlib
