#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/byte_array.h"
#include "io/binary_stream.h"

// The extended attributes of one file, in the order they were added or read. Names need not be
// unique; lookups take the first match.
class PosixXattrs {
 public:
  typedef std::pair<std::string, cnt::array_t<char>> Item;
  typedef std::vector<Item> ItemList;

  PosixXattrs();
  // The attributes of the file at `path`, its own when it is a link (CXAttrUtil::ListXattrs).
  explicit PosixXattrs(const std::string& path);

  size_t Count() const;
  const Item& At(size_t index) const;
  // The value is left untouched without a match.
  bool FindValue(const std::string& name, cnt::array_t<char>& value) const;
  bool FindValue(const std::string& name, std::string& value) const;
  void Add(const Item& item);
  const ItemList& Items() const;

  // Writes every item onto the file, in order; a symbolic link is refused, never followed. Items
  // already written stay written when a later one fails.
  void Apply(const std::string& path) const;

  // The item count, then per item the name and the value, each a uint32 length and the bytes.
  void Serialize(io::binary_stream_base_t& stream) const;
  // Replaces the list.
  void DeSerialize(io::binary_stream_base_t& stream);

  bool operator==(const PosixXattrs& other) const;
  bool operator!=(const PosixXattrs& other) const { return !(*this == other); }

 private:
  ItemList m_items;
};
