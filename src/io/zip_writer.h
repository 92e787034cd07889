#pragma once

#include <zlib.h>

#include <string>

namespace util {

// Writes one gzip file (RFC 1952) through zlib. The log's rotation creates one over the freshly
// opened archive for every rotation and pours the old log into it.
//
// finish() ends the archive and reports a failure; a writer destroyed unfinished ends it too but can
// only swallow the failure, so callers that must know the archive is whole call finish().
class zip_writer_t {
 public:
  // Creates or truncates the archive with mode 0664 (before the creation mask), never following a
  // symbolic link at the path.
  zip_writer_t(const std::string& path, int level);
  // A gzip stream over an open descriptor, which the writer owns from then on; the path serves only
  // in messages. When construction fails the descriptor stays the caller's.
  zip_writer_t(int fd, const std::string& path, int level);
  ~zip_writer_t();

  zip_writer_t(const zip_writer_t&) = delete;
  zip_writer_t& operator=(const zip_writer_t&) = delete;

  // Compresses and appends `length` bytes; a length of 0 writes nothing.
  void add_data(const void* data, int length);
  // Flushes and closes the archive (and its descriptor). A second call does nothing.
  void finish();

 private:
  std::string m_path;
  gzFile m_handle;
};

// zlib's error text for the handle; when zlib's error is Z_ERRNO, throws posix::errno_exc_t built from
// the current errno instead.
std::string get_gz_error_text(gzFile handle);

}  // namespace util
