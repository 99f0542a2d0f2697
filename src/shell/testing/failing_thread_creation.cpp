/*
 * Takes the place of pthread_create and first checks an error number kept per thread: non-zero is
 * returned at once and nothing starts, zero passes the call on to the next definition, found with
 * dlsym.
 */
#include "src/shell/testing/failing_thread_creation.h"

#include <dlfcn.h>
#include <pthread.h>

namespace zembo::shell::testing {
namespace {
thread_local int failing_with = 0;
}  // namespace

// Keeping the earlier value lets instances nest: the inner destructor brings back the outer error,
// not zero.
FailingThreadCreation::FailingThreadCreation(int error) : previous_(failing_with) { failing_with = error; }

FailingThreadCreation::~FailingThreadCreation() { failing_with = previous_; }

}  // namespace zembo::shell::testing

// Defined in the test program, so the C++ library's threads come here too.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
  if (zembo::shell::testing::failing_with != 0) return zembo::shell::testing::failing_with;
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  return next(thread, attributes, start, argument);
}
