/*
 * Holds the SQL of the activity store as two scripts: one that creates the tables and indexes, and
 * one that folds browser sources into applications. The second works on the tables of the first,
 * so the first must have run.
 */
#include "core/activity/activity_schema.h"

namespace zembo {

// Deleting a session takes its segments along, while deleting a source only clears `source_id` in
// them. SQLite applies both actions only on connections with foreign keys switched on.
const char* const kActivitySchemaScript = R"sql(
CREATE TABLE IF NOT EXISTS activity_metadata (
  key TEXT PRIMARY KEY,
  value BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS activity_sessions (
  id TEXT PRIMARY KEY,
  local_date TEXT NOT NULL,
  started_at_ms INTEGER NOT NULL,
  ended_at_ms INTEGER,
  active_secs REAL NOT NULL DEFAULT 0,
  status TEXT NOT NULL,
  review_status TEXT NOT NULL DEFAULT 'pending'
);
CREATE INDEX IF NOT EXISTS idx_sessions_date ON activity_sessions(local_date);
CREATE TABLE IF NOT EXISTS activity_sources (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  identity_key TEXT NOT NULL UNIQUE,
  executable TEXT,
  display_name TEXT NOT NULL,
  domain TEXT,
  encrypted_title BLOB,
  title_hash TEXT
);
CREATE TABLE IF NOT EXISTS activity_segments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  session_id TEXT NOT NULL REFERENCES activity_sessions(id) ON DELETE CASCADE,
  source_id INTEGER REFERENCES activity_sources(id) ON DELETE SET NULL,
  started_at_ms INTEGER NOT NULL,
  ended_at_ms INTEGER NOT NULL,
  duration_secs REAL NOT NULL,
  credited_secs REAL NOT NULL,
  bucket TEXT NOT NULL,
  classification TEXT
);
CREATE INDEX IF NOT EXISTS idx_segments_session ON activity_segments(session_id, started_at_ms);
CREATE INDEX IF NOT EXISTS idx_segments_source ON activity_segments(source_id);
CREATE TABLE IF NOT EXISTS classification_rules (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  source_kind TEXT NOT NULL,
  matcher TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL,
  category TEXT NOT NULL,
  domain_wide INTEGER NOT NULL DEFAULT 0,
  created_at_ms INTEGER NOT NULL
);
)sql";

// The order matters. The application row is made first so the update can find its id, and segments
// move before the browser rows are deleted, or the delete would clear their `source_id`. A segment
// of a browser row for Chrome.EXE moves over; one for another browser ends with NULL.
const char* const kActivitySchemaVersion2Script = R"sql(
INSERT INTO activity_sources (kind, identity_key, executable, display_name)
  VALUES ('application', 'app:chrome.exe', 'chrome.exe', 'Google Chrome')
  ON CONFLICT(identity_key) DO UPDATE SET
    kind = 'application', executable = 'chrome.exe', display_name = 'Google Chrome',
    domain = NULL, encrypted_title = NULL, title_hash = NULL;
UPDATE activity_segments
  SET source_id = (SELECT id FROM activity_sources WHERE identity_key = 'app:chrome.exe')
  WHERE source_id IN (SELECT id FROM activity_sources WHERE kind = 'browser' AND lower(executable) = 'chrome.exe');
DELETE FROM classification_rules WHERE source_kind = 'browser';
DELETE FROM activity_sources WHERE kind = 'browser';
PRAGMA user_version = 2;
)sql";

}  // namespace zembo
