#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <cstddef>
#include <cstdint>
#include <span>

namespace msgbridge::platform {

// Whether the bytes hold a binary property list's frame (header, trailer,
// offset table) whose object graph, followed from the root, has no cycle,
// nests collections at most maxDepth deep (a collection of scalars is 1),
// holds at most maxNodes values, the root among them, an object counted once
// for every reference to it, keys its dictionaries with strings that hold no
// zero character, and holds only what both systems' readers take alike (no
// null, no set, no integer beyond 64 bits). Only the frame, the objects'
// markers, the collections' references, the keys and the high half of
// 16-byte integers are read: this is what a library may be handed that
// follows references by recursion and reads an object anew for each
// reference to it. Whether the values are well formed is the library's to
// find.
[[nodiscard]] bool withinPropertyListBounds(std::span<const std::uint8_t> bytes,
                                            std::size_t maxDepth, std::size_t maxNodes);

}  // namespace msgbridge::platform
