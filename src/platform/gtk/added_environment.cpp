#include "src/platform/gtk/added_environment.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace zembo::platform {
namespace {

// The names set here, and the lock every change of the environment made
// here, and every reading of it, holds.
std::mutex added_lock;
std::vector<std::string>& added_names() {
  static std::vector<std::string> names;
  return names;
}

bool was_added(std::string_view name) {
  const auto& names = added_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// NOLINTBEGIN(concurrency-mt-unsafe): every change made here holds the lock, and Zembo changes its environment nowhere
// else
bool add_environment_variable(const char* name, const char* value) {
  const std::lock_guard lock(added_lock);
  if (std::getenv(name) != nullptr) return false;
  if (setenv(name, value, 0) != 0) return false;
  if (!was_added(name)) added_names().emplace_back(name);
  return true;
}

void remove_added_environment_variable(const char* name) {
  const std::lock_guard lock(added_lock);
  if (!was_added(name)) return;
  unsetenv(name);
  std::erase(added_names(), name);
}
// NOLINTEND(concurrency-mt-unsafe)

std::vector<std::string> environment_for_started_programs() {
  const std::lock_guard lock(added_lock);
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (was_added(text.substr(0, text.find('=')))) continue;
    environment.emplace_back(text);
  }
  return environment;
}

}  // namespace zembo::platform
