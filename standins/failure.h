#pragma once

// How a command fails (a Failure, whose text goes to standard error and whose status is the exit
// status) and warns.

#include <stdexcept>
#include <string>

namespace standin {

// A failure that ends the command: the text goes to standard error, the status is the exit status.
struct Failure : std::runtime_error {
  Failure(int exit_status, const std::string& message) : std::runtime_error(message), status(exit_status) {}
  int status;
};

// The text of the error `error` (errno when not given), for messages.
std::string ErrnoText(int error);
std::string ErrnoText();
// Writes "<command>: WARNING: <what>" to standard error: a step that could not be done, and what
// becomes of it.
void Warn(const std::string& what);

}  // namespace standin
