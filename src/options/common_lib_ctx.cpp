/*
 * A process-wide context holding the library's shared services: console multiplexor, runtime key
 * store, message context, file-access permissions, connection pools, registered GUIDs,
 * reader/writer factories, path aliases and share mappings. Instance creates it once, and its
 * constructor installs the file-access hook that later calls back into Instance. Pool ids map to
 * weak pointers under m_pool_lock, which also guards the GUID set. In restricted mode, a
 * restricted thread's paths pass through the alias table under m_alias_lock and then the share
 * mappings under m_share_lock. ResolvePath takes the alias lock and then the share lock, so that
 * order matters.
 */
#include "options/common_lib_ctx.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

#include <exception>

#include "crypto/runtime_key_store.h"
#include "exc/runtime_exc.h"
#include "fs/files_access_check.h"
#include "fs/path_composition.h"
#include "fs/path_text.h"
#include "io/message/message_factory.h"
#include "logging/report_helpers.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "net/io_dev_pool.h"
#include "synch/thread_context.h"
#include "text/format_message.h"
#include "text/string_helpers.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace {

using recursive_guard_t = boost::lock_guard<boost::recursive_mutex>;

// Pool ids stop below this value.
const uint32_t kPoolIdLimit = 0x7FFFFFFF;
// Both separators count when a path is split into pieces or matched at an alias boundary.
const char kPathSeparators[] = "/\\";

// A function-local static, so the lock exists on first use even when another static initialiser
// calls Instance early.
boost::recursive_mutex& instance_lock() {
  static boost::recursive_mutex lock;
  return lock;
}

// Built during static initialisation, before main, so that threads started later never race the lock's
// own construction.
[[maybe_unused]] boost::recursive_mutex& g_instance_lock = instance_lock();

}  // namespace

boost::shared_ptr<CCommonLibCtx> CCommonLibCtx::Instance() {
  boost::lock_guard<boost::recursive_mutex> guard(instance_lock());
  // Built once on the first call. Each caller gets its own shared_ptr copy of the same object.
  static boost::shared_ptr<CCommonLibCtx> instance(new CCommonLibCtx());
  return instance;
}

CCommonLibCtx::CCommonLibCtx()
    : m_cout_multiplexor(boost::make_shared<io::CCoutMultiplexor>()),
      m_runtime_key_store(boost::make_shared<crypto::CRuntimeKeyStore>()),
      m_message_context(boost::make_shared<io::message::CMessageDeserializationContext>()),
      m_files_access_permissions(boost::make_shared<security::CUnrestrictedFilesAccessPermissions>()),
      m_restricted(false),
      m_latch(false),
      m_ratio(1.0),
      m_switch(false),
      m_ignore_rehydration_errors(false) {
  // Pool id 0 always belongs to this default pool. m_default_pool keeps it alive while the map
  // holds only a weak reference, and id searches that start at 1 never return 0.
  m_default_pool = boost::make_shared<io::io_dev_pool_t>(boost::shared_ptr<void>(), 0);
  m_pools[0] = m_default_pool;
  // The file layers below ask this context through their hook from now on.
  util::fs_set_files_access_check([](const util::str_t& path) { Instance()->CheckFilesAccess(path); });
}

// The context goes at exit, after main: the process log and its sections were made before it during
// static initialisation, so they are still there for the multiplexor's line.
CCommonLibCtx::~CCommonLibCtx() {
  // A destructor must not throw, so a failure while clearing the multiplexor is only logged.
  try {
    m_cout_multiplexor->Clear();
  } catch (const std::exception& e) {
    logging::log_exception(e);
  }
}

boost::shared_ptr<io::CCoutMultiplexor> CCommonLibCtx::GetCoutMultiplexor() const {
  return m_cout_multiplexor;
}

boost::shared_ptr<crypto::CRuntimeKeyStore> CCommonLibCtx::GetRuntimeKeyStore() const {
  return m_runtime_key_store;
}

boost::shared_ptr<io::message::CMessageDeserializationContext>
CCommonLibCtx::GetMessageDeserializationContext() const {
  return m_message_context;
}

