/*
 * Exercises the process-wide context returned by CCommonLibCtx::Instance(): file access checks,
 * connection pools, GUID registration, share-path and cloud-alias mapping, restricted-mode path
 * rules, reader/writer factories and simple settings. Since there is one context per process and
 * some of its state cannot be reset, most tests run in a forked child through expect_in_child or
 * run_in_child. These tests collect failure texts into a string that the parent expects to be
 * empty. Tests that check logging install a memory receiver, compare the record bodies, and then
 * set an empty receiver back.
 */
#include "options/common_lib_ctx.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "exc/runtime_exc.h"
#include "io/message/message_factory.h"
#include "logfile/log_startup.h"
#include "logging/process_log.h"
#include "net/io_dev_pool.h"
#include "options/agent_options.h"
#include "support/memory_receiver.h"
#include "support/read_file.h"
#include "support/run_in_child.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"
#include "synch/thread_context.h"

namespace {

// Records every path it is asked about and refuses those starting with "/secret".
class recording_permissions_t : public security::IFilesAccessPermissions {
 public:
  // Records the path before deciding, so a refused path still appears in checked; rfind at
  // position 0 matches only a leading "/secret".
  void CheckAccess(const util::str_t& path) override {
    checked.push_back(path.get_utf8());
    if (path.get_utf8().rfind("/secret", 0) == 0) throw exc::runtime_exc_t("Refused: [%1].", path.get_utf8());
  }
  // UTF-8 form of every path passed to CheckAccess, in call order, refused ones included.
  std::vector<std::string> checked;
};

TEST(CommonLibCtx, OneContextPerProcess) {
  // Both calls return the same pointer, so every caller shares one context.
  EXPECT_EQ(CCommonLibCtx::Instance().get(), CCommonLibCtx::Instance().get());
}

TEST(CommonLibCtx, UnrestrictedPermissionsAllowEveryPath) {
  // With no restricting permissions installed, an empty path, an absolute path and a relative path
  // all pass.
  for (const std::string& path : {std::string(), std::string("/etc/shadow"), std::string("relative")}) {
    EXPECT_NO_THROW(CCommonLibCtx::Instance()->CheckFilesAccess(util::str_t(path))) << path;
  }
  EXPECT_NO_THROW(CCommonLibCtx::Instance()->CheckFilesAccess(util::str_t(std::wstring(L"/w"))));
}

TEST(CommonLibCtx, InstalledPermissionsDecideAndTheirRefusalPasses) {
  const auto permissions = boost::make_shared<recording_permissions_t>();
  // Installed in the test process itself rather than a child, so the test sets unrestricted
  // permissions again before it ends.
  CCommonLibCtx::Instance()->SetFilesAccessPermissions(permissions);
  CCommonLibCtx::Instance()->CheckFilesAccess(util::str_t(std::string("/data/a")));
  try {
    CCommonLibCtx::Instance()->CheckFilesAccess(util::str_t(std::string("/secret/b")));
    ADD_FAILURE() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    // The exception thrown by the permissions object reaches the caller with its message
    // unchanged.
    EXPECT_STREQ("Refused: [/secret/b].", e.what());
  }
  // Replacing the object sends later checks to the new one; the recording object sees nothing
  // more.
  CCommonLibCtx::Instance()->SetFilesAccessPermissions(
      boost::make_shared<security::CUnrestrictedFilesAccessPermissions>());
  CCommonLibCtx::Instance()->CheckFilesAccess(util::str_t(std::string("/secret/c")));
  // Only the two checks made while the recorder was installed are listed; "/secret/c" went to its
  // replacement.
  EXPECT_EQ((std::vector<std::string>{"/data/a", "/secret/b"}), permissions->checked);
}

TEST(CommonLibCtx, EmptyPermissionsAreRefusedAndTheCurrentOnesStay) {
  // Runs in a child so the recorder left installed never reaches the test process.
  EXPECT_EQ("", test_child::run_in_child([]() -> std::string {
              const auto ctx = CCommonLibCtx::Instance();
              const auto permissions = boost::make_shared<recording_permissions_t>();
              ctx->SetFilesAccessPermissions(permissions);
              // A null pointer is rejected with an exception rather than clearing the permissions.
              const std::string what = what_of([&] { ctx->SetFilesAccessPermissions(nullptr); });
              if (what != "Files access permissions object is not specified.") return "refusal: " + what;
              ctx->CheckFilesAccess(util::str_t(std::string("/x")));
              // The recorder must still receive the next check, so the failed call left the old
              // object in place.
              return permissions->checked == std::vector<std::string>{"/x"}
                         ? ""
                         : "the old permissions were dropped";
            }));
}

// Every check below runs in a child: the context is process-wide and some of its state (restricted
// mode, destroyed pools) can never be undone.
void expect_in_child(const std::function<std::string()>& check) {
  // The check's returned string is compared to empty, so any collected failure text shows up in
  // the test output.
  EXPECT_EQ("", test_child::run_in_child(check));
}

TEST(CommonLibCtx, ConnectionPools) {
  expect_in_child([]() -> std::string {
    const auto ctx = CCommonLibCtx::Instance();
    const auto receiver = boost::make_shared<logging_test::memory_receiver_t>();
    logging::log_t::instance()->set_receiver(receiver);
    std::string failures;
    const auto check = [&failures](bool ok, const std::string& what) {
      if (!ok) failures += what + "; ";
    };
    // Pool 0 exists from the start, which makes 1 the lowest free id.
    check(ctx->GetPool(0) && ctx->GetPool(0)->get_id() == 0, "pool 0");
    check(!ctx->IsPoolIdFree(0) && ctx->IsPoolIdFree(1), "free ids");
    check(ctx->GetFreePoolId() == 1, "first free id");

    // Kept non-const so that p.reset() below can drop this outside reference to pool 5.
    auto p = boost::make_shared<io::io_dev_pool_t>(boost::shared_ptr<void>(), 5);
    const auto q = boost::make_shared<io::io_dev_pool_t>(boost::shared_ptr<void>(), 6);
    // Asking for a taken id gives the next free one: the second request for 5 returns 6.
    check(ctx->AddPool(5, p) == 5 && ctx->AddPool(5, q) == 6, "AddPool ids");
    check(ctx->GetPool(6) == q, "GetPool(6)");
    // Once the last outside reference is gone, GetPool(5) reports the pool as destroyed rather
    // than unknown.
    p.reset();
    check(what_of([&] { ctx->GetPool(5); }) == "Connections pool [5] has already been destroyed.",
          "destroyed");
    check(what_of([&] { ctx->GetPool(77); }) == "Unable to find connections pool by id: 77.", "unknown id");
    check(what_of([&] { ctx->FindFreePoolId(2147483647); }) ==
              "Cannot find free pool id ( check started from pool id '2147483647').",
          "start above the limit");
    // The start id is printed as a signed 32-bit value, so 4294967295 appears as -1.
    check(what_of([&] { ctx->FindFreePoolId(4294967295u); }) ==
              "Cannot find free pool id ( check started from pool id '-1').",
          "start printed signed");
    check(ctx->FindFreePoolId(0) == 1, "FindFreePoolId(0)");
    uint32_t asked = 99;
    // With the flag true, the callback is given 0, and its return value (0 + 100 = 100) is what
    // CreatePoolWithId returns.
    check(ctx->CreatePoolWithId(10, true,
                                [&asked](uint32_t id) {
                                  asked = id;
                                  return id + 100;
                                }) == 100 &&
              asked == 0,
          "CreatePoolWithId default");
    // With the flag false, the callback gets the caller's 10, and returning it unchanged yields
    // 10.
    check(ctx->CreatePoolWithId(10, false, [](uint32_t id) { return id; }) == 10, "CreatePoolWithId from 10");

    // After destruction even pool 0 is unknown, and the log must hold the start and "ok." lines.
    ctx->DestroyConnectionPools();
    check(what_of([&] { ctx->GetPool(0); }) == "Unable to find connections pool by id: 0.", "after destroy");
    const auto lines = logging_test::record_bodies(*receiver);
    const std::vector<std::string> trace = {"         | Destroying connection pools.",
                                            "         | Destroying connection pools. ok."};
    // std::search requires the two trace lines to be adjacent and in this order.
    check(std::search(lines.begin(), lines.end(), trace.begin(), trace.end()) != lines.end(), "trace lines");
    check(std::none_of(lines.begin(), lines.end(),
                       [](const std::string& line) { return line.find("Failed.") != std::string::npos; }),
          "no failure line");
    logging::log_t::instance()->set_receiver(logging::receiver_ptr_t());

    GUID id;
    id.bytes[0] = 1;
    // Each of register and unregister is called twice, and only the final state is checked.
    ctx->RegisterGuid(id);
    ctx->RegisterGuid(id);
    check(ctx->IsGuidRegistered(id), "guid registered");
    ctx->UnregisterGuid(id);
    ctx->UnregisterGuid(id);
    check(!ctx->IsGuidRegistered(id), "guid unregistered");
    return failures;
  });
}

TEST(CommonLibCtx, SharePathsAndMountPoints) {
  expect_in_child([]() -> std::string {
    const auto ctx = CCommonLibCtx::Instance();
    // Before any mapping is set, a share path comes back unchanged.
    if (ctx->SharePathToNative("\\\\srv\\data\\x") != "\\\\srv\\data\\x") return "no mapping yet";
    const auto receiver = boost::make_shared<logging_test::memory_receiver_t>();
    logging::log_t::instance()->set_receiver(receiver);
    // Maps the share root "\\srv\data" to "/mnt/d" with backslash as the delimiter and logging
    // turned on.
    ctx->SetLinuxPathsMapping("\\\\srv\\data", "/mnt/d", '\\', true);
    struct Case {
      std::string path;
      bool to_native;
      std::string result;
    };
    // Matching ignores case and needs a whole path component, so "\\srv\database" fails. The
    // remainder keeps its leading delimiter, converted to '/', after the mount point and a '/':
    // "\\SRV\Data\x" becomes "/mnt/d//x". The reverse mapping adds the remainder after a
    // backslash, so "/mnt/d/x" becomes "\\srv\data\\x". A plain absolute path such as "/home/u"
    // passes through unchanged.
    const Case cases[] = {
        {"\\\\srv\\data", true, "/mnt/d"},
        {"\\\\SRV\\Data\\x", true, "/mnt/d//x"},
        {"\\\\srv\\data\\a\\b", true, "/mnt/d//a/b"},
        {"\\\\srv\\database", true,
         "Failed to find native Linux mount point for share path: [\\\\srv\\database]"},
        {"nfs3://h/x", true, "Failed to find native Linux mount point for share path: [nfs3://h/x]"},
        {"/home/u", true, "/home/u"},
        {"/mnt/d/x", false, "\\\\srv\\data\\\\x"},
        {"/mnt/d", false, "\\\\srv\\data"},
        {"/mnt/dx", false, "/mnt/dx"},
        {"/mnt/Oskel/other", false, "Failed to find share path for absolute path: [/mnt/Oskel/other]"},
    };
    std::string failures;
    for (const Case& c : cases) {
      std::string got;
      try {
        got = c.to_native ? ctx->SharePathToNative(c.path) : ctx->NativePathToShare(c.path);
      } catch (const std::exception& e) {
        got = e.what();
      }
      if (got != c.result) failures += c.path + " -> " + got + "; ";
    }
    // The wide-string overload maps the same way.
    if (ctx->SharePathToNative(std::wstring(L"\\\\srv\\data\\w")) != L"/mnt/d//w") failures += "wide form; ";
    const auto lines = logging_test::record_bodies(*receiver);
    logging::log_t::instance()->set_receiver(logging::receiver_ptr_t());
    // With logging turned on, both the mapping setup and each successful mapping are expected as
    // log lines.
    for (const std::string line :
         {"         | Setting Linux paths mapping. Share path: [\\\\srv\\data], Mount point: [/mnt/d], Share "
          "path "
          "delimiter: [\\], Enable log: [true]",
          "         | Share path [\\\\srv\\data\\a\\b] is mapped to [/mnt/d//a/b]"}) {
      if (std::find(lines.begin(), lines.end(), line) == lines.end())
        failures += "missing line " + line + "; ";
    }
    return failures;
  });
}

TEST(CommonLibCtx, Aliases) {
  expect_in_child([]() -> std::string {
    const auto ctx = CCommonLibCtx::Instance();
    // ResolvePath sets mapped only when it replaced an alias prefix.
    ctx->SetCloudVmAlias("clouddisk://vm1", "/mnt/vm1");
    std::string failures;
    bool mapped = false;
    if (ctx->ResolvePath("clouddisk://vm1/disk0", mapped) != "/mnt/vm1//disk0" || !mapped)
      failures += "alias; ";
    mapped = false;
    // The alias matches without regard to case; on its own it resolves to the bare target with no
    // trailing separator.
    if (ctx->ResolvePath("CloudDisk://VM1", mapped) != "/mnt/vm1" || !mapped) failures += "alias alone; ";
    mapped = false;
    if (ctx->ResolvePath("/mnt/vm1/disk0", mapped) != "/mnt/vm1/disk0" || mapped) failures += "target; ";
    // "vm10" is not read as "vm1" followed by "0": the alias must end at a component boundary.
    if (ctx->ResolvePath("clouddisk://vm10/x", mapped) != "clouddisk://vm10/x" || mapped)
      failures += "vm10; ";
    if (what_of([&] { ctx->SetCloudVmAlias("vm2", "/mnt/vm2"); }) != "Invalid cloud alias prefix: vm2")
      failures += "vm2 refusal; ";
    ctx->SetCloudVmAlias("CloudDisk://vm2", "/mnt/vm2");
    if (ctx->ResolvePath(std::wstring(L"clouddisk://vm2/a")) != L"/mnt/vm2//a") failures += "vm2; ";
    // Setting a known prefix again replaces its target.
    ctx->SetPathForPrefix("clouddisk://vm1", "/mnt/other");
    if (ctx->ResolvePath("clouddisk://vm1") != "/mnt/other") failures += "replaced prefix; ";
    return failures;
  });
}

TEST(CommonLibCtx, ParentReferences) {
  // A parent reference is ".." as a whole component, separated by '/' or '\', even after a scheme.
  // Dots joined to other characters, three dots, or a space-separated pair do not count.
  const std::vector<std::string> parent = {"../a",     "a/..",         "..",    "/data/../etc",
                                           "a\\..\\b", "MemFs://a/..", "a/../", "\\.."};
  for (const std::string& path : parent) EXPECT_TRUE(CCommonLibCtx::ContainsParentReference(path)) << path;
  const std::vector<std::string> plain = {"a..b", "...", "..a/b", "a/b..", "", "/", "a/./b", ". ."};
  for (const std::string& path : plain) EXPECT_FALSE(CCommonLibCtx::ContainsParentReference(path)) << path;
}

TEST(CommonLibCtx, RestrictedThreads) {
  expect_in_child([]() -> std::string {
    const auto ctx = CCommonLibCtx::Instance();
    ctx->SetCloudVmAlias("clouddisk://vm1", "/mnt/vm1");
    ctx->AddAllowedPath(L"/data/in");
    std::string failures;
    // Unrestricted before the mode is on, and on a thread marked unrestricted after.
    if (!ctx->IsPathAllowed("/data/../etc") || ctx->ResolvePath("/tmp/x") != "/tmp/x") failures += "before; ";
    // Enabling the mode cannot be undone in this process, and the calling thread counts as
    // restricted afterwards.
    ctx->EnableRestrictedMode();
    if (!ctx->IsRestrictedModeEnabled() || !ctx->IsThreadRestricted()) failures += "mode; ";

    const auto resolve_text = [&](const std::string& path) {
      try {
        return ctx->ResolvePath(path);
      } catch (const std::exception& e) {
        return std::string(e.what());
      }
    };
    struct Case {
      std::string path;
      std::string resolved;
      bool allowed;
    };
    const Case cases[] = {
        {"/data/../etc", "Thread in restricted mode cannot support ../ paths: /data/../etc", false},
        {"../a", "Thread in restricted mode cannot support ../ paths: ../a", false},
        {"MemFs://a/..", "Thread in restricted mode cannot support ../ paths: MemFs://a/..", false},
        {"MemFs://x", "MemFs://x", true},
        {"cloudfs://x", "cloudfs://x", false},
        {"/tmp/x", "[/tmp/x] is not a relative path.", false},
        {"clouddisk://vm10/x", "[clouddisk://vm10/x] is not a relative path.", false},
        {"clouddisk://vm1/d", "/mnt/vm1//d", true},
        {"/mnt/vm1/d", "/mnt/vm1/d", true},
        {"/data/in/x", "/data/in/x", true},
        {"/data/inx", "[/data/inx] is not a relative path.", false},
    };
    for (const Case& c : cases) {
      const std::string resolved = resolve_text(c.path);
      if (resolved != c.resolved) failures += c.path + " resolved to " + resolved + "; ";
      if (ctx->IsPathAllowed(c.path) != c.allowed) failures += c.path + " allowed wrongly; ";
    }
    // A thread marked unrestricted through its own thread context gets unrestricted behaviour back
    // while the mode stays on. join() finishes before failures is read.
    std::thread([&] {
      synch::CThreadContext::GetCurrent()->SetUnrestricted();
      if (ctx->IsThreadRestricted() || !ctx->IsPathAllowed("/data/../etc") ||
          resolve_text("/tmp/x") != "/tmp/x")
        failures += "unrestricted thread refused; ";
    }).join();
    return failures;
  });
}

class listing_factory_t : public IReaderWriterFactory {
 public:
  explicit listing_factory_t(std::vector<std::string> types) : m_types(std::move(types)) {}
  // Assignment replaces the caller's list with the fixed types given at construction.
  void GetSupportedTypes(std::vector<std::string>& types) override { types = m_types; }

