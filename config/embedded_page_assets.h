#pragma once

#include "config/page_assets.h"

namespace zembo::config {

// The front end built into this executable.
PageAssets embedded_page_assets();

}  // namespace zembo::config
