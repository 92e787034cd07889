#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

// The what() of the exception that `action` throws, for comparing a failure's whole text. When the
// action returns normally the test fails and the text is "nothing thrown". Only an `Exception` is
// caught; any other exception leaves the helper and fails the test by itself.
template <class Exception = std::exception, class Action>
std::string what_of(Action&& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  ADD_FAILURE() << "nothing thrown";
  return "nothing thrown";
}
