/*
 * Holds the agent's process-wide options in one object, reached through Instance. Its members
 * start at the defaults of the option list and are overwritten from the key opened by Load, or one
 * at a time by SetOption. The option list header is expanded twice with different macro
 * definitions: once into member initializers and once into the read sequence. Adding an entry
 * there therefore gives both its default and its read. Each read that finds a value logs it,
 * except that hidden options log only their name and the proxy password is masked. Getters that
 * convert units saturate instead of wrapping.
 */
#include "options/agent_options.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <sstream>

#include "base/buf_reader.h"
#include "fs/fs_objects.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "options/registry_key.h"
#include "perf/file_io_perf_flags.h"
#include "posix/posix_file.h"
#include "text/format_message.h"
#include "text/number_parsing.h"
#include "text/number_text.h"
#include "text/quoting.h"
#include "text/split_join.h"
#include "text/string_helpers.h"
#include "text/system_root.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace {

// Compared case-insensitively with the name in SetOption, both to mask the value in the first log
// line and to select the setter that stores it.
const char kProxyPasswordName[] = "ObjectStorageTlsRevocationCheckProxyPassword";

// Clamps to the int32 range instead of wrapping: 3,000,000,000 gives 2147483647, and
// -3,000,000,000 gives -2147483648.
int32_t saturate_int32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Caps at 4294967295; e.g. 4294967296 gives 4294967295.
uint32_t saturate_uint32(uint64_t value) {
  return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                      : static_cast<uint32_t>(value);
}

// The value texts of the load's lines.
std::string value_text(bool value) { return value ? "1" : "0"; }
std::string value_text(int32_t value) { return util::to_string(value); }
std::string value_text(uint32_t value) { return util::to_string(value); }
std::string value_text(uint64_t value) { return util::to_string(static_cast<unsigned long long>(value)); }
std::string value_text(const std::string& value) { return value; }

// The logging reader of each option type.
bool read_value(const lin::registry_key_t& key, const wchar_t* name, bool& value) {
  // Each overload returns false when the key has no readable value of that name, and the readers
  // below then log nothing.
  return key.GetBool(name, value);
}
bool read_value(const lin::registry_key_t& key, const wchar_t* name, int32_t& value) {
  return key.GetInt32(name, value);
}
bool read_value(const lin::registry_key_t& key, const wchar_t* name, uint32_t& value) {
  return key.GetUInt32(name, value);
}
bool read_value(const lin::registry_key_t& key, const wchar_t* name, uint64_t& value) {
  // The key has no unsigned 64-bit read, so the value is read signed and converted; a stored -1
  // becomes 18446744073709551615.
  int64_t read = 0;
  if (!key.GetInt64(name, read)) return false;
  value = static_cast<uint64_t>(read);
  return true;
}
bool read_value(const lin::registry_key_t& key, const wchar_t* name, std::string& value) {
  return key.GetString(name, value);
}

template <typename T>
bool ReadLabeledOption(const wchar_t* name, T& member, const lin::registry_key_t& key, const char* label) {
  // The line shows the caller's label instead of the option name, as "<label>: <value>".
  if (!read_value(key, name, member)) return false;
  logging::default_section().info(util::format_message("%1: %2", label, value_text(member)));
  return true;
}

template <typename T>
bool ReadOption(const wchar_t* name, T& member, const lin::registry_key_t& key) {
  // The line shows the name converted to UTF-8 and the value as value_text renders it, so a bool
  // shows as 1 or 0.
  if (!read_value(key, name, member)) return false;
  logging::default_section().info(
      util::format_message("Non-default option '%1': %2", util::unicode_to_utf8(name), value_text(member)));
  return true;
}

bool ReadHiddenOption(const wchar_t* name, std::string& member, const lin::registry_key_t& key) {
  // Only the name reaches the log, so this read never writes the value there.
  if (!read_value(key, name, member)) return false;
  logging::default_section().info(
      util::format_message("Non-default option '%1'", util::unicode_to_utf8(name)));
  return true;
}

// Options the agent no longer honours; a value found for one is only reported.
struct unsupported_option_t {
  const wchar_t* name;
  // LogUnsupportedOptions checks only entries of kind 0; every entry listed has kind 0.
  uint32_t kind;
};
const unsupported_option_t kUnsupportedOptions[] = {
    {L"StgAsyncRead", 0},
    {L"DisableHtAsyncIo", 0},
    {L"UseUnbufferedAccess", 0},
    {L"S3TLSRevocationCheck", 0},
};

