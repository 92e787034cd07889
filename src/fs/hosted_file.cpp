/*
 * Serves the host's file system to the I/O layer: the factory turns a path, an access mode and a
 * disposition into a device over a POSIX file, and the device forwards reads, writes, seeks,
 * flushes and size queries to that file. OpenOrCreate chooses between opening, refusing, removing
 * and creating. CreateSized checks the directory's free space before a new file is made and sized.
 * Failures on the way are rethrown with the path and the call's arguments added.
 */
#include "fs/hosted_file.h"

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/file_queries.h"
#include "fs/fs_operations.h"
#include "fs/path_composition.h"
#include "fs/path_text.h"
#include "text/number_text.h"

namespace io {
namespace file {

namespace {

// The space check comes before the file is opened, so a refused size creates nothing; its failure
// is rethrown with the path and the wanted byte count.
posix::posix_file_ptr_t CreateSized(const std::string& path, uint64_t size) {
  try {
    util::fs_check_free_space(util::get_path_dir(path), size);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2(
        "Insufficient disk space. Cannot create file [%1]. Required disk space [%2].", path,
        util::to_string(size), e);
  }
  const posix::posix_file_ptr_t file = posix::posix_file_t::OpenOrCreate(path, false, 0);
  file->set_size(size);
  return file;
}

posix::posix_file_ptr_t OpenOrCreate(const std::string& path, bool read_only, EFileCreateMode mode,
                                     const boost::shared_ptr<file_template_params_t>& template_params) {
  if (read_only) {
    if (mode != EOpenExisting)
      throw exc::runtime_exc_t("Unsupported disposition mode for read-only file access.");
    return posix::posix_file_t::OpenExisting(path, true, false);
  }
  if (util::fs_path_exists(path)) {
    if (mode == ECreateNew) {
      throw exc::runtime_exc_t("File already exists. File path: [%1]. Disposition mode: [%2].", path,
                               to_string(mode));
    }
    // Any mode other than ECreateNew and ECreateAlways keeps the existing file with its contents
    // and size.
    if (mode != ECreateAlways) return posix::posix_file_t::OpenOrCreate(path, false, 0);
    // The old file goes first, so the new one starts from the template's size rather than keeping
    // old bytes.
    util::fs_remove_file(path);
  }
  // Reached when no file is at the path, whatever the mode, EOpenExisting included, or after
  // ECreateAlways removed one: a template of 4096 bytes gives a file of 4096 bytes, and no
  // template gives an empty one.
  return CreateSized(path, template_params ? template_params->get_file_size() : 0);
}

}  // namespace

hosted_file_factory_t::hosted_file_factory_t() = default;
hosted_file_factory_t::~hosted_file_factory_t() = default;

boost::shared_ptr<file_io_dev_t> hosted_file_factory_t::create(
    const std::string& path, bool read_only, EFileCreateMode mode,
    const boost::shared_ptr<file_template_params_t>& template_params) {
  try {
    return boost::make_shared<hosted_file_dev_t>(path, OpenOrCreate(path, read_only, mode, template_params));
  } catch (const std::exception& e) {
    // Wraps every failure above, the space and disposition errors included, with all four
    // arguments; an absent template shows as empty brackets.
    exc::rethrow_with_trace_fmt4(
        "Failed to create file. File path: [%1]. Read only mode: [%2]. Disposition mode: [%3]. Template "
        "parameters: [%4].",
        path, read_only ? "true" : "false", to_string(mode),
        template_params ? template_params->to_string() : "", e);
  }
}

bool hosted_file_factory_t::has_directory(const std::string& path) { return util::fs_has_directory(path); }

void hosted_file_factory_t::split_path(const std::string& path, std::string& directory, std::string& name) {
  util::fs_split_path(path, directory, name);
}

std::string hosted_file_factory_t::combine_path(const std::string& directory, const std::string& name) {
  return util::fs_combine_path(directory, name);
}

hosted_file_dev_t::hosted_file_dev_t(const std::string& path, const posix::posix_file_ptr_t& file)
    : m_path(path), m_file(file) {}

hosted_file_dev_t::~hosted_file_dev_t() = default;

size_t hosted_file_dev_t::read(void* buffer, size_t size) { return m_file->Read(buffer, size); }

int64_t hosted_file_dev_t::seek(int64_t offset, int method) {
  // 0 counts from the start, 1 from the current position, 2 from the end; any other number throws
  // with the path.
  switch (method) {
    case 0:
      return m_file->seek_from_begin(offset);
    case 1:
      return m_file->seek_from_current(offset);
    case 2:
      return m_file->seek_from_end(offset);
    default:
      throw exc::runtime_exc_t("HostFS: Invalid move method: [%1]. File path: [%2].", method, m_path);
  }
}

void hosted_file_dev_t::flush() { m_file->flush(); }

uint64_t hosted_file_dev_t::size() { return m_file->GetSize(); }

void hosted_file_dev_t::check_free_space(uint64_t new_size) {
  const uint64_t current_size = size();
  if (current_size >= new_size) return;
  const std::string directory = util::get_path_dir(m_path);
  try {
    // Only the growth is checked: a file of 100 bytes asked to reach 150 needs 50 free bytes on
    // its directory's file system.
    util::fs_check_free_space(directory, new_size - current_size);
  } catch (const std::exception& e) {
    // The failure above already states the free space; this is a second look, for the context line.
    boost::system::error_code error;
    // The error_code form, so that a failure of this second look cannot replace the first error;
    // the message then shows "unknown".
    const boost::filesystem::space_info space = boost::filesystem::space(directory, error);
    exc::rethrow_with_trace_fmt4(
        "Insufficient disk space. Cannot store data in backup file [%1]. Current size: [%2]. Required size: "
        "[%3]. Free space available: [%4].",
        m_path, util::to_string(current_size), util::to_string(new_size),
        error ? std::string("unknown") : util::to_string(static_cast<uint64_t>(space.available)), e);
  }
}

size_t hosted_file_dev_t::write(const void* data, size_t size) {
  // Reports the whole size, since a short write is to surface as an exception from Write rather
  // than as a count.
  m_file->Write(size, data);
  return size;
}

}  // namespace file
}  // namespace io
