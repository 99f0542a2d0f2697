/*
 * Turns desktop entries, as GIO reads them, into `DesktopEntry` values.
 * `load_installed_desktop_entries` walks the installed applications and `parse_desktop_entry`
 * takes the text of a single file, and both leave the extraction to `entry_of`. The results hold
 * copies of the strings, so the GIO objects can be released before returning.
 */
#include "src/platform/x11/installed_desktop_entries.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace zembo::platform::x11 {
namespace {

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

// The program of the Exec line, unquoted. The system library's own
// executable field keeps the quotes of a quoted program.
std::optional<std::string> exec_program(GDesktopAppInfo* info) {
  const char* command_line = g_app_info_get_commandline(G_APP_INFO(info));
  gchar** argv = nullptr;
  // Splitting as a shell would turns `"/opt/My App/run" %U` into `/opt/My App/run` as the first
  // word. `argv` is set only on success, so the early return has nothing to free.
  if (command_line == nullptr || !g_shell_parse_argv(command_line, nullptr, &argv, nullptr)) return std::nullopt;
  std::optional<std::string> program;
  if (argv[0] != nullptr && argv[0][0] != '\0') program = argv[0];
  g_strfreev(argv);
  return program;
}

DesktopEntry entry_of(GDesktopAppInfo* info) {
  DesktopEntry entry;
  entry.no_display = g_desktop_app_info_get_nodisplay(info) != FALSE;
  if (const GText name{g_desktop_app_info_get_string(info, G_KEY_FILE_DESKTOP_KEY_NAME)}) entry.name = name.get();

  if (const std::optional<std::string> program = exec_program(info)) {
    entry.executables.push_back(*program);
    // Launchers in bin folders are often links to the real image elsewhere.
    if (const GText found{g_find_program_in_path(program->c_str())}) {
      std::error_code error;
      const std::filesystem::path real = std::filesystem::canonical(found.get(), error);
      if (!error) entry.executables.push_back(real.string());
    }
  }
  // A missing key gives null and an empty one gives "", and neither adds an executable.
  if (const GText try_exec{g_desktop_app_info_get_string(info, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC)};
      try_exec && *try_exec) {
    entry.executables.emplace_back(try_exec.get());
  }
  return entry;
}

}  // namespace

std::vector<DesktopEntry> load_installed_desktop_entries() {
  std::vector<DesktopEntry> entries;
  GList* all = g_app_info_get_all();
  for (GList* item = all; item != nullptr; item = item->next) {
    if (G_IS_DESKTOP_APP_INFO(item->data)) entries.push_back(entry_of(G_DESKTOP_APP_INFO(item->data)));
  }
  // The list and the objects in it belong to the caller, so both are released.
  g_list_free_full(all, g_object_unref);
  return entries;
}

// None when the text is no key file or GIO makes no application of it; the reason is not kept.
std::optional<DesktopEntry> parse_desktop_entry(std::string_view text) {
  GKeyFile* file = g_key_file_new();
  std::optional<DesktopEntry> entry;
  if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
    if (GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(file)) {
      entry = entry_of(info);
      g_object_unref(info);
    }
  }
  g_key_file_unref(file);
  return entry;
}

}  // namespace zembo::platform::x11