// The conversions of SetOption.
int32_t signed_value(const std::string& value) { return saturate_int32(util::string_to_long(value)); }
uint32_t uint32_value(const std::string& value) { return util::stream_to_uint(value); }
uint64_t uint64_value(const std::string& value) { return util::string_to_uint64(value); }
uint64_t stream_uint64_value(const std::string& value) { return util::stream_to_uint64(value); }
const char* enabled_text(bool value) { return value ? "enabled" : "disabled"; }
// An empty secret shows as <empty> and any other as ***, so the log tells only whether a value was
// given.
std::string masked(const std::string& secret) { return secret.empty() ? "<empty>" : "***"; }

}  // namespace

// Constructed on the first call. The constructor installs the hooks below, so they exist only once
// some code has asked for the instance.
CAgentOptions& CAgentOptions::Instance() {
  static CAgentOptions options;
  return options;
}

// The three key paths get fixed defaults that their setters can replace. The list is included with
// OSKEL_AGENT_OPTION expanded to ", m_Name(default)" and with REREAD and STEP entries expanded to
// nothing, so it yields one initializer per option, in list order.
CAgentOptions::CAgentOptions()
    : m_RegistryRoot(L"SOFTWARE\\Oskel\\Oskel Harborline Server"),
      m_MountServiceKeyPath(L"SOFTWARE\\Oskel\\Oskel Mount Service"),
      m_MountServicePathValueName(L"InstallationPath")
#define OSKEL_AGENT_OPTION(read, getter, type, Name, default_value, label) , m_##Name(default_value)
#define OSKEL_AGENT_OPTION_REREAD(Name)
#define OSKEL_AGENT_OPTION_STEP(Step)
#include "options/agent_option_list.h"
#undef OSKEL_AGENT_OPTION
#undef OSKEL_AGENT_OPTION_REREAD
#undef OSKEL_AGENT_OPTION_STEP
{
  // The layers below read these options through their hooks; from now on they read the process's object.
  cnt::CBufReader::SetMaxDataSizeSource([] { return Instance().GetBufReaderMaxDataSize(); });
  // Each hook is a lambda that calls Instance() when the lower layer invokes it, so it returns the
  // value current at that moment, including one changed later by Load or SetOption.
  posix::posix_file_t::SetWriteRetryCountSource([] { return Instance().GetPosixFileWriteRetryCount(); });
  CFileIoPerfFlags::SetMaxRwFlushCntrSource([] { return Instance().GetMaxRwFlushCntr(); });
}

void CAgentOptions::Load() { Load(GetOptionsFilePath()); }

void CAgentOptions::Load(const std::string& path) {
  logging::log_section_t& log = logging::default_section();
  // An exception stops the load partway. Options read before it keep their new values, later ones
  // keep their old values, and the exception does not leave Load.
  try {
    logging::trace_t trace(log, "Loading options.");
    const lin::registry_key_t key(path);
    // A key that does not open is no error: no option is read, every member keeps its value, and
    // the trace still finishes as a success.
    if (key.IsOpen()) LoadOptions(key);
    trace.finish();
  } catch (const std::exception& e) {
    // The trace has ended as failed on its way out.
    log.error_with_exception("Failed to load registry options.", e);
  }
}

