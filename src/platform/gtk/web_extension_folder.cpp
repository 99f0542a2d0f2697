/*
 * Finds the folder WebKit should load the page-event module from and decides whether it may be
 * used. `own_web_extension_folder` takes the folder set for tests, or else derives one from the
 * executable's path, and passes what it finds to `trusted_web_extension_folder`. That one resolves
 * links, then runs `check` on the folders above from the root down, on the module folder and on
 * the entries in it, stopping at the first refusal. Nothing found and found but refused stay
 * distinct in the answer.
 */
#include "src/platform/gtk/web_extension_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "src/platform/gtk/process_info.h"
#include "src/platform/gtk/web_extension/page_events_message.h"

namespace zembo::platform {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path>& folder_for_testing() {
  static std::optional<fs::path> folder;
  return folder;
}

// Links are resolved as far as the path exists and the rest is tidied as text, so a path need not
// exist. "/a/b/" ends in an empty component that would upset the comparison in `lies_within`, and
// becomes "/a/b".
fs::path normal(const fs::path& path) {
  std::error_code error;
  fs::path normal = fs::weakly_canonical(path, error);
  if (error) normal = path.lexically_normal();
  if (!normal.has_filename()) normal = normal.parent_path();  // no trailing separator
  return normal;
}

// Compares whole components, so "/b/release-2/zembo" is not inside "/b/release" although the text
// begins the same.
bool lies_within(const fs::path& path, const fs::path& folder) {
  const fs::path inner = normal(path);
  const fs::path outer = normal(folder);
  const auto mismatch = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return mismatch.first == outer.end();
}

bool holds_module(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / page_events_extension_file, error);
}

// What only root and `user` may own and change. A folder above the module's
// may be writable by all when it is sticky: no one else can then move or
// remove what is ours inside it.
enum class Place { folder_above, module_folder, file };

// Looks at the path itself through `lstat`, as `stat` would follow a link and report its target's
// owner and mode.
shell::Result<void> check(const fs::path& path, Place place, uid_t user) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) return std::unexpected(path.string() + ": cannot be read");
  if (place == Place::file && S_ISLNK(status.st_mode)) {
    return std::unexpected(path.string() + " is a symbolic link");
  }
  if (status.st_uid != 0 && status.st_uid != user) {
    return std::unexpected(path.string() + " belongs to another user");
  }
  const bool others_write = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  const bool sticky = (status.st_mode & S_ISVTX) != 0;
  // Group write counts as others: 0775 fails anywhere, while 1777 passes for a folder above but
  // not for the module's own folder.
  if (others_write && !(place == Place::folder_above && S_ISDIR(status.st_mode) && sticky)) {
    return std::unexpected(path.string() + " is writable by others");
  }
  return {};
}

}  // namespace

std::optional<fs::path> web_extension_folder(const fs::path& executable, const fs::path& build_tree) {
  fs::path folder;
  if (!build_tree.empty() && lies_within(executable, build_tree)) {
    folder = normal(build_tree) / "lib" / "zembo" / "web-extensions";
  } else if (executable.parent_path().filename() == "bin") {
    folder = executable.parent_path().parent_path() / "lib" / "zembo" / "web-extensions";
  } else {
    return std::nullopt;
  }
  if (!holds_module(folder)) return std::nullopt;
  return folder;
}

shell::Result<fs::path> trusted_web_extension_folder(const fs::path& folder, uid_t user) {
  std::error_code error;
  // Checked and handed on as the path it resolves to, so no link in it can
  // point elsewhere later.
  fs::path real = fs::canonical(folder, error);
  if (error) return std::unexpected(folder.string() + ": " + error.message());
  std::vector<fs::path> above;
  for (fs::path up = real.parent_path(); !up.empty(); up = up.parent_path()) {
    above.push_back(up);
    // The root is its own parent, so without this the loop would never end.
    if (up == up.parent_path()) break;
  }
  for (auto folder_above = above.rbegin(); folder_above != above.rend(); ++folder_above) {
    if (auto checked = check(*folder_above, Place::folder_above, user); !checked)
      return std::unexpected(checked.error());
  }
  if (auto checked = check(real, Place::module_folder, user); !checked) return std::unexpected(checked.error());
  // A failed step sets `error` and ends the loop, so the test after it tells a listing cut short
  // from a complete one.
  for (fs::directory_iterator entry(real, error), end; !error && entry != end; entry.increment(error)) {
    if (auto checked = check(entry->path(), Place::file, user); !checked) return std::unexpected(checked.error());
  }
  if (error) return std::unexpected(real.string() + ": " + error.message());
  return real;
}

OwnWebExtensionFolder own_web_extension_folder() {
  std::optional<fs::path> found;
  if (folder_for_testing()) {
    if (holds_module(*folder_for_testing())) found = folder_for_testing();
  } else {
    const fs::path executable = executable_path();
    if (!executable.empty()) found = web_extension_folder(executable, ZEMBO_BUILD_TREE);
  }
  if (!found) return {};
  auto trusted = trusted_web_extension_folder(*found, ::geteuid());
  if (!trusted) return {std::nullopt, trusted.error()};
  return {*trusted, {}};
}

void use_web_extension_folder_for_testing(fs::path folder) { folder_for_testing() = std::move(folder); }

}  // namespace zembo::platform
