#pragma once

#include "core/activity/activity_repository.h"
#include "core/protect/bytes.h"

namespace zembo {

// The per-installation key of title hashes, inside the caller's transaction:
// the stored entry "identity_key" unprotected, or, on first need, 32 random
// bytes (two version-4 UUIDs) stored protected. It never reaches the file in
// clear.
ActivityResult<protect::Bytes> load_or_create_identity_key(SqliteConnection& connection);

}  // namespace zembo