void CAgentOptions::LoadOptions(const lin::registry_key_t& key) {
  // load_state_t carries values from a special loader to a later step within this one load. E.g.
  // the endpoint preference is read by LoadEndpointResolvePreference and applied by
  // ApplyEndpointResolvePreference.
  load_state_t state;
// The read kind of each entry picks its reader. "labeled" logs under the entry's label, "plain"
// under the option name, "hidden" logs only the name, "special" calls the member Load<Name>(key,
// label, state), and "none" reads nothing from the key.
#define OSKEL_AGENT_OPTION_READ_labeled(Name, label) ReadLabeledOption(L"" #Name, m_##Name, key, label);
// L"" #Name joins an empty wide literal with the stringified name, giving the wide option name,
// e.g. L"StgOversizeMbLimit".
#define OSKEL_AGENT_OPTION_READ_plain(Name, label) ReadOption(L"" #Name, m_##Name, key);
#define OSKEL_AGENT_OPTION_READ_hidden(Name, label) ReadHiddenOption(L"" #Name, m_##Name, key);
#define OSKEL_AGENT_OPTION_READ_special(Name, label) Load##Name(key, label, state);
#define OSKEL_AGENT_OPTION_READ_none(Name, label)
// Entries run in list order, so a step placed after the loader it depends on sees the state that
// loader left.
#define OSKEL_AGENT_OPTION(read, getter, type, Name, default_value, label) \
  OSKEL_AGENT_OPTION_READ_##read(Name, label)
// A REREAD entry reads an already listed option again at its own place in the list, so the stored
// key value replaces whatever entries before it put in that member.
#define OSKEL_AGENT_OPTION_REREAD(Name) ReadOption(L"" #Name, m_##Name, key);
// A STEP entry calls the named member with (key, state), the signature
// ApplyEndpointResolvePreference has.
#define OSKEL_AGENT_OPTION_STEP(Step) Step(key, state);
#include "options/agent_option_list.h"
#undef OSKEL_AGENT_OPTION
#undef OSKEL_AGENT_OPTION_REREAD
#undef OSKEL_AGENT_OPTION_STEP
#undef OSKEL_AGENT_OPTION_READ_labeled
#undef OSKEL_AGENT_OPTION_READ_plain
#undef OSKEL_AGENT_OPTION_READ_hidden
#undef OSKEL_AGENT_OPTION_READ_special
#undef OSKEL_AGENT_OPTION_READ_none
  // Runs once per load, after every listed entry, whether or not any option was found.
  LogUnsupportedOptions(key);
}

void CAgentOptions::LoadWaitForSequenceReaderCreationSec(const lin::registry_key_t& key, const char* label,
                                                         load_state_t&) {
  // Read into a local so that the member is assigned only when the option is present, converted
  // from uint32_t to the member's type.
  uint32_t seconds = 0;
  if (ReadLabeledOption(L"WaitForSequenceReaderCreationSec", seconds, key, label)) {
    m_WaitForSequenceReaderCreationSec = seconds;
  }
}

void CAgentOptions::LoadStgOversizeMbLimit(const lin::registry_key_t& key, const char*, load_state_t&) {
  // The MiB option wins: when it is found, the GiB one is not read at all.
  if (ReadOption(L"StgOversizeMbLimit", m_StgOversizeMbLimit, key)) return;
  // The older option in GiB counts only where the MiB one is absent.
  if (ReadOption(L"StgOversizeGbLimit", m_StgOversizeMbLimit, key)) {
    // E.g. StgOversizeGbLimit 3 stores 3072. A value of 3,000,000 would be 3,072,000,000 and
    // saturates to 2147483647.
    m_StgOversizeMbLimit = saturate_int32(int64_t{m_StgOversizeMbLimit} * 1024);
  }
}

void CAgentOptions::LoadMaxUploadStopTimeoutMs(const lin::registry_key_t& key, const char* label,
                                               load_state_t&) {
  // The logged value is the one read; a value of 9999 or less is then raised to 10000. E.g. 5000
  // is logged as 5000 but stored as 10000, while 15000 is kept.
  if (ReadLabeledOption(L"MaxUploadStopTimeoutMs", m_MaxUploadStopTimeoutMs, key, label) &&
      m_MaxUploadStopTimeoutMs <= 9999) {
    m_MaxUploadStopTimeoutMs = 10000;
  }
}

void CAgentOptions::LoadSrvSessionConnAwaitTimeoutMs(const lin::registry_key_t& key, const char* label,
                                                     load_state_t&) {
  // Same pattern with a floor of 600000 ms: 300000 is stored as 600000.
  if (ReadLabeledOption(L"SrvSessionConnAwaitTimeoutMs", m_SrvSessionConnAwaitTimeoutMs, key, label) &&
      m_SrvSessionConnAwaitTimeoutMs <= 599999) {
    m_SrvSessionConnAwaitTimeoutMs = 600000;
  }
}

// The two sets are replaced on every load: a missing option leaves them empty.
void CAgentOptions::LoadFbReparseTagSyncAsReparse(const lin::registry_key_t& key, const char*,
                                                  load_state_t&) {
  std::string text;
  ReadOption(L"FbReparseTagSyncAsReparse", text, key);
  m_FbReparseTagSyncAsReparse = ParseUIntSet(text);
}

