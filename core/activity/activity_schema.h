#pragma once

namespace zembo {

// Every table and index of the store, each created only when missing, so the
// script runs unchanged at every start.
extern const char* const kActivitySchemaScript;

// Version 1 to 2: browser sources are gone. Time of the browser that was
// tracked as a browser source ("chrome.exe") moves to that application's
// source; every other browser source and every browser rule is deleted, their
// segments keep their time without a source. Ends by setting user_version 2.
extern const char* const kActivitySchemaVersion2Script;

}  // namespace zembo
