#pragma once

#include <string>

#include "conffile/conf_file_param.h"
#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// Section "connectionSecurity" of the agent configuration file: authentication switches, the HTTP proxy for
// certificate validation and the certificate and revocation checks of cloud and object storage connections.
// Holders are named after their keys and declared in construction order.
class CConfFileScopeConnectionSecurity : public AConfFileScope {
 public:
  CConfFileScopeConnectionSecurity();
  ~CConfFileScopeConnectionSecurity() override;

  void RegisterParams(configparserlib::CConfigArea& area) override;

  CConfFileParam<bool> isIdentityServiceEnabled;
  CConfFileParam<unsigned long> kerberosTicketRenewInterval;
  CConfFileParam<bool> isNtlmEnabled;
  CConfFileParam<bool> isPamAuthEnabled;
  CConfFileParamBase<std::string> httpProxyUrl;
  CConfFileParamBase<std::string> httpProxyLogin;
  CConfFileParamBase<std::string> httpProxyPasswd;
  CConfFileParam<bool> useOcspStapling;
  CConfFileParam<bool> useOcspDirect;
  CConfFileParam<bool> useCrlCheck;
  CConfFileParam<bool> requireRootCert;
  CConfFileParam<bool> allowExpiredCerts;
  CConfFileParam<bool> allowHostnameMismatch;
  CConfFileParamBase<long> crlCheckMode;
  CConfFileParam<unsigned long> crlLiveTime;
  CConfFileParam<bool> allowNonSslS3compat;
  CConfFileParam<bool> objectStorageTLSRevocationCheck;
};

}  // namespace conffile
}  // namespace wdrcommonlib