void CAgentOptions::LoadFbReparseTagSyncAsTarget(const lin::registry_key_t& key, const char*, load_state_t&) {
  std::string text;
  ReadOption(L"FbReparseTagSyncAsTarget", text, key);
  m_FbReparseTagSyncAsTarget = ParseUIntSet(text);
}

void CAgentOptions::LoadAsyncReadAdditionalFileSystems(const lin::registry_key_t& key, const char*,
                                                       load_state_t&) {
  std::string text;
  // Unlike the two reparse-tag sets, this list is replaced only when the option is present;
  // otherwise the previous list stays.
  if (ReadOption(L"AsyncReadAdditionalFileSystems", text, key)) {
    m_AsyncReadAdditionalFileSystems = util::parse_integer_list(text, 0);
  }
}

void CAgentOptions::LoadEndpointResolvePreference(const lin::registry_key_t& key, const char* label,
                                                  load_state_t& state) {
  // Reset first so that a missing option leaves 0 for the apply step, whatever load_state_t starts
  // with.
  state.endpoint_resolve_preference = 0;
  ReadLabeledOption(L"EndpointResolvePreference", state.endpoint_resolve_preference, key, label);
}

// Only the known preferences 1 and 2 are kept; anything else, absence included, gives 0.
void CAgentOptions::ApplyEndpointResolvePreference(const lin::registry_key_t&, load_state_t& state) {
  const uint32_t preference = state.endpoint_resolve_preference;
  // E.g. a stored 3 gives 0, and a stored 2 stays 2.
  m_EndpointResolvePreference = (preference == 1 || preference == 2) ? preference : 0;
}

void CAgentOptions::LoadDataMoverLegacyIOMode(const lin::registry_key_t& key, const char*, load_state_t&) {
  bool legacy = false;
  // Assigned only when found, so the member stays empty until then and IsDataMoverLegacyIOMode
  // reports false.
  if (ReadOption(L"DataMoverLegacyIOMode", legacy, key)) m_DataMoverLegacyIOMode = legacy;
}

void CAgentOptions::LoadMaxPendingBlocksToDelete(const lin::registry_key_t& key, const char*, load_state_t&) {
  int32_t count = 0;
  // Read into a local and assigned only on success, converted to the member's type.
  if (ReadOption(L"MaxPendingBlocksToDelete", count, key)) m_MaxPendingBlocksToDelete = count;
}

void CAgentOptions::LoadCloudStgCompressionSplitThreshold(const lin::registry_key_t& key, const char*,
                                                          load_state_t&) {
  // The value before the read serves both as the fallback and as the upper bound.
  const uint32_t before = m_CloudStgCompressionSplitThreshold;
  ReadOption(L"CloudStgCompressionSplitThreshold", m_CloudStgCompressionSplitThreshold, key);
  // Only values from 256 up to the prior value are accepted. With a prior value of 1000, 512 is
  // kept, while 100 or 2000 is logged and reverted. An absent option keeps the prior value, which
  // passes whenever it is at least 256.
  if (m_CloudStgCompressionSplitThreshold < 256 || m_CloudStgCompressionSplitThreshold > before) {
    logging::default_section().warning(util::format_message(
        "Invalid registry option value CloudStgCompressionSplitThreshold: %1. Default value will be used.",
        util::to_string(m_CloudStgCompressionSplitThreshold)));
    m_CloudStgCompressionSplitThreshold = before;
  }
}

void CAgentOptions::LogUnsupportedOptions(const lin::registry_key_t& key) {
  for (const unsupported_option_t& option : kUnsupportedOptions) {
    if (option.kind != 0) continue;
    // Read as bool only to learn whether the option is present as GetBool sees it. A present
    // option also gets ReadOption's own "Non-default option" line before this one.
    bool ignored = false;
    if (ReadOption(option.name, ignored, key)) {
      logging::default_section().info(util::format_message(
          "Unsupported option will not take any effect: '%1'", util::unicode_to_utf8(option.name)));
    }
  }
}

