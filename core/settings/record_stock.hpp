#pragma once
// The `stock` field of a product record's JSON text, read without building the record:
// the warehouse overview adds the stock of every product of every workspace.
#include <optional>
#include <string_view>

namespace veldo::settings {

// The top-level `stock` number; nothing when it is absent, not a number, or the text is
// not a JSON object.
std::optional<double> stockOfRecordText(std::string_view text);

}  // namespace veldo::settings
