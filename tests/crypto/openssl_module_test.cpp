// Provider loads, the provider search path and the FIPS property are process-wide and never undone:
// every test that changes them, or makes the module, runs in a forked child. This file is linked
// first, so its start-up test sees a process whose module does not exist yet.
#include "crypto/openssl_module.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/provider.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/openssl_exc.h"
#include "openssl_test_support.h"
#include "support/log_lines.h"
#include "support/run_in_child.h"
#include "support/scoped_temp_dir.h"

namespace {

using crypto::openssl::COpenSslExc;
using crypto::openssl::COpenSslModule;

// The build supplies this directory, and the legacy tests expect legacy.so to be in it.
const std::string kModulesDir = OSKEL_OPENSSL_MODULES_DIR;
// Every captured log line carries this prefix in front of its text.
const char kSection[] = "         | ";

// Builds an expected log line from the text it should carry.
std::string line(const std::string& text) { return kSection + text; }

// The first Instance() writes no log line and leaves the default provider available, and a later
// call returns the same object.
TEST(OpenSslModule, StartsOutsideFipsModeWithTheDefaultProvider) {
  EXPECT_EQ("", test_child::run_in_child([] {
              child_checks_t checks;
              log_lines_t lines;
              const auto module = COpenSslModule::Instance();
              checks.eq(0u, lines.With("").size(), "lines written by the first Instance()");
              checks.eq(1, OSSL_PROVIDER_available(nullptr, "default"), "default provider available");
              checks.is_true(module == COpenSslModule::Instance(), "second Instance() gives the same object");
              return checks.failures();
            }));
}

// Turning the FIPS property on before the module exists shows that creating the module switches it
// off. EnterDefaultMode switches it off again later, and each switch logs one "Entering DEFAULT
// mode" line.
TEST(OpenSslModule, LeavesFipsModeAtStartAndWhenAskedAgain) {
  EXPECT_EQ("", test_child::run_in_child([] {
              child_checks_t checks;
              log_lines_t lines;
              EVP_default_properties_enable_fips(nullptr, 1);
              const auto module = COpenSslModule::Instance();
              checks.eq(0, EVP_default_properties_is_fips_enabled(nullptr), "FIPS property after start");
              EVP_default_properties_enable_fips(nullptr, 1);
              module->EnterDefaultMode();
              checks.eq(0, EVP_default_properties_is_fips_enabled(nullptr),
                        "FIPS property after EnterDefaultMode");
              const std::vector<std::string> expected = {line("Entering DEFAULT mode"),
                                                         line("Entering DEFAULT mode")};
              checks.is_true(expected == lines.With("DEFAULT"), "one line per leaving");
              return checks.failures();
            }));
}

// ThrowOpenSslExc puts the message in quotes, followed by the text of the queued OpenSSL errors in
// parentheses, or "Unknown error" when the queue is empty. It leaves the queue empty afterwards.
TEST(OpenSslModule, ExceptionTextCarriesAndEmptiesTheErrorQueue) {
  EXPECT_EQ("", test_child::run_in_child([] {
              child_checks_t checks;
              const auto module = COpenSslModule::Instance();
              ERR_clear_error();
              checks.eq("'X' (Unknown error)",
                        child_checks_t::failure_of([&] { module->ThrowOpenSslExc("X"); }), "empty queue");
              // Fetching a digest that does not exist puts an "unsupported" error on the queue.
              EVP_MD_free(EVP_MD_fetch(nullptr, "NOPE", nullptr));
              const std::string one = child_checks_t::failure_of([&] { module->ThrowOpenSslExc("X"); });
              checks.eq("'X' (error:0308010C:digital envelope routines::unsupported)",
                        one.substr(0, one.find('\n')), "one failed fetch");
              checks.eq(0ul, ERR_peek_error(), "queue after the exception");

              EVP_MD_free(EVP_MD_fetch(nullptr, "NOPE", nullptr));
              EVP_MD_free(EVP_MD_fetch(nullptr, "NOPE2", nullptr));
              const std::string several = child_checks_t::failure_of([&] { module->ThrowOpenSslExc("X"); });
              const std::string first = "'X' (error:0308010C:digital envelope routines::unsupported\n";
              checks.eq(first, several.substr(0, first.size()), "first error");
              // Two failed fetches give the first error line plus further lines, with exactly two
              // newlines in the whole text.
              checks.eq(size_t{2}, static_cast<size_t>(std::count(several.begin(), several.end(), '\n')),
                        "one more line per later error: " + several);
              checks.eq(0ul, ERR_peek_error(), "queue after the second exception");

              ERR_clear_error();
              try {
                // A zero result throws with code 0, using the same message format as
                // ThrowOpenSslExc.
                module->CheckOpenSslResult(0, "Y");
                checks.is_true(false, "CheckOpenSslResult(0) returned");
              } catch (const COpenSslExc& e) {
                checks.eq(0, e.get_code(), "code");
                // clone() must keep the dynamic type, and throw_copy() must throw a COpenSslExc
                // with the same text.
                const auto copy = e.clone();
                checks.is_true(dynamic_cast<COpenSslExc*>(copy.get()) != nullptr, "clone keeps the type");
                try {
                  copy->throw_copy();
                } catch (const COpenSslExc& thrown) {
                  checks.eq(std::string("'Y' (Unknown error)"), std::string(thrown.what()), "thrown copy");
                } catch (...) {
                  checks.is_true(false, "thrown copy has another type");
                }
              }
              // A result of 1 returns without throwing.
              module->CheckOpenSslResult(1, "not thrown");
              return checks.failures();
            }));
}

// A directory with or without a trailing slash must give the same module path.
TEST(OpenSslModule, LegacyProviderFromADirectoryLoadsOnce) {
  for (const std::string& dir : {kModulesDir, kModulesDir + "/"}) {
    EXPECT_EQ("", test_child::run_in_child([&] {
                child_checks_t checks;
                log_lines_t lines;
                const auto module = COpenSslModule::Instance();
                module->EnterLegacyMode(dir);
                // Once the legacy provider has loaded, a later call does nothing, even with a
                // directory that does not exist: it writes no line and does not throw.
                module->EnterLegacyMode("/nonexistent");
                checks.is_true(
                    std::vector<std::string>{line("Entering LEGACY mode. Provider path: [" + kModulesDir +
                                                  "/legacy.so]")} == lines.With("LEGACY"),
                    "one line with the module path");
                // MD4 comes only from the legacy provider and SHA256 from the default one, so
                // fetching both shows that the default provider is still present beside legacy.
                for (const char* name : {"MD4", "SHA256"}) {
                  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
                  checks.is_true(md != nullptr, std::string(name) + " after the legacy provider");
                  EVP_MD_free(md);
                }
                return checks.failures();
              }))
        << dir;
  }
}

// An empty directory leaves only the bare provider name, which OpenSSL then looks for along its
// own module search path.
TEST(OpenSslModule, LegacyProviderWithoutADirectoryFallsBackOnOpenSslsSearch) {
  EXPECT_EQ(
      "", test_child::run_in_child([] {
        child_checks_t checks;
        log_lines_t lines;
        COpenSslModule::Instance()->EnterLegacyMode("");
        checks.is_true(std::vector<std::string>{line("Entering LEGACY mode. Provider path: [legacy]")} ==
                           lines.With("LEGACY"),
                       "bare name");
        // The default legacy path is that same bare name.
        checks.eq(std::string("legacy"), COpenSslModule::GetDefaultLegacyProviderPath(), "default path");
        return checks.failures();
      }));
}

TEST(OpenSslModule, LegacyProviderFailuresLeaveTheModeToTryAgain) {
  EXPECT_EQ(
      "", test_child::run_in_child([] {
        child_checks_t checks;
        const auto module = COpenSslModule::Instance();
        {
          log_lines_t lines;
          // A relative directory is refused before anything is logged, and the refusal is wrapped
          // in the LEGACY message.
          checks.eq(
              std::string(
                  "Crypto provider path must be absolute: [rel/dir]\nOpenSSL has no LEGACY Object Module"),
              child_checks_t::failure_of([&] { module->EnterLegacyMode("rel/dir"); }), "relative");
          checks.eq(0u, lines.With("LEGACY mode").size(), "no line for a relative directory");
        }
        // Two attempts show that a failed load does not mark the provider as loaded. The second
        // try logs and fails the same way, instead of doing nothing as it does after a success.
        for (int attempt = 0; attempt < 2; ++attempt) {
          log_lines_t lines;
          const std::string failure =
              child_checks_t::failure_of([&] { module->EnterLegacyMode("/nonexistent"); });
          const std::string head = "'LEGACY provider has not been loaded' (";
          // OpenSSL's error text follows the inner message and is not compared.
          checks.eq(head, failure.substr(0, head.size()), "inner message");
          const std::string tail = "\nOpenSSL has no LEGACY Object Module";
          checks.is_true(failure.size() > tail.size() && failure.substr(failure.size() - tail.size()) == tail,
                         "outer message: " + failure);
          checks.is_true(std::vector<std::string>{line(
                             "Entering LEGACY mode. Provider path: [/nonexistent/legacy.so]")} ==
                             lines.With("LEGACY mode"),
                         "each attempt logs");
        }
        return checks.failures();
      }));
}

TEST(OpenSslModule, CryptoProviderFailuresLeaveTheFlagClear) {
  // The empty fips.so lets the module-existence check pass, so that the later configuration checks
  // are reached.
  scoped_temp_dir_t dir;
  std::ofstream(dir.file("fips.so")).close();
  const std::string config = dir.file("openssl.cnf");
  EXPECT_EQ(
      "", test_child::run_in_child([&] {
        child_checks_t checks;
        const auto module = COpenSslModule::Instance();
        const std::string trace = "\n--tr:Failed to register crypto provider.";
        // Running twice shows that a failed registration leaves no state that changes the second
        // attempt.
        for (int attempt = 0; attempt < 2; ++attempt) {
          checks.eq("FIPS module [/nonexistent/fips.so] does not exist" + trace,
                    child_checks_t::failure_of([&] { module->RegisterCryptoProvider("/nonexistent", ""); }),
                    "missing module");
        }
        // A relative configuration path is refused even though the module directory exists.
        checks.eq("Crypto provider path must be absolute: [rel.cnf]" + trace,
                  child_checks_t::failure_of([&] { module->RegisterCryptoProvider(dir.path(), "rel.cnf"); }),
                  "relative configuration");
        {
          log_lines_t lines;
          // A missing configuration fails only after the search-path and configuration lines have
          // been logged.
          checks.eq("Config file for FIPS module [" + config + "] does not exist" + trace,
                    child_checks_t::failure_of([&] { module->RegisterCryptoProvider(dir.path(), config); }),
                    "missing configuration");
          checks.is_true(
              (std::vector<std::string>{line("OpenSSL cyrpto provider search path: " + dir.path()),
                                        line("OpenSSL provider config: " + config)}) == lines.With("OpenSSL"),
              "search path and configuration lines");
        }
        // An empty configuration loads, but it offers no FIPS provider.
        std::ofstream(config).close();
        checks.eq("FIPS provider is not available for use: [fips]" + trace,
                  child_checks_t::failure_of([&] { module->RegisterCryptoProvider(dir.path(), config); }),
                  "empty configuration");
        // An unclosed section header makes OpenSSL's configuration parser fail, and its error text
        // follows the module's message.
        std::ofstream(config) << "[x\n";
        const std::string broken =
            child_checks_t::failure_of([&] { module->RegisterCryptoProvider(dir.path(), config); });
        const std::string head =
            "'Load crypto provider config' (error:07000064:configuration file routines::missing close square "
            "bracket";
        checks.eq(head, broken.substr(0, head.size()), "broken configuration");
        return checks.failures();
      }));
}

TEST(OpenSslModule, DefaultFipsDirectoryIsTheBinarysEvenWithFipsInTheWorkingDirectory) {
  scoped_temp_dir_t dir;
  // A file named fips in the working directory must not be taken for the provider directory.
  std::ofstream(dir.file("fips")).close();
  EXPECT_EQ("", test_child::run_in_child([&] {
              child_checks_t checks;
              // The chdir changes only the child's working directory.
              if (chdir(dir.path().c_str()) != 0) return std::string("chdir failed");
              // Defaults come from the directory of the running binary, which test_binary_dir()
              // reads from /proc/self/exe.
              checks.eq(test_binary_dir(), COpenSslModule::GetDefaultFipsProviderDir(), "default directory");
              checks.eq(test_binary_dir() + "/openssl.cnf", COpenSslModule::GetDefaultProviderConfigPath(),
                        "default configuration");
              // Empty arguments select those defaults. With no fips.so beside the test binary,
              // registration fails on the missing module.
              checks.eq("FIPS module [" + test_binary_dir() +
                            "/fips.so] does not exist\n--tr:Failed to register crypto provider.",
                        child_checks_t::failure_of(
                            [] { COpenSslModule::Instance()->RegisterCryptoProvider("", ""); }),
                        "default arguments");
              return checks.failures();
            }));
}

TEST(OpenSslModule, FipsModeNeedsTheFipsProvider) {
  EXPECT_EQ(
      "", test_child::run_in_child([] {
        child_checks_t checks;
        log_lines_t lines;
        const auto module = COpenSslModule::Instance();
        // Without a registered FIPS provider, EnterFipsMode logs its line, then fails, and leaves
        // the property off.
        checks.eq(std::string("FIPS provider is not available for use: [fips]\nFailed to enter FIPS mode"),
                  child_checks_t::failure_of([&] { module->EnterFipsMode(); }), "no provider");
        checks.is_true(
            std::vector<std::string>{line("Entering FIPS 140-2 mode of operation")} == lines.With("Entering"),
            "line");
        checks.eq(0, EVP_default_properties_is_fips_enabled(nullptr), "property");
        return checks.failures();
      }));
}

// When the property is already on, EnterFipsMode returns without logging anything.
TEST(OpenSslModule, FipsModeAlreadyOnWritesNothing) {
  EXPECT_EQ("", test_child::run_in_child([] {
              child_checks_t checks;
              const auto module = COpenSslModule::Instance();
              EVP_default_properties_enable_fips(nullptr, 1);
              log_lines_t lines;
              module->EnterFipsMode();
              checks.eq(0u, lines.With("").size(), "lines");
              return checks.failures();
            }));
}

// In the cases shown, an empty directory returns the name unchanged. Otherwise the directory and
// name are joined with one slash, and ".so" is appended unless the name already ends with it in
// any case. So "x.SO" stays as it is, and "x.so.1" becomes "x.so.1.so".
TEST(OpenSslModule, ProviderModulePaths) {
  struct Case {
    const char* dir;
    const char* name;
    const char* expected;
  } cases[] = {
      {"", "fips", "fips"},
      {"/a", "legacy", "/a/legacy.so"},
      {"/a/", "x.SO", "/a/x.SO"},
      {"/a", "x.so.1", "/a/x.so.1.so"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, COpenSslModule::MakeProviderModulePath(c.dir, c.name)) << c.dir << " " << c.name;
  }
}

}  // namespace