std::set<uint32_t> CAgentOptions::ParseUIntSet(const std::string& text) {
  std::set<uint32_t> values;
  // An empty text gives an empty set without splitting.
  if (text.empty()) return values;
  std::vector<std::string> pieces;
  util::split(text, ',', pieces, true);
  for (const std::string& piece : pieces) {
    std::stringstream stream;
    // A piece starting with 0x or 0X is read as hex after the prefix and any other piece as
    // decimal; e.g. "0x1F,8" gives {31, 8}.
    if (util::has_prefix_nocase(piece, "0x")) {
      stream << std::hex << piece.substr(2);
    } else {
      stream << piece;
    }
    uint32_t value = 4294967295u;
    stream >> value;
    // Duplicates collapse because the result is a set: "16,0x10" gives {16}.
    values.insert(value);
  }
  return values;
}

void CAgentOptions::SetOption(const std::string& name, const std::string& value) {
  logging::log_section_t& log = logging::default_section();
  // The same case-insensitive match that selects the setter below.
  const bool secret = util::iequals(name, kProxyPasswordName);
  // Logged before the name is looked up, so an unknown name appears here and again in the warning.
  log.info(util::format_message("Defined non-default option value : option '%1', value '%2'.", name,
                                secret ? masked(value) : value));

  using apply_t = void (*)(CAgentOptions & options, const std::string& value, logging::log_section_t& log);
  struct setter_t {
    const char* name;
    apply_t apply;
  };
  // A function-local static, so the table is built once on the first call. Each lambda has no
  // capture, so it converts to the plain function pointer apply_t.
  static const setter_t kSetters[] = {
      {"DumpCorruptedTraffic", [](CAgentOptions& o, const std::string& v, logging::log_section_t&) {
         o.m_DumpCorruptedTraffic = util::string_to_bool(v);
       }},
      {"EnableTrafficControl", [](CAgentOptions& o, const std::string& v, logging::log_section_t&) {
         o.m_EnableTrafficControl = util::string_to_bool(v);
       }},
      {"NetworkIdleTimeout", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         // signed_value parses with string_to_long and clamps the result to int32 through
         // saturate_int32.
         o.m_NetworkIdleTimeout = signed_value(v);
         l.info(util::format_message("Traffic control timeout, hours: '%1'.", util::to_string(o.m_NetworkIdleTimeout)));
       }},
      {"RepoBusyTimeoutSec", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_RepoBusyTimeoutSec = signed_value(v);
         l.info(
             util::format_message("Repository busy timeout, seconds: '%1'.", util::to_string(o.m_RepoBusyTimeoutSec)));
       }},
      {"CollectBackupStat", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_CollectBackupStat = util::string_to_bool(v);
         // Only the enabled state gets its own line; setting it to false shows only in the first
         // line.
         if (o.m_CollectBackupStat) l.info("Perflog: collecting backup statistics: enabled.");
       }},
      {"StgOversizeGbLimit", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         // Takes GiB and stores MiB, as the load's fallback does: "2" stores 2048. No entry sets
         // StgOversizeMbLimit directly, so that name draws the unknown-option warning.
         o.m_StgOversizeMbLimit = saturate_int32(int64_t{signed_value(v)} * 1024);
         l.info(util::format_message("Storage oversize limit: '%1' MiB.", util::to_string(o.m_StgOversizeMbLimit)));
       }},
      {"DisableStgKeyValidation", [](CAgentOptions& o, const std::string& v, logging::log_section_t&) {
         o.m_DisableStgKeyValidation = util::string_to_bool(v);
       }},
      {"NotificationTimeoutSec", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_NotificationTimeoutSec = signed_value(v);
         l.info(util::format_message("Notification timeout, seconds: '%1'.",
                                     util::to_string(o.m_NotificationTimeoutSec)));
       }},
      {"VddkVmSearchPatch", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_VddkVmSearchPatch = util::string_to_bool(v);
         l.info(util::format_message("VDDK VmSearch patch: %1", enabled_text(o.m_VddkVmSearchPatch)));
       }},
      {"VddkNonUniqueUuidPatch", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_VddkNonUniqueUuidPatch = util::string_to_bool(v);
         l.info(util::format_message("VddkNonUniqueUuidPatch: %1", enabled_text(o.m_VddkNonUniqueUuidPatch)));
       }},
      {"VddkAsyncNfcBlocked", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_VddkAsyncNfcBlocked = util::string_to_bool(v);
         l.info(util::format_message("VddkAsyncNfcBlocked: %1", enabled_text(o.m_VddkAsyncNfcBlocked)));
       }},
      {"VddkGlobalUuidPatch", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_VddkGlobalUuidPatch = util::string_to_bool(v);
         l.info(util::format_message("VddkUuidInitPatch: %1", enabled_text(o.m_VddkGlobalUuidPatch)));
       }},
      {"FsAwareItemToDeleteMinSize", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_FsAwareItemToDeleteMinSize = stream_uint64_value(v);
         // From here on, the lines log the text as given, not the stored conversion, so a hex or
         // boolean text appears as typed.
         l.info(util::format_message("FsAware file size limit: %1", v));
       }},
      {"S3MultipartUploadMinParts", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_S3MultipartUploadMinParts = uint32_value(v);
         l.info(util::format_message("S3MultipartUploadMinParts: %1", v));
       }},
      {"S3MultipartUploadMaxParts", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_S3MultipartUploadMaxParts = uint32_value(v);
         l.info(util::format_message("S3MultipartUploadMaxParts: %1", v));
       }},
      {"S3ConcurrentTaskLimit", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_S3ConcurrentTaskLimit = uint32_value(v);
         l.info(util::format_message("S3ConcurrentTaskLimit: %1", v));
       }},
      {"AzureRequestRetryTotalTimeoutSec", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_AzureRequestRetryTotalTimeoutSec = uint32_value(v);
         l.info(util::format_message("AzureRequestRetryTotalTimeoutSec: %1", v));
       }},
      {"S3RequestRetryTotalTimeoutSec", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_S3RequestRetryTotalTimeoutSec = uint32_value(v);
         l.info(util::format_message("S3RequestRetryTotalTimeoutSec: %1", v));
       }},
      {"S3ManagementRequestRetryTotalTimeoutSec",
       [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_S3ManagementRequestRetryTotalTimeoutSec = uint32_value(v);
         l.info(util::format_message("S3ManagementRequestRetryTotalTimeoutSec: %1", v));
       }},
      {"AzureContentMd5CheckEnabled", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_AzureContentMd5CheckEnabled = util::string_to_bool(v);
         l.info(util::format_message("AzureContentMd5CheckEnabled: %1", v));
       }},
      {"AzureConcurrentTaskLimit", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_AzureConcurrentTaskLimit = uint32_value(v);
         l.info(util::format_message("AzureConcurrentTaskLimit: %1", v));
       }},
      {"DisableStgDelayLoading", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_DisableStgDelayLoading = util::string_to_bool(v);
         l.info(util::format_message("DisableStgDelayLoading: %1", v));
       }},
      {"MaxQuotaAllocationSize", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_MaxQuotaAllocationSize = uint64_value(v);
         l.info(util::format_message("MaxQuotaAllocationSize: %1", v));
       }},
      {"MaxImmutabilitySec", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_MaxImmutabilitySec = uint64_value(v);
         l.info(util::format_message("MaxImmutabilitySec: %1", v));
       }},
      {"MaxLongTermImmutabilitySec", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_MaxLongTermImmutabilitySec = uint64_value(v);
         l.info(util::format_message("MaxLongTermImmutabilitySec: %1", v));
       }},
      {"S3FipsMode", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_S3FipsMode = util::string_to_bool(v);
         l.info(util::format_message("S3FipsMode: %1", v));
       }},
      {"EnableCloudBackupCheckpointVerification",
       [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_EnableCloudBackupCheckpointVerification = util::string_to_bool(v);
         l.info(util::format_message("EnableCloudBackupCheckpointVerification: %1", v));
       }},
      {"EnableCloudBlockVersionIdResolve", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_EnableCloudBlockVersionIdResolve = util::string_to_bool(v);
         l.info(util::format_message("EnableCloudBlockVersionIdResolve: %1", v));
       }},
      {"AzureManagementRequestRetryTotalTimeoutSec",
       [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_AzureManagementRequestRetryTotalTimeoutSec = uint32_value(v);
         l.info(util::format_message("AzureManagementRequestRetryTotalTimeoutSec: %1", v));
       }},
      {"MinImmutabilitySec", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_MinImmutabilitySec = uint64_value(v);
         l.info(util::format_message("MinImmutabilitySec: %1", v));
       }},
      {"UseS3ComplianceObjectLockMode", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_UseS3ComplianceObjectLockMode = util::string_to_bool(v);
         l.info(util::format_message("UseS3ComplianceObjectLockMode: %1", v));
       }},
      {"CloudStgIgnoreDeleteBlocksError", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_CloudStgIgnoreDeleteBlocksError = util::string_to_bool(v);
         l.info(util::format_message("CloudStgIgnoreDeleteBlocksError: %1", v));
       }},
      {"ObjectStorageTLSRevocationCheck", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_ObjectStorageTLSRevocationCheck = util::string_to_bool(v);
         l.info(util::format_message("ObjectStorageTLSRevocationCheck: %1", v));
       }},
      {"ObjectStorageTlsRevocationCheckMode", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_ObjectStorageTlsRevocationCheckMode = uint32_value(v);
         l.info(util::format_message("ObjectStorageTlsRevocationCheckMode: %1", v));
       }},
      {"ObjectStorageTlsRevocationCheckCrlEnabled",
       [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_ObjectStorageTlsRevocationCheckCrlEnabled = util::string_to_bool(v);
         l.info(util::format_message("ObjectStorageTlsRevocationCheckCrlEnabled: %1", v));
       }},
      {"ObjectStorageTlsRevocationCrlLiveHours",
       [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_ObjectStorageTlsRevocationCrlLiveHours = uint32_value(v);
         l.info(util::format_message("ObjectStorageTlsRevocationCrlLiveHours: %1", v));
       }},
      {"ObjectStorageTlsRevocationCheckOcspDirectEnabled",
       [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_ObjectStorageTlsRevocationCheckOcspDirectEnabled = util::string_to_bool(v);
         l.info(util::format_message("ObjectStorageTlsRevocationCheckOcspDirectEnabled: %1", v));
       }},
      {"ObjectStorageTlsRevocationCheckOcspStaplingEnabled",
       [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_ObjectStorageTlsRevocationCheckOcspStaplingEnabled = util::string_to_bool(v);
         l.info(util::format_message("ObjectStorageTlsRevocationCheckOcspStaplingEnabled: %1", v));
       }},
      {"ObjectStorageTlsRevocationCheckFullChainEnabled",
       [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_ObjectStorageTlsRevocationCheckFullChainEnabled = util::string_to_bool(v);
         l.info(util::format_message("ObjectStorageTlsRevocationCheckFullChainEnabled: %1", v));
       }},
      {"ObjectStorageTlsRevocationCheckProxyEndpoint",
       [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_ObjectStorageTlsRevocationCheckProxyEndpoint = v;
         l.info(util::format_message("ObjectStorageTlsRevocationCheckProxyEndpoint: %1", v));
       }},
      {"ObjectStorageTlsRevocationCheckProxyLogin",
       [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_ObjectStorageTlsRevocationCheckProxyLogin = v;
         l.info(util::format_message("ObjectStorageTlsRevocationCheckProxyLogin: %1", v));
       }},
      {kProxyPasswordName,
       [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_ObjectStorageTlsRevocationCheckProxyPassword = v;
         // The same constant names this entry and masks SetOption's first line, so both lines show
         // only <empty> or ***.
         l.info(util::format_message("ObjectStorageTlsRevocationCheckProxyPassword: %1", masked(v)));
       }},
      {"ObjectStorageS3EnableFailoverToSingleBucket",
       [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_ObjectStorageS3EnableFailoverToSingleBucket = util::string_to_bool(v);
         l.info(util::format_message("ObjectStorageS3EnableFailoverToSingleBucket: %1", v));
       }},
      {"S3UseMd5ContentHash", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_S3UseMd5ContentHash = util::string_to_bool(v);
         l.info(util::format_message("S3UseMd5ContentHash: %1", v));
       }},
      {"S3UseSha256ObjectLevelHashForMultipartUpload",
       [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_S3UseSha256ObjectLevelHashForMultipartUpload = util::string_to_bool(v);
         l.info(util::format_message("S3UseSha256ObjectLevelHashForMultipartUpload: %1", v));
       }},
      {"CloudStgTransactionsLogPeriod", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_CloudStgTransactionsLogPeriod = uint32_value(v);
         l.info(util::format_message("CloudStgTransactionsLogPeriod: %1", v));
       }},
      {"CloudStgTransactionsLogGeneration", [](CAgentOptions& o, const std::string& v, logging::log_section_t& l) {
         o.m_CloudStgTransactionsLogGeneration = uint32_value(v);
         l.info(util::format_message("CloudStgTransactionsLogGeneration: %1", v));
       }},
  };

  // A linear search in table order: the first case-insensitive match applies and ends the call.
  for (const setter_t& setter : kSetters) {
    if (util::iequals(name, setter.name)) {
      setter.apply(*this, value, log);
      return;
    }
  }
  // An unknown name changes no member.
  log.warning(util::format_message("Unknown agent option: '%1'.", name));
}

