/*
 * Holds the version text as a literal, so the view never dangles.
 */
#include "core/version/app_version.h"

namespace zembo {

std::string_view app_version() { return "2.1.1"; }

}  // namespace zembo
