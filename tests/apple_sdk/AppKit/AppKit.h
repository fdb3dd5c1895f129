// Declarations of the AppKit interface that the macOS-only tests use,
// written from Apple's public documentation so that those sources can be
// type-checked where macOS is not at hand. Not a copy of any Apple header:
// only what the sources use is declared, with the documented names, types
// and nullability. The tool itself does not link AppKit.
#pragma once

#include <Foundation/Foundation.h>

NS_ASSUME_NONNULL_BEGIN

// NSRunningApplication.h, macOS 10.6 and later.
@interface NSRunningApplication : NSObject
+ (NSArray<NSRunningApplication*>*)runningApplicationsWithBundleIdentifier:
    (NSString*)bundleIdentifier;
@end

NS_ASSUME_NONNULL_END
