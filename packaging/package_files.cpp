// Writes what the package installs beside the executable, from the program's
// own configuration: the desktop entry, the icons (the window icon's mark
// drawn at each size) and the package's identity for CPack.
//
//   zembo_package_files <output folder> <version of the build>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/application_config.h"
#include "config/window_icon.h"

namespace {

namespace fs = std::filesystem;
using zembo::config::ApplicationConfig;

struct Icon {
  std::string_view file;  // the bundle icon's name
  int size;
};

// The "@2x" name means 128 at double scale, so that image is 256 pixels wide and high.
constexpr Icon icons[] = {{"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};

// The icon is named by the identifier without folder or extension, so the desktop looks it up in
// the icon theme; the installed PNG files must carry the same name. The install test compares the
// keys and their order, so a change here needs one there.
std::string desktop_entry(const ApplicationConfig& config) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         std::string(config.product_name) +
         "\n"
         "Comment=" +
         std::string(config.package.description) +
         "\n"
         "Exec=" +
         std::string(config.package.executable_name) +
         "\n"
         "Icon=" +
         std::string(config.identifier) +
         "\n"
         "Categories=Utility;\n"
         "StartupNotify=false\n";
}

// A CMake string literal of `text`.
std::string cmake_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // An unescaped quote would end the literal and a dollar sign could begin a variable reference.
    // The backslash itself is escaped as well, so a"b$c becomes "a\"b\$c" with its outer quotes.
    if (c == '"' || c == '\\' || c == '$' || c == ';') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Read by CPack when it makes the package, so the package says of itself
// what the program says.
std::string package_identity(const ApplicationConfig& config) {
  // The executable name serves as both package names and the authors as both vendor and
  // maintainer, so one change in the configuration reaches both variables of a pair.
  const auto& package = config.package;
  return "set(CPACK_PACKAGE_NAME " + cmake_quoted(package.executable_name) + ")\n" + "set(CPACK_DEBIAN_PACKAGE_NAME " +
         cmake_quoted(package.executable_name) + ")\n" + "set(CPACK_PACKAGE_VERSION " + cmake_quoted(package.version) +
         ")\n" + "set(CPACK_PACKAGE_VENDOR " + cmake_quoted(package.authors) + ")\n" +
         "set(CPACK_DEBIAN_PACKAGE_MAINTAINER " + cmake_quoted(package.authors) + ")\n" +
         "set(CPACK_PACKAGE_DESCRIPTION_SUMMARY " + cmake_quoted(package.description) + ")\n";
}

bool write_text(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffered text, so the check after it also catches a write that fails only
  // at that point, such as on a full disk.
  out.close();
  if (!out) (void)std::fprintf(stderr, "unable to write %s\n", file.c_str());
  return static_cast<bool>(out);
}

bool write_png(const fs::path& file, int size) {
  // The pixbuf uses these bytes without copying them and is given no function to free them, so the
  // vector must live until the pixbuf is released.
  std::vector<std::uint8_t> rgba = zembo::config::draw_brand_mark(size);
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4, nullptr, nullptr);
  GError* error = nullptr;
  // The last null pointer ends the list of PNG options, which is empty here.
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    (void)std::fprintf(stderr, "unable to write %s: %s\n", file.c_str(), error != nullptr ? error->message : "");
    g_clear_error(&error);
  }
  return saved;
}

}  // namespace

// Exits with 2 for a wrong number of arguments, 1 when the versions differ or something cannot be
// written, and 0 when every file is in place.
int main(int argc, char** argv) {
  if (argc != 3) {
    (void)std::fprintf(stderr, "usage: %s <output folder> <version of the build>\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  const ApplicationConfig config = zembo::config::application_config({});
  // Checked before anything is written, so a mismatch leaves no files labelled with a version
  // other than the build's.
  if (config.package.version != argv[2]) {
    (void)std::fprintf(stderr, "the build's version %s is not the program's %.*s\n", argv[2],
                       static_cast<int>(config.package.version.size()), config.package.version.data());
    return 1;
  }
  std::error_code error;
  // Creates the output folder along with "icons", so it must come before the writes below. Folders
  // that already exist are no error.
  fs::create_directories(out / "icons", error);
  if (error) {
    (void)std::fprintf(stderr, "unable to create %s: %s\n", (out / "icons").c_str(), error.message().c_str());
    return 1;
  }
  // The first failure stops the rest, icons included; files written before it stay where they are.
  bool written = write_text(out / (std::string(config.identifier) + ".desktop"), desktop_entry(config)) &&
                 write_text(out / "package-identity.cmake", package_identity(config));
  for (const Icon& icon : icons) written = written && write_png(out / "icons" / icon.file, icon.size);
  return written ? 0 : 1;
}
