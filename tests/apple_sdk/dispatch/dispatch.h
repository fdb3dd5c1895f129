// Declarations of the Dispatch interface that src/platform/apple uses,
// written from Apple's public documentation so that those sources can be
// type-checked where macOS is not at hand. Not a copy of any Apple header:
// only what the sources use is declared, with the documented names and types.
// Under ARC, dispatch objects are Objective-C objects (os/object.h).
#pragma once

#include <stdint.h>

#include <Foundation/Foundation.h>

NS_ASSUME_NONNULL_BEGIN

// dispatch/time.h
typedef uint64_t dispatch_time_t;
#define DISPATCH_TIME_NOW (0ull)
#define DISPATCH_TIME_FOREVER (~0ull)
#define NSEC_PER_MSEC 1000000ull

// dispatch/object.h and dispatch/semaphore.h
@protocol OS_dispatch_object <NSObject>
@end
@protocol OS_dispatch_semaphore <OS_dispatch_object>
@end
typedef NSObject<OS_dispatch_semaphore>* dispatch_semaphore_t;

#ifdef __cplusplus
extern "C" {
#endif

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);

// The caller owns the new semaphore (ARC releases it).
__attribute__((ns_returns_retained)) dispatch_semaphore_t dispatch_semaphore_create(intptr_t value);
intptr_t dispatch_semaphore_wait(dispatch_semaphore_t dsema, dispatch_time_t timeout);
intptr_t dispatch_semaphore_signal(dispatch_semaphore_t dsema);

#ifdef __cplusplus
}
#endif

NS_ASSUME_NONNULL_END
