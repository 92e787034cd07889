/*
 * Keeps a file's extended attributes as an ordered list of name/value pairs. The list is filled
 * from a file through CXAttrUtil::ListXattrs or by Add, searched by linear scan, and written back
 * onto a file by Apply. Serialize and DeSerialize move it through a binary stream with the same
 * layout in the same order.
 */
#include "fs/posix_xattrs.h"

#include <fcntl.h>

#include <cstdint>
#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/xattr_util.h"
#include "posix/posix_file_descriptor_holder.h"

PosixXattrs::PosixXattrs() = default;

// Passes false so that a symbolic link's own attributes are read, not its target's.
PosixXattrs::PosixXattrs(const std::string& path) : PosixXattrs(CXAttrUtil::ListXattrs(path, false)) {}

size_t PosixXattrs::Count() const { return m_items.size(); }

const PosixXattrs::Item& PosixXattrs::At(size_t index) const {
  // An index equal to Count() throws rather than reading past the end.
  if (index >= m_items.size()) throw exc::runtime_exc_t("PosixXattrs out-of-bounds access");
  return m_items[index];
}

bool PosixXattrs::FindValue(const std::string& name, cnt::array_t<char>& value) const {
  for (const Item& item : m_items) {
    if (item.first == name) {
      // The scan runs from the front, so with a duplicated name the earliest added item wins.
      value = item.second;
      return true;
    }
  }
  return false;
}

bool PosixXattrs::FindValue(const std::string& name, std::string& value) const {
  cnt::array_t<char> bytes;
  if (!FindValue(name, bytes)) return false;
  value.assign(bytes.begin(), bytes.end());
  return true;
}

void PosixXattrs::Add(const Item& item) { m_items.push_back(item); }

const PosixXattrs::ItemList& PosixXattrs::Items() const { return m_items; }

void PosixXattrs::Apply(const std::string& path) const {
  try {
    // O_NOFOLLOW: a link swapped in for the file must not carry the attributes to its target.
    posix::CPosixFileDescriptorHolder file(path, O_RDONLY | O_NOFOLLOW, 0);
    for (const Item& item : m_items) CXAttrUtil::SetXattr(file.GetFd(), item.first, item.second, false);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to apply xattrs to file [%1].", path, e);
  }
}

void PosixXattrs::Serialize(io::binary_stream_base_t& stream) const {
  try {
    stream << util::checked_cast<uint32_t>(static_cast<uint64_t>(m_items.size()));
    for (const Item& item : m_items) {
      stream << item.first;
      stream << util::checked_cast<uint32_t>(static_cast<uint64_t>(item.second.size()));
      // The length is written even for an empty value, so the reader always finds one; only the
      // bytes are skipped.
      if (!item.second.empty()) stream.write_exact(item.second.data(), item.second.size());
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to serialize xattrs.", e);
  }
}

void PosixXattrs::DeSerialize(io::binary_stream_base_t& stream) {
  try {
    ItemList items;
    uint32_t count = 0;
    stream >> count;
    for (uint32_t i = 0; i < count; ++i) {
      Item item;
      stream >> item.first;
      uint32_t length = 0;
      stream >> length;
      io::read_exact_bytes(stream, item.second, length);
      items.push_back(std::move(item));
    }
    // Items are collected locally and swapped in only after all of them were read, so a truncated
    // or failing stream leaves the current list unchanged.
    m_items.swap(items);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to deserialize xattrs.", e);
  }
}

bool PosixXattrs::operator==(const PosixXattrs& other) const { return m_items == other.m_items; }
