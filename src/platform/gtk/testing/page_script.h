#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <string>

namespace zembo::platform::testing {

// Runs `script` in the view's page and answers its value as text ("error: …"
// when the script throws), turning the main loop until the answer is there or
// `limit` has passed (then an empty text). Main thread only.
std::string evaluate_page_script(WebKitWebView* view, const std::string& script,
                                 std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace zembo::platform::testing
