/*
 * Manages OpenSSL 3 providers on the default library context through one process-wide module:
 * building it enters default mode, and later calls may load the legacy provider, register the FIPS
 * provider's search path and configuration, and switch the default properties to FIPS. Each load
 * or registration is done at most once, recorded as a bit in m_flags, and the bit is set only
 * after every step has succeeded, so a failed attempt can be retried. A failing OpenSSL call
 * becomes a COpenSslExc carrying the thread's error queue, and each mode operation rewraps any
 * exception with its own text. EnterFipsMode loads nothing; it requires "fips" to be available
 * already.
 */
#include "crypto/openssl_module.h"

#include <openssl/err.h>
#include <openssl/provider.h>

#include <boost/filesystem.hpp>

#include <cstring>
#include <exception>
#include <sstream>

#include "crypto/openssl_exc.h"
#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "posix/current_binary_path.h"
#include "text/format_message.h"
#include "text/string_helpers.h"
#include "text/system_root.h"

namespace crypto {
namespace openssl {

namespace {

// Bits of m_flags, one for each operation done at most once; EnterFipsMode has no bit and checks
// the library state on every call.
const uint32_t kDefaultLoaded = 1;
const uint32_t kLegacyLoaded = 2;
const uint32_t kProviderRegistered = 4;

// Any kind of entry counts.
bool path_exists(const std::string& path) {
  // An error such as denied permission counts as absent rather than throwing.
  boost::system::error_code ignored;
  return boost::filesystem::exists(boost::filesystem::path(path), ignored);
}

// The directory of the running executable: "/opt/app/bin/tool" gives "/opt/app/bin".
std::string binary_dir() {
  return boost::filesystem::path(posix::get_current_binary_path()).parent_path().string();
}

// Provider code runs inside this (root) process: a relative path would load whatever the current
// directory holds.
void require_absolute(const std::string& path) {
  // An empty path passes, because callers then pick a default instead.
  if (!path.empty() && path[0] != '/') {
    throw exc::runtime_exc_t("Crypto provider path must be absolute: [%1]", path);
  }
}

// Callback for ERR_print_errors_cb that puts each queued error on its own line; returning 1 keeps
// the iteration going.
int append_error_line(const char* line, size_t length, void* stream) {
  *static_cast<std::ostringstream*>(stream) << "\n" << std::string(line, length);
  return 1;
}

}  // namespace

boost::shared_ptr<COpenSslModule> COpenSslModule::Instance() {
  // A constructor that throws leaves the static uninitialised, so the next call tries again.
  static const boost::shared_ptr<COpenSslModule> instance(new COpenSslModule());
  return instance;
}

COpenSslModule::COpenSslModule() : m_flags(0), m_defaultProvider(nullptr), m_legacyProvider(nullptr) {
  EnterDefaultMode();
}

COpenSslModule::~COpenSslModule() {
  if (m_legacyProvider != nullptr) OSSL_PROVIDER_unload(m_legacyProvider);
  if (m_defaultProvider != nullptr) OSSL_PROVIDER_unload(m_defaultProvider);
}

void COpenSslModule::EnterDefaultMode() {
  try {
    // Checked on every call, even after "default" has been loaded, so FIPS mode set since then, or
    // set by configuration, is turned off again.
    if (EVP_default_properties_is_fips_enabled(nullptr)) {
      logging::default_section().info("Entering DEFAULT mode");
      if (EVP_default_properties_enable_fips(nullptr, 0) < 1)
        ThrowOpenSslExc("Failed to leave FIPS 140-2 mode");
    }
    if (m_flags & kDefaultLoaded) return;
    m_defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
    if (m_defaultProvider == nullptr) ThrowOpenSslExc("DEFAULT provider has not been loaded");
  } catch (const std::exception& e) {
    // Any exception, from OpenSSL or not, is rethrown with this text; the flag stays clear, so the
    // next call loads again.
    exc::rethrow_with_message("Failed to load DEFAULT provider", e);
  }
  m_flags |= kDefaultLoaded;
}

void COpenSslModule::EnterLegacyMode(const std::string& provider_dir) {
  if (m_flags & kLegacyLoaded) return;
  try {
    require_absolute(provider_dir);
    // An empty directory goes through the search in GetDefaultLegacyProviderPath; otherwise
    // "/opt/p" becomes "/opt/p/legacy.so".
    const std::string path = provider_dir.empty() ? GetDefaultLegacyProviderPath()
                                                  : MakeProviderModulePath(provider_dir, "legacy");
    logging::default_section().info(util::format_message("Entering LEGACY mode. Provider path: [%1]", path));
    m_legacyProvider = OSSL_PROVIDER_load(nullptr, path.c_str());
    if (m_legacyProvider == nullptr) ThrowOpenSslExc("LEGACY provider has not been loaded");
  } catch (const std::exception& e) {
    exc::rethrow_with_message("OpenSSL has no LEGACY Object Module", e);
  }
  m_flags |= kLegacyLoaded;
}

void COpenSslModule::RegisterCryptoProvider(const std::string& provider_dir,
                                            const std::string& provider_config) {
  if (m_flags & kProviderRegistered) return;
  try {
    require_absolute(provider_dir);
    require_absolute(provider_config);
    // Both defaults come from the running binary's directory. If the directory is empty, the
    // search-path step is skipped.
    const std::string dir = provider_dir.empty() ? GetDefaultFipsProviderDir() : provider_dir;
    const std::string config = provider_config.empty() ? GetDefaultProviderConfigPath() : provider_config;
    if (!dir.empty()) {
      // The module file must exist before the search path is changed, so a wrong directory fails
      // here with the module's path in the message.
      const std::string module = MakeProviderModulePath(dir, "fips");
      if (!path_exists(module)) throw exc::runtime_exc_t("FIPS module [%1] does not exist", module);
      logging::default_section().info(util::format_message("OpenSSL cyrpto provider search path: %1", dir));
      if (OSSL_PROVIDER_set_default_search_path(nullptr, dir.c_str()) < 1) {
        ThrowOpenSslExc("Set crypto provider path");
      }
    }
    if (!config.empty()) {
      logging::default_section().info(util::format_message("OpenSSL provider config: %1", config));
      if (!path_exists(config))
        throw exc::runtime_exc_t("Config file for FIPS module [%1] does not exist", config);
      // The configuration is applied to the default library context; the availability check below
      // then shows whether it made "fips" usable.
      if (OSSL_LIB_CTX_load_config(nullptr, config.c_str()) < 1)
        ThrowOpenSslExc("Load crypto provider config");
    }
    // With an empty directory MakeProviderModulePath returns the bare name "fips", so availability
    // is checked by provider name, whatever directory was searched.
    const std::string fips = MakeProviderModulePath("", "fips");
    if (OSSL_PROVIDER_available(nullptr, fips.c_str()) == 0) {
      throw exc::runtime_exc_t("FIPS provider is not available for use: [%1]", fips);
    }
  } catch (const std::exception& e) {
    // On any failure the flag stays clear, so a later call registers again from the start.
    exc::rethrow_with_trace("Failed to register crypto provider.", e);
  }
  m_flags |= kProviderRegistered;
}

void COpenSslModule::EnterFipsMode() {
  try {
    if (!EVP_default_properties_is_fips_enabled(nullptr)) {
      logging::default_section().info("Entering FIPS 140-2 mode of operation");
      if (OSSL_PROVIDER_available(nullptr, "fips") == 0) {
        throw exc::runtime_exc_t("FIPS provider is not available for use: [%1]", "fips");
      }
      if (EVP_default_properties_enable_fips(nullptr, 1) < 1) {
        ThrowOpenSslExc("Failed to enter FIPS 140-2 mode of operation");
      }
    }
    // Checked again after the switch, so a switch that reported success but did not take effect
    // still throws; this check also runs when FIPS was already on.
    if (!EVP_default_properties_is_fips_enabled(nullptr))
      throw exc::runtime_exc_t("FIPS mode has not been enabled");
  } catch (const std::exception& e) {
    exc::rethrow_with_message("Failed to enter FIPS mode", e);
  }
}

void COpenSslModule::ThrowOpenSslExc(const char* text) const {
  // ERR_get_error removes the oldest queued error. Its text comes first, then ERR_print_errors_cb
  // appends and removes the rest.
  const unsigned long first = ERR_get_error();
  std::string message;
  if (first == 0) {
    message = exc::format_keeping_errno("'%1' (Unknown error)", std::string(text));
  } else {
    char buffer[2048];
    // The buffer is zeroed and one byte is held back, so the text stays terminated even if OpenSSL
    // fills the whole length it is given.
    std::memset(buffer, 0, sizeof(buffer));
    ERR_error_string_n(first, buffer, sizeof(buffer) - 1);
    std::ostringstream errors;
    errors << buffer;
    ERR_print_errors_cb(&append_error_line, &errors);
    message = exc::format_keeping_errno("'%1' (%2)", std::string(text), errors.str());
  }
  throw COpenSslExc(message);
}

void COpenSslModule::CheckOpenSslResult(int result, const char* text) const {
  // The OpenSSL calls used here return 1 on success and 0 or a negative value on failure, so
  // anything not positive throws.
  if (result <= 0) ThrowOpenSslExc(text);
}

// ("/opt/p", "fips") gives "/opt/p/fips.so"; ("/opt/p/", "FIPS.SO") gives "/opt/p/FIPS.SO"; ("",
// "fips") gives "fips", with no ".so" added.
std::string COpenSslModule::MakeProviderModulePath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  std::string path = dir;
  if (path.back() != '/') path += '/';
  path += name;
  if (!util::iends_with(path, ".so")) path += ".so";
  return path;
}

// Candidates are tried in order, beside the binary and then in the system_path of
// "/usr/lib/oskel/", each only if the file exists; otherwise the bare name is left for OpenSSL to
// resolve.
std::string COpenSslModule::GetDefaultLegacyProviderPath() {
  const std::string beside_binary = MakeProviderModulePath(binary_dir(), "legacy");
  if (path_exists(beside_binary)) return beside_binary;
  const std::string system = MakeProviderModulePath(util::system_path("/usr/lib/oskel/"), "legacy");
  if (path_exists(system)) return system;
  return "legacy";
}

std::string COpenSslModule::GetDefaultFipsProviderDir() { return binary_dir(); }

std::string COpenSslModule::GetDefaultProviderConfigPath() {
  return (boost::filesystem::path(binary_dir()) / "openssl.cnf").string();
}

}  // namespace openssl
}  // namespace crypto
