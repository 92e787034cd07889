#pragma once

#include <boost/optional.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace lin {
class registry_key_t;
}  // namespace lin

// The agent's tunables: one process-wide object holding every option of agent_option_list.h at its
// default until Load reads the options file or SetOption sets single options by name. Nothing here
// takes a lock: options are loaded and set before other threads read them.
//
// Readers in the library: the byte-buffer reader (cnt::CBufReader) takes BufReaderMaxDataSize as its
// largest blob or text length, the POSIX file write PosixFileWriteRetryCount, the performance log
// MaxRwFlushCntr, the socket connect PosixSocketConnectionTimeoutSec. The first three sit in lower
// layers and read their option through hooks that every object of this class fills when it is made
// (the hooks read the process-wide object); until then they use the same defaults as this class.
class CAgentOptions {
 public:
  static CAgentOptions& Instance();

  // Every option at its default; reads no file. Tests build their own objects.
  CAgentOptions();
  CAgentOptions(const CAgentOptions&) = delete;
  CAgentOptions& operator=(const CAgentOptions&) = delete;

  // Reads every option found in the options file (GetOptionsFilePath) and logs each value found under
  // the trace "Loading options.". Never throws: a failure is logged and the options read before it
  // keep their new values.
  void Load();
  // The same steps on another file.
  void Load(const std::string& path);
  // Sets one of the options that callers outside the options file may set, named in any letter case;
  // an unknown name is logged as a warning and changes nothing. Throws the conversion's exception
  // when a number is required and the text holds none.
  void SetOption(const std::string& name, const std::string& value);

  // Get<Name>() for each option that is read directly.
#define OSKEL_AGENT_OPTION_GETTER_value(type, Name) \
  type Get##Name() const { return m_##Name; }
#define OSKEL_AGENT_OPTION_GETTER_cref(type, Name) \
  const type& Get##Name() const { return m_##Name; }
#define OSKEL_AGENT_OPTION_GETTER_none(type, Name)
#define OSKEL_AGENT_OPTION(read, getter, type, Name, default_value, label) \
  OSKEL_AGENT_OPTION_GETTER_##getter(type, Name)
#define OSKEL_AGENT_OPTION_REREAD(Name)
#define OSKEL_AGENT_OPTION_STEP(Step)
#include "options/agent_option_list.h"
#undef OSKEL_AGENT_OPTION
#undef OSKEL_AGENT_OPTION_GETTER_value
#undef OSKEL_AGENT_OPTION_GETTER_cref
#undef OSKEL_AGENT_OPTION_GETTER_none

  // Converting accessors. Products are taken in 64 bits and saturated to the result type.
  int32_t GetRepoBusyTimeoutMs() const;
  // At most 24 days: a larger count is logged as a warning and gives the value for 24 days; a
  // negative count gives 0.
  uint32_t GetMtaThreadMaxIdleMs() const;
  double GetThrottlingAsyncSyncRatio() const;
  double GetThrottlingMaxRatio() const;
  uint32_t GetSharedMemBufferSize() const;
  uint64_t GetReFSFileGrowthSize() const;
  // False while unset.
  bool IsDataMoverLegacyIOMode() const;
  // Converted from UTF-8; a conversion failure reaches the caller.
  std::wstring GetTempFolderOverride() const;
  // The system's temporary folder (TMPDIR when set and not empty, else "/tmp"), ending in "/".
  std::wstring GetTempDirectory() const;
  std::string GetOptionsFilePath() const;

  const std::wstring& GetRegistryRoot() const;
  void SetRegistryRoot(const std::wstring& root);
  std::wstring GetMountServiceKeyPath() const;
  void SetMountServiceKeyPath(const std::wstring& path);
  std::wstring GetMountServicePathValueName() const;
  void SetMountServicePathValueName(const std::wstring& name);
  void SetTerminateAfterPipelineTimeouts(int32_t count);

  // The set of a list such as "0x10,5,0X20": pieces split at ',', each read by stream extraction,
  // hexadecimal after a "0x" prefix of either case. An empty piece gives 4294967295, letters 0.
  static std::set<uint32_t> ParseUIntSet(const std::string& text);

 private:
  // What one load carries from one step to a later one.
  struct load_state_t {
    uint32_t endpoint_resolve_preference = 0;
  };

  void LoadOptions(const lin::registry_key_t& key);
  // The steps of the rows marked "special", each at its row's place in the load.
  void LoadWaitForSequenceReaderCreationSec(const lin::registry_key_t& key, const char* label, load_state_t&);
  void LoadStgOversizeMbLimit(const lin::registry_key_t& key, const char* label, load_state_t&);
  void LoadMaxUploadStopTimeoutMs(const lin::registry_key_t& key, const char* label, load_state_t&);
  void LoadSrvSessionConnAwaitTimeoutMs(const lin::registry_key_t& key, const char* label, load_state_t&);
  void LoadFbReparseTagSyncAsReparse(const lin::registry_key_t& key, const char* label, load_state_t&);
  void LoadFbReparseTagSyncAsTarget(const lin::registry_key_t& key, const char* label, load_state_t&);
  void LoadAsyncReadAdditionalFileSystems(const lin::registry_key_t& key, const char* label, load_state_t&);
  void LoadEndpointResolvePreference(const lin::registry_key_t& key, const char* label, load_state_t& state);
  void ApplyEndpointResolvePreference(const lin::registry_key_t& key, load_state_t& state);
  void LoadDataMoverLegacyIOMode(const lin::registry_key_t& key, const char* label, load_state_t&);
  void LoadMaxPendingBlocksToDelete(const lin::registry_key_t& key, const char* label, load_state_t&);
  void LoadCloudStgCompressionSplitThreshold(const lin::registry_key_t& key, const char* label,
                                             load_state_t&);
  void LogUnsupportedOptions(const lin::registry_key_t& key);

  std::wstring m_RegistryRoot;
  std::wstring m_MountServiceKeyPath;
  std::wstring m_MountServicePathValueName;

#define OSKEL_AGENT_OPTION(read, getter, type, Name, default_value, label) type m_##Name;
#include "options/agent_option_list.h"
#undef OSKEL_AGENT_OPTION
#undef OSKEL_AGENT_OPTION_REREAD
#undef OSKEL_AGENT_OPTION_STEP
};
