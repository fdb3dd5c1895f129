// Declarations of the Foundation interface that src/platform/apple and the
// macOS-only tests (tests/platform/apple) use,
// written from Apple's public documentation so that those sources can be
// type-checked where macOS is not at hand. Not a copy of any Apple header:
// only what the sources use is declared, with the documented names, types
// and nullability. Adopted protocols that nothing here relies on are left out.
#pragma once

#include <stdint.h>

#include <CoreServices/CoreServices.h>

// objc.h and NSObjCRuntime.h. BOOL is signed char on x86_64 (bool on arm64);
// the narrower one catches more.
typedef signed char BOOL;
#define YES ((BOOL)1)
#define NO ((BOOL)0)
#ifndef nil
#define nil nullptr
#endif
typedef long NSInteger;
typedef unsigned long NSUInteger;

#define NS_ASSUME_NONNULL_BEGIN _Pragma("clang assume_nonnull begin")
#define NS_ASSUME_NONNULL_END _Pragma("clang assume_nonnull end")
#define NS_RETURNS_INNER_POINTER __attribute__((objc_returns_inner_pointer))
#define NS_VALID_UNTIL_END_OF_SCOPE __attribute__((objc_precise_lifetime))
#define NS_ENUM(type, name) \
  enum name : type name;    \
  enum name : type
#define FOUNDATION_EXPORT extern "C"

NS_ASSUME_NONNULL_BEGIN

@protocol NSObject
- (BOOL)isKindOfClass:(Class)aClass;
@end

__attribute__((objc_root_class))
@interface NSObject <NSObject>
+ (instancetype)alloc;
+ (Class)class;
- (instancetype)init;
@end

typedef struct {
  unsigned long state;
  id __unsafe_unretained _Nullable* _Nullable itemsPtr;
  unsigned long* _Nullable mutationsPtr;
  unsigned long extra[5];
} NSFastEnumerationState;

@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState*)state
                                  objects:(id __unsafe_unretained _Nullable[_Nonnull])buffer
                                    count:(NSUInteger)len;
@end

typedef NSUInteger NSStringEncoding;
enum {
  NSUTF8StringEncoding = 4,
};

@interface NSString : NSObject
- (nullable instancetype)initWithBytes:(const void*)bytes
                                length:(NSUInteger)len
                              encoding:(NSStringEncoding)encoding;
@property(nullable, readonly) const char* UTF8String NS_RETURNS_INNER_POINTER;
- (BOOL)getFileSystemRepresentation:(char*)cname maxLength:(NSUInteger)max;
@end

@interface NSValue : NSObject
@property(readonly) const char* objCType NS_RETURNS_INNER_POINTER;
@end

@interface NSNumber : NSValue
@property(readonly) long long longLongValue;
@property(readonly) unsigned long long unsignedLongLongValue;
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSFastEnumeration>
+ (instancetype)arrayWithObjects:(const ObjectType _Nonnull[_Nonnull])objects
                           count:(NSUInteger)cnt;
@property(readonly) NSUInteger count;
@end

@interface NSDictionary<__covariant KeyType, __covariant ObjectType> : NSObject
- (nullable ObjectType)objectForKeyedSubscript:(KeyType)key;
@end

@interface NSError : NSObject
@end

@interface NSPredicate : NSObject
@end

@interface NSFormatter : NSObject
@end

// NSPathUtilities.h
FOUNDATION_EXPORT NSString* NSHomeDirectory(void);

// NSAppleEventDescriptor.h
@interface NSAppleEventDescriptor : NSObject
+ (instancetype)descriptorWithBundleIdentifier:(NSString*)bundleIdentifier;
+ (NSAppleEventDescriptor*)descriptorWithString:(NSString*)string;
+ (NSAppleEventDescriptor*)listDescriptor;
- (instancetype)initWithEventClass:(AEEventClass)eventClass
                           eventID:(AEEventID)eventID
                  targetDescriptor:(nullable NSAppleEventDescriptor*)targetDescriptor
                          returnID:(AEReturnID)returnID
                     transactionID:(AETransactionID)transactionID;
@property(nullable, readonly) const AEDesc* aeDesc NS_RETURNS_INNER_POINTER;
- (void)setDescriptor:(NSAppleEventDescriptor*)descriptor forKeyword:(AEKeyword)keyword;
- (void)insertDescriptor:(NSAppleEventDescriptor*)descriptor atIndex:(NSInteger)index;
@end

// NSAppleScript.h
FOUNDATION_EXPORT NSString* const NSAppleScriptErrorMessage;
FOUNDATION_EXPORT NSString* const NSAppleScriptErrorNumber;

@interface NSAppleScript : NSObject
- (nullable instancetype)initWithSource:(NSString*)source;
- (BOOL)compileAndReturnError:(NSDictionary<NSString*, id>* _Nullable* _Nullable)errorInfo;
- (nullable NSAppleEventDescriptor*)
    executeAppleEvent:(NSAppleEventDescriptor*)event
                error:(NSDictionary<NSString*, id>* _Nullable* _Nullable)errorInfo;
@end

NS_ASSUME_NONNULL_END