void CCommonLibCtx::CheckFilesAccess(const util::str_t& path) {
  // The same m_mutex guards the ratio and switch, so an access check and those setters wait for
  // each other.
  boost::lock_guard<boost::mutex> guard(m_mutex);
  m_files_access_permissions->CheckAccess(path);
}

void CCommonLibCtx::SetFilesAccessPermissions(
    boost::shared_ptr<security::IFilesAccessPermissions> permissions) {
  // A null object is rejected before the lock is taken, so the current permissions stay in force.
  if (!permissions) throw exc::runtime_exc_t("Files access permissions object is not specified.");
  boost::lock_guard<boost::mutex> guard(m_mutex);
  // After the swap the old permissions object sits in the parameter. The reset drops this
  // reference while the lock is still held.
  m_files_access_permissions.swap(permissions);
  permissions.reset();
}

// ---- connection pools ----

uint32_t CCommonLibCtx::GetFreePoolId() {
  recursive_guard_t guard(m_pool_lock);
  // The first unused id from 1. With ids {0,1,2,5} it returns 3. An id whose pool has expired
  // still has its key, so it is never reused until it is replaced or cleared.
  for (uint32_t id = 1; id < kPoolIdLimit; ++id) {
    if (m_pools.count(id) == 0) return id;
  }
  throw exc::runtime_exc_t("Cannot find free pool id.");
}

uint32_t CCommonLibCtx::FindFreePoolId(uint32_t start) {
  recursive_guard_t guard(m_pool_lock);
  // The same scan from start. A start at or above kPoolIdLimit throws at once.
  for (uint32_t id = start; id < kPoolIdLimit; ++id) {
    if (m_pools.count(id) == 0) return id;
  }
  throw exc::runtime_exc_t("Cannot find free pool id ( check started from pool id '%1').",
                           static_cast<int>(start));
}

bool CCommonLibCtx::IsPoolIdFree(uint32_t id) {
  recursive_guard_t guard(m_pool_lock);
  return m_pools.count(id) == 0;
}

void CCommonLibCtx::SetPool(uint32_t id, const boost::weak_ptr<io::io_dev_pool_t>& pool) {
  recursive_guard_t guard(m_pool_lock);
  // An existing id is overwritten. Only a weak reference is kept, so the caller must hold the
  // shared_ptr.
  m_pools[id] = pool;
}

uint32_t CCommonLibCtx::AddPool(uint32_t start, const boost::shared_ptr<io::io_dev_pool_t>& pool) {
  recursive_guard_t guard(m_pool_lock);
  // Finding and storing under one held lock keeps another thread from taking the same id in
  // between. The lock is recursive, so the nested calls can take it again.
  const uint32_t id = FindFreePoolId(start);
  SetPool(id, pool);
  return id;
}

uint32_t CCommonLibCtx::CreatePoolWithId(uint32_t start, bool useDefault,
                                         const std::function<uint32_t(uint32_t)>& create) {
  recursive_guard_t guard(m_pool_lock);
  // The id is not reserved here: create runs under the lock and must register its pool itself,
  // which the recursive lock allows. useDefault gives 0 whatever start is.
  const uint32_t id = useDefault ? 0 : FindFreePoolId(start);
  return create(id);
}

boost::shared_ptr<io::io_dev_pool_t> CCommonLibCtx::GetPool(uint32_t id) {
  recursive_guard_t guard(m_pool_lock);
  const auto found = m_pools.find(id);
  // An unknown id and an expired pool raise different errors.
  if (found == m_pools.end()) throw exc::runtime_exc_t("Unable to find connections pool by id: %1.", id);
  const boost::shared_ptr<io::io_dev_pool_t> pool = found->second.lock();
  if (!pool) throw exc::runtime_exc_t("Connections pool [%1] has already been destroyed.", id);
  return pool;
}

void CCommonLibCtx::DestroyConnectionPools() {
  logging::trace_t trace(logging::default_section(), "Destroying connection pools.");
  recursive_guard_t guard(m_pool_lock);
  // The default pool's entry goes as well, so GetPool(0) throws afterwards even though
  // m_default_pool still holds that pool.
  m_pools.clear();
  trace.succeeded();
}