int32_t CAgentOptions::GetRepoBusyTimeoutMs() const {
  // E.g. 30 s gives 30000 ms; 3,000,000 s would be 3,000,000,000 ms and saturates to 2147483647.
  return saturate_int32(int64_t{m_RepoBusyTimeoutSec} * 1000);
}

uint32_t CAgentOptions::GetMtaThreadMaxIdleMs() const {
  const int32_t kMaxDays = 24;
  const int64_t kDayMs = 86400000;
  // Above 24 days the result is capped at 24 × 86400000 = 2073600000 ms, which fits both int32 and
  // uint32. The warning is written on every such call.
  if (m_MtaThreadMaxIdleDays > kMaxDays) {
    logging::default_section().warning(
        util::format_message("MtaThreadMaxIdleDays cannot be bigger then %1. MtaThreadMaxIdleDays value: %2",
                             util::to_string(kMaxDays), util::to_string(m_MtaThreadMaxIdleDays)));
    return static_cast<uint32_t>(kMaxDays * kDayMs);
  }
  // Negative days give 0; e.g. 2 days give 172800000 ms.
  if (m_MtaThreadMaxIdleDays < 0) return 0;
  return static_cast<uint32_t>(m_MtaThreadMaxIdleDays * kDayMs);
}

// E.g. 75 percent gives 0.75.
double CAgentOptions::GetThrottlingAsyncSyncRatio() const { return m_ThrottlingAsyncSyncPercent / 100.0; }

