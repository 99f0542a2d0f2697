// The page-event module as another version of Zembo builds it.
#include "core/version/app_version.h"

namespace zembo {

std::string_view app_version() { return "0.0.0-another-version"; }

}  // namespace zembo
