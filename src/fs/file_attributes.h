#pragma once

#include <cstdint>

#include "io/binary_stream.h"

// The attribute word of file metadata, with the bit values of the Windows file attribute constants.
// Nothing on POSIX derives it from a file: it is set by its owner or read from a stored record and
// carried unchanged, undefined bits included.
class CFileAttributes {
 public:
  static constexpr uint32_t kReadOnly = 0x1;
  static constexpr uint32_t kHidden = 0x2;
  static constexpr uint32_t kSystem = 0x4;
  static constexpr uint32_t kDirectory = 0x10;
  static constexpr uint32_t kArchive = 0x20;
  static constexpr uint32_t kNormal = 0x80;
  static constexpr uint32_t kTemporary = 0x100;
  static constexpr uint32_t kReparsePoint = 0x400;
  static constexpr uint32_t kOffline = 0x1000;
  static constexpr uint32_t kNotContentIndexed = 0x2000;
  static constexpr uint32_t kEncrypted = 0x4000;
  // Every flag above.
  static constexpr uint32_t kValidBits = 0x75B7;

  CFileAttributes();
  // Kept unmasked.
  CFileAttributes(uint32_t value);  // NOLINT: a raw word converts implicitly, as in assignment
  CFileAttributes& operator=(uint32_t value);

  uint32_t GetValue() const;
  void Add(uint32_t bits);
  void Remove(uint32_t bits);
  void Clear();

  bool IsReadOnly() const;
  bool IsHidden() const;
  bool IsSystem() const;
  bool IsArchive() const;
  bool IsNormal() const;
  bool IsTemporary() const;
  bool IsOffline() const;
  bool IsNotContentIndexed() const;
  bool IsDirectory() const;
  bool IsReparsePoint() const;
  bool IsEncrypted() const;

  uint32_t GetValidBits() const;
  // Only the defined flags of `raw`.
  static CFileAttributes FromRaw(uint32_t raw);

  // Four bytes in host byte order.
  void Serialize(io::binary_stream_base_t& stream) const;
  void DeSerialize(io::binary_stream_base_t& stream);
  static CFileAttributes DeSerializeNew(io::binary_stream_base_t& stream);

  bool operator==(const CFileAttributes& other) const { return m_value == other.m_value; }
  bool operator!=(const CFileAttributes& other) const { return m_value != other.m_value; }

 private:
  uint32_t m_value;
};
