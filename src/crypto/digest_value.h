// A digest or identifier value with its kind. Up to 16 bytes are held inside the value; longer
// values live in one heap block.
#pragma once

#include <cstdint>
#include <string>

enum EDigestType : std::uint8_t {
  EDigestType_Md5 = 0,
  EDigestType_Blake3_128 = 1,
  EDigestType_Uuid = 2,
  EDigestType_Sha256 = 3,
  EDigestType_Empty = 15,
};

class CDigestValue {
 public:
  // Lengths must stay below 2^24: the heap block's capacity is kept in a 24-bit field.
  static const std::uint64_t kMaxSize = (std::uint64_t(1) << 24) - 1;

  // Empty: size 0, kind "empty".
  CDigestValue();
  // 16 raw bytes, inline, kind "md5".
  explicit CDigestValue(const std::uint8_t (&bytes)[16]);
  // size zero bytes of the given kind; a size above kMaxSize throws exc::runtime_exc_t.
  CDigestValue(std::uint64_t size, EDigestType type);
  CDigestValue(const CDigestValue& other);
  // A copy of the pointee; empty for a null pointer.
  explicit CDigestValue(const CDigestValue* other);
  CDigestValue& operator=(const CDigestValue& other);
  // A copy of the pointee; empty for a null pointer; nothing for a pointer to itself.
  CDigestValue& operator=(const CDigestValue* other);
  ~CDigestValue();

  std::uint64_t Size() const;
  std::uint8_t* Data();
  const std::uint8_t* Data() const;
  std::uint8_t* End();
  const std::uint8_t* End() const;
  std::uint8_t* At(std::uint64_t index);
  const std::uint8_t* At(std::uint64_t index) const;
  EDigestType GetType() const;
  bool IsEmpty() const;
  explicit operator bool() const;
  // Up to 16 bytes are held inside the value; a value that once needed a heap block keeps it.
  bool IsInline() const;

  // New bytes are zero; shrinking keeps the storage. A size above kMaxSize throws
  // exc::runtime_exc_t and leaves the value unchanged.
  void Resize(std::uint64_t size);
  // Empty: size 0, kind "empty", no heap block.
  void Clear();
  // The 16 bytes of a value of exactly 16 bytes, whatever its kind; throws exc::runtime_exc_t
  // "Invalid md5 digest size: %1" otherwise.
  void CopyMd5(std::uint8_t (&destination)[16]) const;

  // Equal length, kind and bytes.
  bool operator==(const CDigestValue& other) const;
  bool operator!=(const CDigestValue& other) const;
  // The shorter is less; at equal lengths the bytes decide. The kind plays no part.
  bool operator<(const CDigestValue& other) const;

 private:
  struct heap_t {
    std::uint8_t* data;
    std::uint64_t length;
  };
  union storage_t {
    std::uint8_t bytes[16];
    heap_t heap;
  };

  // The low three bytes are the size field (the length when inline, the heap block's capacity
  // otherwise), the high byte the kind; built byte by byte so it does not depend on byte order.
  std::uint32_t SizeField() const;
  void SetSizeField(std::uint32_t size);
  void Reset();
  void CopyFrom(const CDigestValue& other);

  storage_t m_storage;
  std::uint8_t m_size_and_type[4];
};

// "md5", "blake3_128", "uuid", "sha256", "empty"; any other kind throws exc::runtime_exc_t
// "Unknown digest type [%1]".
std::string GetDigestTypeName(EDigestType type);

namespace util {
// Two lower-case hex digits per byte, or "NULL" for an empty digest.
std::string digest_to_hex(const CDigestValue& digest);
}  // namespace util
