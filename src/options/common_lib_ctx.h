#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fs/files_access_permissions.h"
#include "io/cout_multiplexor.h"
#include "text/guid.h"
#include "text/str.h"

namespace crypto {
class CRuntimeKeyStore;
}  // namespace crypto

namespace io {
class io_dev_pool_t;
namespace message {
class CMessageDeserializationContext;
}  // namespace message
}  // namespace io

// A factory of readers and writers of some storage types, registered under each type it serves.
class IReaderWriterFactory {
 public:
  virtual ~IReaderWriterFactory() = default;
  // Fills the empty vector with the type names the factory serves.
  virtual void GetSupportedTypes(std::vector<std::string>& types) = 0;
};

// The process-wide context of the common library, created on first use and kept until exit. It owns
// the connection pools by id (pool 0 from the start), the runtime key store, the message
// deserialization context, the console redirectors and the files-access check that every file
// operation of the library asks first (the file layers below reach it through the hook of
// fs/files_access_check.h, which the context fills when it is made). It also holds the path
// vocabulary: aliases (prefixes standing for real paths), share paths mapped to the Linux mount points
// of those shares, and a restricted mode in which marked threads may use only aliased or virtual paths.
//
// Locks: the context mutex (permissions, ratio, switch), the pool lock (pools, GUID set), the alias
// lock and the share lock, the alias lock always before the share lock. The files-access check runs
// under the context mutex, so a permissions object must not call CheckFilesAccess itself.
class CCommonLibCtx {
 public:
  struct SLinuxPathsMapping {
    bool EnableLog;
    char Delimiter;
    std::string MountPoint;
  };

  static boost::shared_ptr<CCommonLibCtx> Instance();

  ~CCommonLibCtx();
  CCommonLibCtx(const CCommonLibCtx&) = delete;
  CCommonLibCtx& operator=(const CCommonLibCtx&) = delete;

  // Owned services, set once at construction, so read without a lock.
  boost::shared_ptr<io::CCoutMultiplexor> GetCoutMultiplexor() const;
  boost::shared_ptr<crypto::CRuntimeKeyStore> GetRuntimeKeyStore() const;
  boost::shared_ptr<io::message::CMessageDeserializationContext> GetMessageDeserializationContext() const;

  // Runs the installed permissions object's check under the context mutex; its refusal passes to
  // the caller.
  void CheckFilesAccess(const util::str_t& path);
  // Replaces the permissions object; the old one is released while the mutex is held. An empty
  // pointer is refused ("Files access permissions object is not specified.") and the current object
  // stays, so that no later check can meet an empty one.
  void SetFilesAccessPermissions(boost::shared_ptr<security::IFilesAccessPermissions> permissions);

  // Connection pools by id. Ids run from 1 to 0x7FFFFFFE; the context keeps only weak references,
  // except to pool 0.
  uint32_t GetFreePoolId();
  uint32_t FindFreePoolId(uint32_t start);
  bool IsPoolIdFree(uint32_t id);
  void SetPool(uint32_t id, const boost::weak_ptr<io::io_dev_pool_t>& pool);
  uint32_t AddPool(uint32_t start, const boost::shared_ptr<io::io_dev_pool_t>& pool);
  // Runs `create` with the id (0 when useDefault) while the pool lock is held.
  uint32_t CreatePoolWithId(uint32_t start, bool useDefault, const std::function<uint32_t(uint32_t)>& create);
  boost::shared_ptr<io::io_dev_pool_t> GetPool(uint32_t id);
  // Forgets every id; the default pool itself stays with the context.
  void DestroyConnectionPools();

  void RegisterGuid(const GUID& id);
  void UnregisterGuid(const GUID& id);
  bool IsGuidRegistered(const GUID& id);

  // Not locked: register before lookups start.
  void RegisterReaderWriterFactory(const boost::shared_ptr<IReaderWriterFactory>& factory);
  boost::shared_ptr<IReaderWriterFactory> GetReaderWriterFactory(const std::string& type);

  // Restricted mode, once enabled, stays for the life of the process.
  void EnableRestrictedMode();
  bool IsRestrictedModeEnabled() const;
  // Restricted mode is on and the calling thread's context is not unrestricted.
  bool IsThreadRestricted() const;
  // Whether any component between '/' and '\' separators is exactly "..".
  static bool ContainsParentReference(const std::string& path);
  // On a restricted thread: no parent reference, and an alias prefix or target at a path boundary,
  // or a "MemFs://" path. Any path on other threads.
  bool IsPathAllowed(const std::string& path);

  void SetPathForPrefix(const std::string& prefix, const std::string& path);
  // The alias must start with "clouddisk://" (any letter case).
  void SetCloudVmAlias(const std::string& alias, const std::string& path);
  // Makes the path an alias target under a generated "dummy://{guid}" prefix.
  void AddAllowedPath(const std::wstring& path);
  // Replaces an alias prefix (matched at a path boundary) by its target, then maps a share path to
  // its mount point; `mapped` is set when an alias was replaced (never cleared).
  std::string ResolvePath(const std::string& path, bool& mapped);
  std::string ResolvePath(const std::string& path);
  std::wstring ResolvePath(const std::wstring& path);

  void SetLinuxPathsMapping(const std::string& sharePath, const std::string& mountPoint, char delimiter,
                            bool enableLog);
  bool HasLinuxPathsMapping();
  std::string SharePathToNative(const std::string& path);
  std::wstring SharePathToNative(const std::wstring& path);
  std::string NativePathToShare(const std::string& path);
  std::wstring NativePathToShare(const std::wstring& path);

  void SetIgnoreRehydrationErrors(bool enabled);
  bool GetIgnoreRehydrationErrors() const;
  void SetLatch();
  bool IsLatchSet() const;
  double GetRatio();
  void SetRatio(double value);
  bool GetSwitch();
  void SetSwitch(bool value);

 private:
  CCommonLibCtx();

  // Whether the text starts with the prefix (any letter case) and ends there or goes on with one of
  // the separators.
  static bool MatchesAtBoundary(const std::string& text, const std::string& prefix,
                                const std::string& separators);
  static std::string ReplacePathPrefix(const std::string& path, const std::string& prefix, char fromSep,
                                       const std::string& newRoot, char toSep);

  boost::mutex m_mutex;
  std::map<std::string, boost::shared_ptr<IReaderWriterFactory>> m_factories;
  boost::recursive_mutex m_pool_lock;
  std::map<uint32_t, boost::weak_ptr<io::io_dev_pool_t>> m_pools;
  boost::shared_ptr<io::io_dev_pool_t> m_default_pool;
  std::set<GUID> m_guids;
  boost::shared_ptr<io::CCoutMultiplexor> m_cout_multiplexor;
  boost::shared_ptr<crypto::CRuntimeKeyStore> m_runtime_key_store;
  boost::shared_ptr<io::message::CMessageDeserializationContext> m_message_context;
  boost::shared_ptr<security::IFilesAccessPermissions> m_files_access_permissions;
  boost::recursive_mutex m_alias_lock;
  boost::recursive_mutex m_share_lock;
  std::map<std::string, std::string> m_aliases;
  std::map<std::string, SLinuxPathsMapping> m_share_mappings;
  std::atomic<bool> m_restricted;
  bool m_latch;
  double m_ratio;
  bool m_switch;
  bool m_ignore_rehydration_errors;
};
