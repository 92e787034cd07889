#pragma once

#include <exception>
#include <string>

namespace apigen {

// The installer API's failure: a std::exception carrying its message.
class ApiException : public std::exception {
 public:
  explicit ApiException(const std::string& message);
  ApiException(const ApiException& other) = default;
  ApiException& operator=(const ApiException& other) = default;
  ~ApiException() override;

  // Valid while the object lives.
  const char* what() const noexcept override;

 private:
  std::string m_message;
};

}  // namespace apigen

// The kinds of API failure; the type alone tells the kind.
namespace oskel_agent_api_lib {

// Any failure without a kind of its own.
class CGenericException : public apigen::ApiException {
 public:
  explicit CGenericException(const std::string& message);
  ~CGenericException() override;
};

// The package manager is locked.
class CPackageManagerIsLocked : public apigen::ApiException {
 public:
  explicit CPackageManagerIsLocked(const std::string& message);
  ~CPackageManagerIsLocked() override;
};

// A package to be installed conflicts with an installed package.
class COskelnosnapInstalled : public apigen::ApiException {
 public:
  explicit COskelnosnapInstalled(const std::string& message);
  ~COskelnosnapInstalled() override;
};

}  // namespace oskel_agent_api_lib