void CCommonLibCtx::RegisterGuid(const GUID& id) {
  recursive_guard_t guard(m_pool_lock);
  // GUIDs share the pool lock. Inserting one twice leaves one entry.
  m_guids.insert(id);
}

void CCommonLibCtx::UnregisterGuid(const GUID& id) {
  recursive_guard_t guard(m_pool_lock);
  m_guids.erase(id);
}

bool CCommonLibCtx::IsGuidRegistered(const GUID& id) {
  recursive_guard_t guard(m_pool_lock);
  return m_guids.count(id) != 0;
}

// ---- reader/writer factories ----

void CCommonLibCtx::RegisterReaderWriterFactory(const boost::shared_ptr<IReaderWriterFactory>& factory) {
  std::vector<std::string> types;
  factory->GetSupportedTypes(types);
  // Each supported type points at this factory. A later factory for the same type replaces it, and
  // a factory with no types adds nothing.
  for (const std::string& type : types) m_factories[type] = factory;
}

boost::shared_ptr<IReaderWriterFactory> CCommonLibCtx::GetReaderWriterFactory(const std::string& type) {
  const auto found = m_factories.find(type);
  if (found == m_factories.end()) {
    throw exc::runtime_exc_t("There is no factory for the specified type of reader/writer: '%1'.", type);
  }
  return found->second;
}

// ---- restricted mode and aliases ----

void CCommonLibCtx::EnableRestrictedMode() { m_restricted.store(true); }

bool CCommonLibCtx::IsRestrictedModeEnabled() const { return m_restricted.load(); }

bool CCommonLibCtx::IsThreadRestricted() const {
  if (!m_restricted.load()) return false;
  // Only when restricted mode is on does the current thread's context decide.
  return !synch::CThreadContext::GetCurrent()->IsUnrestricted();
}

bool CCommonLibCtx::ContainsParentReference(const std::string& path) {
  std::string::size_type begin = 0;
  // Using <= lets a trailing separator yield an empty last piece. For "a/..", the pieces are "a"
  // and then "..", which returns true. A piece "..b" does not match.
  while (begin <= path.size()) {
    std::string::size_type end = path.find_first_of(kPathSeparators, begin);
    if (end == std::string::npos) end = path.size();
    if (path.compare(begin, end - begin, "..") == 0) return true;
    begin = end + 1;
  }
  return false;
}

bool CCommonLibCtx::MatchesAtBoundary(const std::string& text, const std::string& prefix,
                                      const std::string& separators) {
  // The prefix test ignores case. With prefix "/mnt/a", "/mnt/a/b" matches, "/mnt/ab" does not,
  // and "/mnt/a" matches itself.
  if (text.size() < prefix.size() || !util::istarts_with(text, prefix)) return false;
  if (text.size() == prefix.size()) return true;
  // A prefix that ends with a separator ends at a boundary itself.
  if (!prefix.empty() && separators.find(prefix.back()) != std::string::npos) return true;
  return separators.find(text[prefix.size()]) != std::string::npos;
}

bool CCommonLibCtx::IsPathAllowed(const std::string& path) {
  recursive_guard_t guard(m_alias_lock);
  if (!IsThreadRestricted()) return true;
  if (ContainsParentReference(path)) return false;
  for (const auto& alias : m_aliases) {
    if (MatchesAtBoundary(path, alias.first, kPathSeparators)) return true;
    if (MatchesAtBoundary(path, alias.second, kPathSeparators)) return true;
  }
  return util::istarts_with(path, std::string("MemFs://"));
}

void CCommonLibCtx::SetPathForPrefix(const std::string& prefix, const std::string& path) {
  // The log comes before the lock. An existing prefix gets its path replaced.
  logging::default_section().info(util::format_message("Setting path [%1] for prefix [%2].", path, prefix));
  recursive_guard_t guard(m_alias_lock);
  m_aliases[prefix] = path;
}

