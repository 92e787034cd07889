/*
 * Reads a file's owner, group and permission bits, writes them back to a path, and converts them
 * to and from a fixed 27-byte record. get_file_security and deserialize are the two ways to build
 * an instance; apply_file_security and serialize use it. Every failure is rethrown with a trace
 * naming the step, and the path where there is one.
 */
#include "posix/posix_file_security.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstring>
#include <exception>

#include "base/byte_array.h"
#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "io/mem_stream.h"
#include "posix/posix_file.h"
#include "text/hex_text.h"

namespace posix {

namespace {

// Three tag bytes plus three 64-bit fields: 3 + 8 + 8 + 8 = 27. The owner sits at offset 3, the
// group at 11 and the mode at 19.
const size_t kSerializedSize = 27;

template <class T>
T ReadAt(const std::vector<char>& bytes, size_t offset) {
  // memcpy is used rather than a cast, since offsets such as 3 are not aligned for a 64-bit read.
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace

posix_file_security::posix_file_security(int owner, int group, unsigned mode)
    : m_owner(owner), m_group(group), m_mode(mode) {}

boost::shared_ptr<posix_file_security> posix_file_security::get_file_security(const std::string& path) {
  try {
    // The uid and gid are narrowed to int here and cast back to uid_t and gid_t when applied.
    const int owner = static_cast<int>(posix_file_t::GetOwnerUid(path));
    const int group = static_cast<int>(posix_file_t::GetOwnerGid(path));
    const unsigned mode = posix_file_t::GetPermissions(path);
    return boost::make_shared<posix_file_security>(owner, group, mode);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("posix_file_security failed to get file security, path: %1", path, e);
  }
}

boost::shared_ptr<posix_file_security> posix_file_security::deserialize(const std::vector<char>& bytes) {
  try {
    if (bytes.size() != kSerializedSize) {
      throw exc::runtime_exc_t("Invalid security buffer size: %1 != %2", bytes.size(), kSerializedSize);
    }
    // The size is checked first, so these three reads, and the field reads below, are always in
    // range.
    if (bytes[0] != 'N' || bytes[1] != 'I' || bytes[2] != 'X') {
      throw exc::runtime_exc_t("Invalid security buffer data, header: %1 %2 %3.",
                               util::to_hex(static_cast<unsigned char>(bytes[0])),
                               util::to_hex(static_cast<unsigned char>(bytes[1])),
                               util::to_hex(static_cast<unsigned char>(bytes[2])));
    }
    // The 64-bit fields are narrowed back to int and unsigned, so values written by serialize come
    // back unchanged.
    return boost::make_shared<posix_file_security>(static_cast<int>(ReadAt<int64_t>(bytes, 3)),
                                                   static_cast<int>(ReadAt<int64_t>(bytes, 11)),
                                                   static_cast<unsigned>(ReadAt<uint64_t>(bytes, 19)));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("posix_file_security failed to deserialize.", e);
  }
}

void posix_file_security::apply_file_security(const std::string& path) const {
  try {
    // Owner and group are changed first, even for a link; only the mode step is skipped for one.
    posix_file_t::SetOwner(path, static_cast<uid_t>(m_owner), static_cast<gid_t>(m_group));
    if (posix_file_t::IsSymbolicLink(path)) return;
    // A link swapped in after the lstat makes this fail rather than change the link's target.
    if (::fchmodat(AT_FDCWD, path.c_str(), m_mode, AT_SYMLINK_NOFOLLOW) != 0) {
      const int error = errno;
      throw errno_exc_t("chmod(%1) has failed.", path, error);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("posix_file_security failed to apply security for file: %1.", path, e);
  }
}

void posix_file_security::serialize(std::vector<char>& out) const {
  try {
    io::mem_stream_tt<cnt::array_t<char>> stream;
    const char tag[] = {'N', 'I', 'X'};
    for (const char byte : tag) stream << byte;
    // Each field is widened to 64 bits, so the record has the same size whatever the width of int.
    stream << static_cast<int64_t>(m_owner) << static_cast<int64_t>(m_group) << static_cast<uint64_t>(m_mode);
    const auto buffer = stream.get_buffer();
    out.assign(buffer->begin(), buffer->end());
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("posix_file_security failed to serialize.", e);
  }
}

size_t posix_file_security::serialized_size() const { return kSerializedSize; }

int posix_file_security::get_owner() const { return m_owner; }
int posix_file_security::get_group() const { return m_group; }
unsigned posix_file_security::get_mode() const { return m_mode; }

}  // namespace posix
