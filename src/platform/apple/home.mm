#import <Foundation/Foundation.h>

#include <climits>

#include "platform/home.h"

namespace msgbridge::platform {

std::string homeDirectory() {
  @autoreleasepool {
    // The file system's own form of the path is what open() and SQLite take.
    // Unlike fileSystemRepresentation, this call reports failure instead of
    // raising an exception.
    char path[PATH_MAX];
    if (![NSHomeDirectory() getFileSystemRepresentation:path maxLength:sizeof path]) return {};
    return path;
  }
}

}  // namespace msgbridge::platform
