#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace msgbridge {

// A blob column's bytes.
using Bytes = std::vector<std::uint8_t>;

// One entry of a result row: nothing (NULL, a floating-point value, an empty
// blob), a 64-bit integer, a text or a byte string.
using Value = std::variant<std::monostate, std::int64_t, std::string, Bytes>;
using Row = std::vector<Value>;
using Rows = std::vector<Row>;

// A statement argument. Only texts and 64-bit integers can be bound; any
// other kind makes the statement fail, so callers cannot slip a value past
// the binding rules by its type.
using Arg = std::variant<std::string, std::int64_t, bool, double, std::nullptr_t, Bytes>;
using Args = std::vector<Arg>;

// The entry as the asked-for kind, or null when it is of another kind.
template <typename T>
const T* as(const Value& value) {
  return std::get_if<T>(&value);
}

// The row's entry at a column, or null when the row is shorter or the entry
// is of another kind.
template <typename T>
const T* column(const Row& row, std::size_t index) {
  return index < row.size() ? std::get_if<T>(&row[index]) : nullptr;
}

}  // namespace msgbridge
