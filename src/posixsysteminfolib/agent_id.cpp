/*
 * Finds the agent's GUID once per process and keeps it in a static cache. It tries the id file
 * first, then the hardware UUID. Only when both give a null GUID does it create a new random id
 * and write it back to the file. A null cache means "not yet known", so a call that fails before
 * an id is found leaves the next call to try again. A missing file is logged and is not an error;
 * other read failures are rethrown with the path attached.
 */
#include "posixsysteminfolib/agent_id.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <memory>

#include "exc/errno_exc.h"
#include "exc/exc_text.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/fs_objects.h"
#include "fs/path_utils.h"
#include "posix/posix_file.h"
#include "posixsysteminfolib/hardware_uuid.h"
#include "posixsysteminfolib/system_info_section.h"
#include "text/format_message.h"
#include "text/string_helpers.h"

namespace posixsysteminfolib {
namespace {

const mode_t kAgentIdFileMode = 0644;
const mode_t kAgentIdDirectoryMode = 0755;

// All zero until an id is known.
GUID& agent_id_cache() {
  static GUID cache;
  return cache;
}

void read_agent_id_file(const std::string& path, GUID& id) {
  try {
    if (!util::fs_exists(path)) {
      system_info_section().info("Existing agent id was not found in file.");
      return;
    }
    std::string text;
    {
      const posix::posix_file_ptr_t file = posix::posix_file_t::Open4Read(path, false, false);
      file->ReadAllFile(text);
      file->close();
    }
    // Trailing newlines are cut because write_agent_id_file ends the braced id with one.
    text = util::trim_right(text, "\n");
    GUID parsed;
    try {
      util::guid_from_string(parsed, text);
    } catch (const std::exception& e) {
      throw exc::runtime_exc_t("Failed to read '%1', reason: '%2'", path, exc::get_message_without_trace(e));
    }
    system_info_section().info(
        util::format_message("Existing agent id found in agent file %1: %2.", path, text));
    // The cache is assigned only after a successful parse; a malformed file throws first and
    // leaves the cache null.
    id = parsed;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to get agent uuid from file [%1].", path, e);
  }
}

void write_agent_id_file(const std::string& path, const GUID& id) {
  const std::string directory = CPathUtils::GetParentPath(path, true);
  if (!directory.empty()) CPathUtils::CreateDirectory(directory, true, kAgentIdDirectoryMode);
  const posix::posix_file_ptr_t file = posix::posix_file_t::OpenOrCreate(path, false, kAgentIdFileMode);
  // The creation mask of whoever runs us must not decide who may read the id.
  if (::fchmod(file->get_fd(), kAgentIdFileMode) != 0) {
    const int error = errno;
    throw posix::errno_exc_t("Failed to set mode of [%1].", path, error);
  }
  // Truncating before the write means that earlier, longer content cannot leave a tail after the
  // new id.
  file->set_size(0);
  file->WriteAllFile(util::format_message("%1\n", util::guid_to_braced_string(id)));
  file->close();
}

}  // namespace

const GUID& GetAgentId(const std::string& agentIdFilePath) {
  GUID& cache = agent_id_cache();
  if (!util::guid_is_null(cache)) return cache;
  system_info_section().info(
      util::format_message("Looking for existing agent id in file [%1].", agentIdFilePath));
  read_agent_id_file(agentIdFilePath, cache);
  // The file is written only for a generated id; an id taken from the hardware is not saved to it.
  if (util::guid_is_null(cache)) cache = GetHardwareAgentId();
  if (util::guid_is_null(cache)) {
    system_info_section().warning("Unable to find existing Hardware UUID, generating new UUID.");
    cache = util::guid_create();
    system_info_section().info("Generate new Oskel agent ID.");
    write_agent_id_file(agentIdFilePath, cache);
  }
  system_info_section().info(util::format_message("Hardware UUID: %1", util::guid_to_braced_string(cache)));
  return cache;
}

GUID GetHardwareAgentId() {
  const std::unique_ptr<CHardwareUuidGetter> getter(new CSolarisHardwareUuidGetter());
  // The getter's UUID passes through SwapGuidByteOrder before it is used as the agent id.
  return SwapGuidByteOrder(getter->GetHardwareUuid());
}

}  // namespace posixsysteminfolib
