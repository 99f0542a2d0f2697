/*
 * Builds the text of a desktop entry that starts a program at sign-in, and works out where that
 * entry belongs. Each Exec argument passes through two layers, first the quoting of the Exec rules
 * and then the escapes of a string value, while name, comment and TryExec get the second layer
 * only. Nothing here writes a file: the functions return text or a path and leave the disk to the
 * caller.
 */
#include "src/platform/gtk/autostart_entry.h"

#include <cstdlib>

namespace zembo::platform {
namespace {

// "%" is missing on purpose: doubling it is enough, so it forces no quotes.
constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";

// Escapes of a string value, applied to the Exec text as a whole.
std::string escape_string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Single-line texts for the Name and Comment keys, and the TryExec path,
// which is a plain string (no quotes, no field codes).
std::string one_line(std::string_view text) { return escape_string_value(text); }

}  // namespace

std::string desktop_entry_exec_argument(std::string_view argument, bool always_quote) {
  std::string exec;
  // An empty argument needs its quotes, or it would vanish between two spaces.
  const bool quote = always_quote || argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
  if (quote) exec += '"';
  for (char c : argument) {
    // These four characters are all in `reserved`, so an argument that holds one is always quoted
    // and its backslash always stands inside quotes.
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) exec += '\\';
    if (c == '%') exec += '%';
    exec += c;
  }
  if (quote) exec += '"';
  // Has to come last, so that it also doubles the backslashes added above: a"b first becomes
  // "a\"b" and then "a\\"b".
  return escape_string_value(exec);
}

std::string desktop_entry_exec(const std::filesystem::path& executable, std::span<const std::string> arguments) {
  std::string exec = desktop_entry_exec_argument(executable.string(), true);
  // Each piece comes back fully escaped, so the joined text must not be escaped again.
  for (const std::string& argument : arguments) exec += " " + desktop_entry_exec_argument(argument);
  return exec;
}

std::string autostart_entry_text(std::string_view name, std::string_view comment,
                                 const std::filesystem::path& executable, std::span<const std::string> arguments) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         one_line(name) +
         "\n"
         "Comment=" +
         one_line(comment) +
         "\n"
         "TryExec=" +
         one_line(executable.string()) +
         "\n"
         "Exec=" +
         desktop_entry_exec(executable, arguments) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::filesystem::path autostart_entry_path(std::string_view identifier) {
  // A relative or empty XDG_CONFIG_HOME is passed over and HOME decides; without HOME the working
  // directory stands in.
  std::filesystem::path base;
  // NOLINTBEGIN(concurrency-mt-unsafe): the environment is written only while Zembo starts, before its threads
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = std::filesystem::current_path() / ".config";
  }
  // NOLINTEND(concurrency-mt-unsafe)
  return base / "autostart" / (std::string(identifier) + ".desktop");
}

}  // namespace zembo::platform
