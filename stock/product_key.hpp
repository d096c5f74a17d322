#pragma once
// A product's identity across workspaces and devices: the trimmed name, supplier
// (`seller`), type and unit joined by "|", compared exactly (case and inner spaces count).
// The warehouse transfer, the published menu and the data health repairs find a product
// by it rather than by its record id.
#include <string>

#include "core/store/json_text.hpp"

namespace veldo::stock {

// A field that is missing or not a text counts as empty.
std::string productKey(const JsonObject& product);

}  // namespace veldo::stock