 private:
  std::vector<std::string> m_types;
};

TEST(CommonLibCtx, ReaderWriterFactories) {
  expect_in_child([]() -> std::string {
    const auto ctx = CCommonLibCtx::Instance();
    const auto first = boost::make_shared<listing_factory_t>(std::vector<std::string>{"a", "b"});
    const auto second = boost::make_shared<listing_factory_t>(std::vector<std::string>{"b"});
    ctx->RegisterReaderWriterFactory(first);
    ctx->RegisterReaderWriterFactory(second);
    // Both factories list "b", and the later registration takes it, while "a" stays with the
    // first.
    if (ctx->GetReaderWriterFactory("a") != first || ctx->GetReaderWriterFactory("b") != second)
      return "mapping";
    const std::string what = what_of([&] { ctx->GetReaderWriterFactory("z"); });
    return what == "There is no factory for the specified type of reader/writer: 'z'." ? "" : what;
  });
}

TEST(CommonLibCtx, SettingsAndOwnedServices) {
  expect_in_child([]() -> std::string {
    const auto ctx = CCommonLibCtx::Instance();
    // These services exist before any setter is called.
    if (!ctx->GetRuntimeKeyStore() || !ctx->GetMessageDeserializationContext() || !ctx->GetCoutMultiplexor())
      return "owned services";
    // Message factory ids 0 and 1 resolve to the same factory object.
    if (ctx->GetMessageDeserializationContext()->GetFactory(0) !=
        ctx->GetMessageDeserializationContext()->GetFactory(1))
      return "message factories";
    // The defaults are a ratio of 1.0, the switch off, the latch unset, and rehydration errors not
    // ignored.
    if (ctx->GetRatio() != 1.0 || ctx->GetSwitch() || ctx->IsLatchSet() || ctx->GetIgnoreRehydrationErrors())
      return "defaults";
    ctx->SetRatio(0.5);
    ctx->SetSwitch(true);
    ctx->SetLatch();
    ctx->SetIgnoreRehydrationErrors(true);
    if (ctx->GetRatio() != 0.5 || !ctx->GetSwitch() || !ctx->IsLatchSet() ||
        !ctx->GetIgnoreRehydrationErrors())
      return "set values";
    return "";
  });
}

// Discards every write; it only puts a redirector into the multiplexor for exit to clear.
class counting_redirector_t : public io::ICoutRedirector {
 public:
  void Write(const std::string&) override {}
};

// At exit the context clears the console redirectors and its line still reaches the log file.
TEST(CommonLibCtx, ExitClearsTheRedirectors) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("exit.log");
  // The child calls std::exit so exit-time cleanup runs there, and the parent then reads the log
  // file the child wrote.
  const pid_t child = fork();
  if (child == 0) {
    // Sends this child's log to the temporary file so the parent can search it.
    logging::init_log(path, false, false, false, true);
    CCommonLibCtx::Instance()->GetCoutMultiplexor()->AddRedirector(
        boost::make_shared<counting_redirector_t>());
    std::exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(std::string::npos, read_file(path).find("Clearing collection of cout multiplexors."));
}

TEST(AgentOptions, DefaultsOfTheFileOptions) {
  // One shared options object, read here for its defaults.
  EXPECT_EQ(&CAgentOptions::Instance(), &CAgentOptions::Instance());
  EXPECT_EQ(0u, CAgentOptions::Instance().GetPosixFileWriteRetryCount());
  EXPECT_EQ(1000, CAgentOptions::Instance().GetMaxRwFlushCntr());
}

}  // namespace
