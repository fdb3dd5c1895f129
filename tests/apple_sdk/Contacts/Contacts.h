// Declarations of the Contacts interface that src/platform/apple uses,
// written from Apple's public documentation so that those sources can be
// type-checked where macOS is not at hand. Not a copy of any Apple header:
// only what the sources use is declared, with the documented names, types
// and nullability. Adopted protocols that nothing here relies on are left out.
#pragma once

#include <Foundation/Foundation.h>

NS_ASSUME_NONNULL_BEGIN

typedef NS_ENUM(NSInteger, CNEntityType){
    CNEntityTypeContacts,
};

typedef NS_ENUM(NSInteger, CNAuthorizationStatus){
    CNAuthorizationStatusNotDetermined = 0,
    CNAuthorizationStatusRestricted,
    CNAuthorizationStatusDenied,
    CNAuthorizationStatusAuthorized,
};

typedef NS_ENUM(NSInteger, CNContactFormatterStyle){
    CNContactFormatterStyleFullName,
    CNContactFormatterStylePhoneticFullName,
};

@protocol CNKeyDescriptor <NSObject>
@end

@interface CNPhoneNumber : NSObject
- (instancetype)initWithStringValue:(NSString*)string;
@end

@interface CNContact : NSObject
// CNContact+Predicates.h, macOS 10.13 and later.
+ (NSPredicate*)predicateForContactsMatchingPhoneNumber:(CNPhoneNumber*)phoneNumber;
+ (NSPredicate*)predicateForContactsMatchingEmailAddress:(NSString*)emailAddress;
@end

@interface CNContactStore : NSObject
+ (CNAuthorizationStatus)authorizationStatusForEntityType:(CNEntityType)entityType;
- (void)requestAccessForEntityType:(CNEntityType)entityType
                 completionHandler:(void (^)(BOOL granted, NSError* _Nullable error))completionHandler;
- (nullable NSArray<CNContact*>*)unifiedContactsMatchingPredicate:(NSPredicate*)predicate
                                                      keysToFetch:(NSArray<id<CNKeyDescriptor>>*)keys
                                                            error:(NSError* _Nullable* _Nullable)error;
@end

@interface CNContactFormatter : NSFormatter
+ (id<CNKeyDescriptor>)descriptorForRequiredKeysForStyle:(CNContactFormatterStyle)style;
+ (nullable NSString*)stringFromContact:(CNContact*)contact style:(CNContactFormatterStyle)style;
@end

NS_ASSUME_NONNULL_END
