#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "src/shell/result.h"

namespace zembo::platform {

// WebKit loads every module in the folder it is given into the web process,
// so the folder is looked for in two places only, never in folders above.

// Where the page-event module of the program `executable` lives: a program
// of the build tree `build_tree` (the executable and the test programs) uses
// that tree's own "lib/zembo/web-extensions"; an installed program,
// "<prefix>/bin/zembo", uses "<prefix>/lib/zembo/web-extensions". None for
// any other place (a copy of the executable elsewhere), or when the folder
// does not hold the module.
std::optional<std::filesystem::path> web_extension_folder(const std::filesystem::path& executable,
                                                          const std::filesystem::path& build_tree);

// `folder` as the path it resolves to, when only root and `user` can change
// what WebKit loads from it: the folder, each folder above it and every file
// in it belong to one of them and are writable by no one else (no symbolic
// links among the files). A folder above may be writable by all when its
// sticky bit keeps the others from moving what is ours (/tmp). The error
// names the first place that fails, from the top down.
shell::Result<std::filesystem::path> trusted_web_extension_folder(const std::filesystem::path& folder, uid_t user);

// The running program's folder, when it may be used.
struct OwnWebExtensionFolder {
  std::optional<std::filesystem::path> folder;
  // Why a folder that was found may not be used; empty when it may be, or
  // when none was found.
  std::string refusal;
};
OwnWebExtensionFolder own_web_extension_folder();

// Tests of the page events give the program a folder of their own, holding
// the module they try; it must pass the same check. Before the program is
// built.
void use_web_extension_folder_for_testing(std::filesystem::path folder);

}  // namespace zembo::platform