double CAgentOptions::GetThrottlingMaxRatio() const { return m_ThrottlingMaxPercent / 100.0; }

uint32_t CAgentOptions::GetSharedMemBufferSize() const {
  // Computed in 64 bits, then capped: 4194304 KiB would be 4294967296 bytes and gives 4294967295.
  return saturate_uint32(uint64_t{m_SharedMemBufferSizeKb} * 1024);
}

uint64_t CAgentOptions::GetReFSFileGrowthSize() const {
  const uint64_t kMiB = 1048576;
  // Checked before multiplying, since uint64_t wraps silently; any value above 17592186044415 MiB
  // gives the uint64_t maximum.
  if (m_ReFSFileGrowthSizeMB > std::numeric_limits<uint64_t>::max() / kMiB) {
    return std::numeric_limits<uint64_t>::max();
  }
  return m_ReFSFileGrowthSizeMB * kMiB;
}

bool CAgentOptions::IsDataMoverLegacyIOMode() const { return m_DataMoverLegacyIOMode.value_or(false); }

std::wstring CAgentOptions::GetTempFolderOverride() const {
  // The option is kept as UTF-8 text and converted on each call.
  return util::utf8_to_unicode(m_TempFolderOverride);
}

// Not an option: the system's temp path, whatever the options hold.
std::wstring CAgentOptions::GetTempDirectory() const { return util::fs_get_temp_path(); }

// The file that the argument-less Load reads, at the path util::system_path builds for the fixed
// name.
std::string CAgentOptions::GetOptionsFilePath() const { return util::system_path("/etc/OskelAgentConfig"); }

// Returned by reference, so a caller holding it sees any later SetRegistryRoot.
const std::wstring& CAgentOptions::GetRegistryRoot() const { return m_RegistryRoot; }

void CAgentOptions::SetRegistryRoot(const std::wstring& root) { m_RegistryRoot = root; }

std::wstring CAgentOptions::GetMountServiceKeyPath() const { return m_MountServiceKeyPath; }

void CAgentOptions::SetMountServiceKeyPath(const std::wstring& path) { m_MountServiceKeyPath = path; }

std::wstring CAgentOptions::GetMountServicePathValueName() const { return m_MountServicePathValueName; }

void CAgentOptions::SetMountServicePathValueName(const std::wstring& name) {
  m_MountServicePathValueName = name;
}

void CAgentOptions::SetTerminateAfterPipelineTimeouts(int32_t count) {
  m_TerminateAfterPipelineTimeouts = count;
}
