/*
 * Frames the extra fields of a typed exception as one length-prefixed binary block. Writing builds
 * the block on a memory stream before it is written out. Reading reads the whole block first, so
 * field readers cannot run past it into the bytes that follow.
 */
#include "io/typed_exc.h"

#include <boost/make_shared.hpp>

#include "base/buf_reader.h"
#include "base/buf_writer.h"
#include "base/byte_array.h"
#include "io/mem_stream.h"

namespace exc {
namespace detail {

void write_field_block(cnt::CBufWriter& writer,
                       const std::function<void(io::binary_stream_tt&)>& write_fields) {
  io::mem_stream_tt<cnt::array_t<char>> stream;
  write_fields(stream);
  const boost::shared_ptr<cnt::array_t<char>> bytes = stream.get_buffer();
  // The block is written with its byte count, so the reader takes exactly this many bytes back.
  writer.WriteBinary(bytes->size(), bytes->data());
}

void read_field_block(cnt::CBufReader& reader,
                      const std::function<void(io::binary_stream_tt&)>& read_fields) {
  const auto bytes = boost::make_shared<cnt::array_t<char>>();
  reader.ReadBinary(*bytes);
  io::mem_stream_tt<cnt::array_t<char>> stream(bytes);
  read_fields(stream);
}

}  // namespace detail
}  // namespace exc