void CCommonLibCtx::SetCloudVmAlias(const std::string& alias, const std::string& path) {
  // The alias is logged before the check, so a rejected alias still appears in the log.
  logging::default_section().info(
      util::format_message("Setting cloud VM alias [%1] for path [%2].", alias, path));
  if (!util::istarts_with(alias, std::string("clouddisk://"))) {
    throw exc::runtime_exc_t("Invalid cloud alias prefix: %1", alias);
  }
  recursive_guard_t guard(m_alias_lock);
  m_aliases[alias] = path;
}

void CCommonLibCtx::AddAllowedPath(const std::wstring& path) {
  GUID id;
  util::guid_generate(id);
  // The fresh GUID gives each call its own key, even for the same path. The path becomes an alias
  // target, which IsPathAllowed accepts.
  SetPathForPrefix("dummy://" + util::guid_to_braced_string(id), util::unicode_to_utf8(path));
}

std::string CCommonLibCtx::ResolvePath(const std::string& path, bool& mapped) {
  recursive_guard_t guard(m_alias_lock);
  const bool restricted = IsThreadRestricted();
  // Only restricted threads reject ".." pieces.
  if (restricted && ContainsParentReference(path)) {
    throw exc::runtime_exc_t("Thread in restricted mode cannot support ../ paths: %1", path);
  }
  for (const auto& alias : m_aliases) {
    if (MatchesAtBoundary(path, alias.first, kPathSeparators)) {
      const std::string rest = path.substr(alias.first.size());
      const std::string target = rest.empty() ? alias.second : util::fs_combine_path(alias.second, rest);
      // This is set only on an alias hit and never cleared, so callers must start it at false.
      mapped = true;
      return SharePathToNative(target);
    }
    // A path already under an alias target goes only through the share mappings, and mapped is
    // left untouched.
    if (MatchesAtBoundary(path, alias.second, kPathSeparators)) return SharePathToNative(path);
  }
  // A restricted thread's path that matches no alias must use one of these three schemes, or it
  // throws.
  if (restricted && !util::istarts_with(path, std::string("MemFs://")) &&
      !util::istarts_with(path, std::string("cloudbackupfs://")) &&
      !util::istarts_with(path, std::string("cloudfs://"))) {
    throw exc::runtime_exc_t("[%1] is not a relative path.", path);
  }
  return SharePathToNative(path);
}

std::string CCommonLibCtx::ResolvePath(const std::string& path) {
  bool mapped = false;
  return ResolvePath(path, mapped);
}

std::wstring CCommonLibCtx::ResolvePath(const std::wstring& path) {
  return util::utf8_to_unicode(ResolvePath(util::unicode_to_utf8(path)));
}

// ---- share mappings ----

std::string CCommonLibCtx::ReplacePathPrefix(const std::string& path, const std::string& prefix, char fromSep,
                                             const std::string& newRoot, char toSep) {
  // The cut is the first fromSep at or after the prefix's length. When there is none, the new root
  // alone is returned.
  const std::string::size_type cut = path.find(fromSep, prefix.size());
  if (cut == std::string::npos) return newRoot;
  // The rest keeps its leading separator and has its separators converted. For example,
  // "\\srv\sh\d\f" with prefix "\\srv\sh" yields "/d/f", which is combined onto the mount point.
  std::string rest = path.substr(cut);
  if (fromSep != toSep) {
    for (char& c : rest) {
      if (c == fromSep) c = toSep;
    }
  }
  return util::fs_combine_path(newRoot, rest, std::string(1, toSep));
}

void CCommonLibCtx::SetLinuxPathsMapping(const std::string& sharePath, const std::string& mountPoint,
                                         char delimiter, bool enableLog) {
  logging::default_section().info(util::format_message(
      "Setting Linux paths mapping. Share path: [{}], Mount point: [{}], Share path delimiter: [{}], Enable "
      "log: [{}]",
      sharePath, mountPoint, std::string(1, delimiter), std::string(enableLog ? "true" : "false")));
  recursive_guard_t guard(m_share_lock);
  // Keyed by share path, so mapping the same share again replaces its mount point, delimiter and
  // log flag.
  m_share_mappings[sharePath] = SLinuxPathsMapping{enableLog, delimiter, mountPoint};
}

