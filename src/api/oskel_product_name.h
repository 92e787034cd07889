#pragma once

#include <string>

// The product's name that the product-name command prints. Its document: root "OskelProductName"
// with the attribute "productName".
struct SOskelProductName {
  SOskelProductName() = default;
  explicit SOskelProductName(const std::string& name);

  std::string productName;

  bool operator==(const SOskelProductName& other) const;

  static std::string Serialize(const SOskelProductName& record);
  static SOskelProductName Deserialize(const std::string& text);
};
