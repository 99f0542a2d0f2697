#pragma once

namespace zembo::platform {

// What the host and its web-process extension agree on. The message carries
// the host's version, whether the host asks for a confirmation, and one
// page's events as a flat string array, each event's name followed by its
// payload text, in the order they were sent: "(sbas)". The extension hands
// that array, unchanged, to the delivery function of the page's bridge.
//
// An extension of another version (an upgrade while Zembo runs, then a
// restarted web process) takes no message: it leaves it unhandled, and the
// host, which asks for a confirmation of the first delivery in each web
// process, then sends its events as script calls. The confirmation is a
// reply of the same name carrying the extension's version: "s".
inline constexpr const char* page_events_message_name = "zembo.page-events";
inline constexpr const char* page_events_message_type = "(sbas)";
inline constexpr const char* page_bridge_global = "__ZEMBO__";
inline constexpr const char* page_bridge_delivery = "__deliver";

// The extension's file, in the folder `web_extension_folder` finds.
inline constexpr const char* page_events_extension_file = "libzembo-page-events.so";

}  // namespace zembo::platform
