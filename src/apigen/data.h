#pragma once

#include <memory>
#include <string>
#include <vector>

namespace apigen {

// A named data node holding text attributes and named child nodes: what the API records are written
// into and read from. Names are compared exactly, letter case included.
class IData {
 public:
  virtual ~IData() = default;

  // Whether at least one direct child has this name; false for "".
  virtual bool HasChild(const std::string& name) const = 0;
  // Appends a new child after the existing ones.
  virtual std::shared_ptr<IData> AddChild(const std::string& name) = 0;
  // The direct children of this name in document order; none gives an empty list.
  virtual std::vector<std::shared_ptr<IData>> GetChildren(const std::string& name) const = 0;
  // The one direct child of this name: none or several fail with "Invalid data".
  virtual std::shared_ptr<IData> GetChild(const std::string& name) const = 0;
  virtual bool HasAttribute(const std::string& name) const = 0;
  // Replaces an existing attribute's value in place, else appends the attribute.
  virtual void SetAttribute(const std::string& name, const std::string& value) = 0;
  virtual std::string GetAttribute(const std::string& name) const = 0;
};

}  // namespace apigen
