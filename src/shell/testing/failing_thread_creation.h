#pragma once

#include <cerrno>

namespace zembo::shell::testing {

// While one lives, every thread that the thread which made it asks for fails
// to start with `error`, as thread creation does when the system has no
// threads or memory left; other threads start theirs as usual. It stands in
// for the C library's pthread_create in the test program that links it.
class FailingThreadCreation {
 public:
  explicit FailingThreadCreation(int error = EAGAIN);
  ~FailingThreadCreation();
  FailingThreadCreation(const FailingThreadCreation&) = delete;
  FailingThreadCreation& operator=(const FailingThreadCreation&) = delete;

 private:
  int previous_;
};

}  // namespace zembo::shell::testing
