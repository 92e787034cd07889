#pragma once

#include <string>

// Whether the product can be installed on this system. Its document: root "LinuxSystemSupport" with
// the attribute "isSystemSupported".
struct SLinuxSystemSupport {
  SLinuxSystemSupport() = default;
  explicit SLinuxSystemSupport(bool systemSupported);

  bool isSystemSupported = false;

  bool operator==(const SLinuxSystemSupport& other) const;

  static std::string Serialize(const SLinuxSystemSupport& record);
  static SLinuxSystemSupport Deserialize(const std::string& text);
};
