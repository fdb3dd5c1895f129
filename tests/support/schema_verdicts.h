#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace msgbridge::testing {

// An instance for one of the protocol's schemas, named as its file is
// without ".schema.json" ("read.request").
struct SchemaCase {
  std::string schema;
  nlohmann::json instance;
};

// What jsonschema's draft 2020-12 validator says of each case, in order:
// "valid", or "invalid: " and its first error. One run of
// tests/protocol/schema_check.py for them all; throws when it cannot run.
std::vector<std::string> schemaVerdicts(const std::vector<SchemaCase>& cases);

}  // namespace msgbridge::testing
