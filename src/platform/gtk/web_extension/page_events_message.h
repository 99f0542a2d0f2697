#pragma once

namespace zembo::platform {

// What the host and its web-process extension agree on. The message carries
// one page's events as a flat string array, each event's name followed by
// its payload text, in the order they were sent; the extension hands that
// array, unchanged, to the delivery function of the page's bridge.
inline constexpr const char* page_events_message_name = "zembo.page-events";
inline constexpr const char* page_bridge_global = "__ZEMBO__";
inline constexpr const char* page_bridge_delivery = "__deliver";

// The extension's file, in the folder `web_extension_folder` finds.
inline constexpr const char* page_events_extension_file = "libzembo-page-events.so";

}  // namespace zembo::platform
