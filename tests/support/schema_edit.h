#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "support/store_schema.h"

namespace msgbridge::testing {

// The schema with every occurrence of a fragment replaced: a store of a
// layout that differs from Messages' in that one place. A fragment the
// schema does not hold throws, naming it, so that a change to the layout
// cannot leave a test building the very store it meant to change.
inline std::string schemaWith(std::string_view from, std::string_view to,
                              std::string_view schema = storeSchema) {
  std::string edited(schema);
  std::size_t at = edited.find(from);
  if (from.empty() || at == std::string::npos) {
    throw std::invalid_argument("the schema holds no \"" + std::string(from) + "\"");
  }
  for (; at != std::string::npos; at = edited.find(from, at + to.size())) {
    edited.replace(at, from.size(), to);
  }
  return edited;
}

}  // namespace msgbridge::testing
