#pragma once

#include <expected>
#include <filesystem>

#include "core/files/file_io.h"
#include "core/files/storage_error.h"
#include "core/json/json_codec.h"

namespace zembo {

// Reads a whole file and parses it as exactly one JSON value (white space
// around it only): as the record `T`, or as any value with `json::JsonNode`.
// Open and read failures are StorageError::Io, parse failures
// StorageError::Json.
template <class T = json::JsonNode>
std::expected<T, StorageError> read_json(const std::filesystem::path& path) {
  auto text = read_whole_file(path);
  if (!text) return std::unexpected(io_error(text.error()));
  if constexpr (std::is_same_v<T, json::JsonNode>) {
    auto node = json::parse_json_text(*text);
    if (!node) return std::unexpected(json_error(node.error()));
    return std::move(*node);
  } else {
    auto record = json::from_json_text<T>(*text);
    if (!record) return std::unexpected(json_error(record.error()));
    return std::move(*record);
  }
}

}  // namespace zembo
