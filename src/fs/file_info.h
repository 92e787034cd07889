#pragma once

#include <cstdint>
#include <string>

#include "fs/file_meta.h"
#include "io/binary_stream.h"

// The kind of a file-system entry as lstat reports it.
enum FileType : uint32_t {
  ERegularFile = 0,
  EDirectory = 1,
  ESymbolicLink = 2,
  EOther = 3,
  ESocket = 4,
  EBlockDevice = 5,
  ECharacterDevice = 6,
  EFifo = 7,
};

// One file-system entry as lstat sees it (a link is described, never followed), with its metadata.
class FileInfo {
 public:
  FileInfo();
  // Fails with "lstat failed. Path: [..]" and the trace "Can't get info for file [..].". A failure to
  // collect the extended attributes is only logged and leaves them not valid.
  FileInfo(const std::string& path, bool collectXattrs);
  FileInfo(io::binary_stream_base_t& stream, int32_t version);

  bool IsValid() const;
  // By the stored type alone; its valid flag is not consulted.
  bool IsRegularFile() const;
  bool IsDirectory() const;
  bool IsSymbolicLink() const;
  // "Name: [..], FileType: [..], Size: .." with "undefined" for every value not valid.
  std::string ToString() const;

  // Times, owner, group, permission bits and extended attributes. Symbolic links are never followed:
  // on a link only owner and group change (of the link itself).
  void ApplyMeta(const std::string& path) const;
  // Owner, group and permission bits only, likewise without following a link.
  void ApplySecurity(const std::string& path) const;

  void Serialize(io::binary_stream_base_t& stream, int32_t version) const;
  void DeSerialize(io::binary_stream_base_t& stream, int32_t version);

  valid_value_t<FileType> type{EOther, false};
  valid_value_t<uint32_t> linkCount;
  valid_value_t<std::string> name;
  valid_value_t<uint64_t> size;
  FileMeta meta;
};
