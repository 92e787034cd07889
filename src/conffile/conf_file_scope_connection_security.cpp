/*
 * Builds the connectionSecurity holders and files their parameters with defaults and documented
 * flags. Switches and counts are read clamped and the proxy settings as raw strings. crlCheckMode
 * can be read only through its parameter, since a long base holder has no typed read.
 */
#include "conffile/conf_file_scope_connection_security.h"

namespace wdrcommonlib {
namespace conffile {

// The base runs first, so GetSection() already returns "connectionSecurity" for each holder.
CConfFileScopeConnectionSecurity::CConfFileScopeConnectionSecurity()
    : AConfFileScope("connectionSecurity"),
      isIdentityServiceEnabled(GetSection(), "isIdentityServiceEnabled"),
      kerberosTicketRenewInterval(GetSection(), "kerberosTicketRenewInterval"),
      isNtlmEnabled(GetSection(), "isNtlmEnabled"),
      isPamAuthEnabled(GetSection(), "isPamAuthEnabled"),
      httpProxyUrl(GetSection(), "httpProxyUrl"),
      httpProxyLogin(GetSection(), "httpProxyLogin"),
      httpProxyPasswd(GetSection(), "httpProxyPasswd"),
      useOcspStapling(GetSection(), "useOcspStapling"),
      useOcspDirect(GetSection(), "useOcspDirect"),
      useCrlCheck(GetSection(), "useCrlCheck"),
      requireRootCert(GetSection(), "requireRootCert"),
      allowExpiredCerts(GetSection(), "allowExpiredCerts"),
      allowHostnameMismatch(GetSection(), "allowHostnameMismatch"),
      crlCheckMode(GetSection(), "crlCheckMode"),
      crlLiveTime(GetSection(), "crlLiveTime"),
      allowNonSslS3compat(GetSection(), "allowNonSslS3compat"),
      objectStorageTLSRevocationCheck(GetSection(), "objectStorageTLSRevocationCheck") {}

CConfFileScopeConnectionSecurity::~CConfFileScopeConnectionSecurity() = default;

// Each call binds one holder; a repeated RegisterParams throws at the first holder,
// isIdentityServiceEnabled.
void CConfFileScopeConnectionSecurity::RegisterParams(configparserlib::CConfigArea& area) {
  isIdentityServiceEnabled.Register(area, true, "Identity service status", false);
  // 300 minutes; the unsigned long default bounds are 0 and the maximum, so no read of this key
  // clamps.
  kerberosTicketRenewInterval.Register(area, 300ul, "Kerberos ticket renewal timeout (minutes)", true);
  isNtlmEnabled.Register(area, true, "Allow authentication via NTLM protocol", true);
  isPamAuthEnabled.Register(area, true, "Allow authentication via PAM", true);
  // The three proxy keys default to empty text and are read back unchanged by the string Get.
  httpProxyUrl.Register(area, "", "HTTP proxy for certificate validation, URL", true);
  httpProxyLogin.Register(area, "", "HTTP proxy login", true);
  httpProxyPasswd.Register(area, "", "HTTP proxy password", true);
  useOcspStapling.Register(area, false, "Check certificate revocation using OCSP stapling", false);
  useOcspDirect.Register(area, true, "Use OCSP for certificate revocation check", true);
  useCrlCheck.Register(area, true, "Use CRL for certificate revocation check", true);
  requireRootCert.Register(area, false, "Require Root CA Cert in a local trusted storage", true);
  allowExpiredCerts.Register(area, true, "Allow cloud connections with expired certificate", true);
  allowHostnameMismatch.Register(area, false, "Allow cloud connections with hostname-mismatched certificate",
                                 true);
  // 1L picks the long DefaultText overload, giving "1"; as a base holder it has no bounds.
  crlCheckMode.Register(area, 1L, "Certificate revocation check mode", true);
  // 168 hours, that is 7 days, stored as the text "168".
  crlLiveTime.Register(area, 168ul, "Update CRL every N hours", true);
  allowNonSslS3compat.Register(area, false, "Allow non secure S3 compatible protocol", true);
  objectStorageTLSRevocationCheck.Register(area, true, "Object Storage TLS revocation check", false);
}

}  // namespace conffile
}  // namespace wdrcommonlib
