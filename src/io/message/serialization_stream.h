#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace io {
namespace message {

class Blob;

// The bounded cursor over the bytes of a Blob that a message header is built in or parsed from. One
// stream either writes or reads; its size is the Blob's length when the stream was opened. A transfer
// that would pass the end is refused before any byte is copied.
class CSerializationStream {
 public:
  explicit CSerializationStream(const boost::shared_ptr<Blob>& data);
  ~CSerializationStream();
  CSerializationStream(const CSerializationStream&) = delete;
  CSerializationStream& operator=(const CSerializationStream&) = delete;

  void Write(const void* source, int32_t n);
  void Read(void* destination, int32_t n);

  // Bytes not yet moved. Readers compare lengths taken from the data with it before they allocate.
  int64_t Remaining() const { return static_cast<int64_t>(m_size) - m_position; }
  // Throws the stream's "not enough data" failure unless n bytes are left to read.
  void RequireReadable(int64_t n) const;

 private:
  boost::shared_ptr<Blob> m_data;
  char* m_cursor;
  int32_t m_position = 0;
  int32_t m_size;
};

}  // namespace message
}  // namespace io
