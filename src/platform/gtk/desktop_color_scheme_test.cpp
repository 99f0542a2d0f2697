/*
 * Checks the ranking of the dark-mode sources with a table of cases. It calls prefers_dark
 * directly on hand-made records, so it needs no display, session bus or GNOME settings.
 */
#include "src/platform/gtk/desktop_color_scheme.h"

#include <gtest/gtest.h>

namespace zembo::platform {
namespace {

TEST(DesktopColorScheme, TheFirstSourceWithAPreferenceDecides) {
  struct Case {
    const char* name;
    ColorSchemeSources sources;
    bool dark;
  };
  // Each record lists the portal, GNOME and theme values in that order. In the case with portal 7
  // and GNOME "prefer-dark", 7 is neither 1 nor 2, so GNOME decides and the result is dark.
  const Case cases[] = {
      {"nothing said", {std::nullopt, std::nullopt, "Adwaita"}, false},
      {"portal dark", {1u, std::nullopt, "Adwaita"}, true},
      {"portal light over GNOME dark", {2u, "prefer-dark", "Adwaita"}, false},
      {"portal dark over GNOME light", {1u, "prefer-light", "Adwaita"}, true},
      {"portal without preference leaves it to GNOME", {0u, "prefer-dark", "Adwaita"}, true},
      {"portal unknown value leaves it to GNOME", {7u, "prefer-dark", "Adwaita"}, true},
      {"GNOME dark without a portal", {std::nullopt, "prefer-dark", "Adwaita"}, true},
      {"GNOME light over a dark theme", {std::nullopt, "prefer-light", "Adwaita-dark"}, false},
      {"GNOME default leaves it to the theme", {std::nullopt, "default", "Adwaita-dark"}, true},
      {"both without preference, light theme", {0u, "default", "Adwaita"}, false},
      {"dark theme", {std::nullopt, std::nullopt, "Adwaita-dark"}, true},
      {"dark theme, other capitals", {std::nullopt, std::nullopt, "Arc-Dark"}, true},
      {"dark only inside the name", {std::nullopt, std::nullopt, "Darkish-blue"}, false},
      {"the bare suffix", {std::nullopt, std::nullopt, "-dark"}, true},
      {"no theme name", {std::nullopt, std::nullopt, ""}, false},
  };
  // A failed expectation does not stop the loop, and the printed name tells which case it was.
  for (const Case& c : cases) EXPECT_EQ(prefers_dark(c.sources), c.dark) << c.name;
}

}  // namespace
}  // namespace zembo::platform