bool CCommonLibCtx::HasLinuxPathsMapping() {
  recursive_guard_t guard(m_share_lock);
  return !m_share_mappings.empty();
}

std::string CCommonLibCtx::SharePathToNative(const std::string& path) {
  recursive_guard_t guard(m_share_lock);
  // Descending, so that a longer share path is tried before a shorter one that prefixes it.
  for (auto entry = m_share_mappings.rbegin(); entry != m_share_mappings.rend(); ++entry) {
    const SLinuxPathsMapping& mapping = entry->second;
    // Each mapping matches at a boundary of its own delimiter.
    if (!MatchesAtBoundary(path, entry->first, std::string(1, mapping.Delimiter))) continue;
    const std::string native =
        ReplacePathPrefix(path, entry->first, mapping.Delimiter, mapping.MountPoint, '/');
    if (mapping.EnableLog) {
      logging::default_section().info(
          util::format_message("Share path [%1] is mapped to [%2]", path, native));
    }
    return native;
  }
  // With no mappings every path passes unchanged. Once any mapping exists, an unmatched nfs41,
  // nfs3 or long path is an error rather than being passed through.
  if (!m_share_mappings.empty() &&
      (util::istarts_with(path, std::string("nfs41://")) ||
       util::istarts_with(path, std::string("nfs3://")) || util::fs_is_long_path(path))) {
    throw exc::runtime_exc_t("Failed to find native Linux mount point for share path: [%1]", path);
  }
  return path;
}

std::wstring CCommonLibCtx::SharePathToNative(const std::wstring& path) {
  return util::utf8_to_unicode(SharePathToNative(util::unicode_to_utf8(path)));
}

std::string CCommonLibCtx::NativePathToShare(const std::string& path) {
  recursive_guard_t guard(m_share_lock);
  for (auto entry = m_share_mappings.rbegin(); entry != m_share_mappings.rend(); ++entry) {
    const SLinuxPathsMapping& mapping = entry->second;
    // This runs in reverse, from the mount point to the share path, testing the mount point at a
    // '/' boundary. The order is still descending by share path, not by mount point.
    if (!MatchesAtBoundary(path, mapping.MountPoint, "/")) continue;
    return ReplacePathPrefix(path, mapping.MountPoint, '/', entry->first, mapping.Delimiter);
  }
  // Once a mapping exists, an unmatched path under this fixed mount root is an error. Other
  // unmatched paths return unchanged.
  if (!m_share_mappings.empty() && util::istarts_with(path, std::string("/mnt/Oskel/"))) {
    throw exc::runtime_exc_t("Failed to find share path for absolute path: [%1]", path);
  }
  return path;
}

std::wstring CCommonLibCtx::NativePathToShare(const std::wstring& path) {
  return util::utf8_to_unicode(NativePathToShare(util::unicode_to_utf8(path)));
}

// ---- settings ----

void CCommonLibCtx::SetIgnoreRehydrationErrors(bool enabled) {
  if (enabled) {
    // Only enabling is logged, and it is logged as a warning.
    logging::default_section().warning(
        "The 'IgnoreRehydrationErrors' option is enabled. Ensure this is intentional");
  }
  m_ignore_rehydration_errors = enabled;
}

bool CCommonLibCtx::GetIgnoreRehydrationErrors() const { return m_ignore_rehydration_errors; }

// No shown method clears the latch once it is set.
void CCommonLibCtx::SetLatch() { m_latch = true; }

bool CCommonLibCtx::IsLatchSet() const { return m_latch; }

double CCommonLibCtx::GetRatio() {
  // Ratio and switch are read and written under m_mutex, unlike the atomic restricted flag.
  boost::lock_guard<boost::mutex> guard(m_mutex);
  return m_ratio;
}

void CCommonLibCtx::SetRatio(double value) {
  boost::lock_guard<boost::mutex> guard(m_mutex);
  m_ratio = value;
}

bool CCommonLibCtx::GetSwitch() {
  boost::lock_guard<boost::mutex> guard(m_mutex);
  return m_switch;
}

void CCommonLibCtx::SetSwitch(bool value) {
  boost::lock_guard<boost::mutex> guard(m_mutex);
  m_switch = value;
}
