// Declarations of the CoreServices interface that src/platform/apple uses,
// written from Apple's public documentation so that those sources can be
// type-checked where macOS is not at hand. Not a copy of any Apple header:
// only what the sources use is declared, with the documented names and types.
#pragma once

#include <stdint.h>

typedef int16_t SInt16;
typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef unsigned char Boolean;

typedef SInt32 OSStatus;
typedef UInt32 FourCharCode;

typedef FourCharCode DescType;
typedef FourCharCode AEKeyword;
typedef FourCharCode AEEventClass;
typedef FourCharCode AEEventID;
typedef SInt16 AEReturnID;
typedef SInt32 AETransactionID;

typedef struct OpaqueAEDataStorageType* AEDataStorageType;
typedef AEDataStorageType* AEDataStorage;

struct AEDesc {
  DescType descriptorType;
  AEDataStorage dataHandle;
};
typedef struct AEDesc AEDesc;
typedef AEDesc AEAddressDesc;

// MacErrors.h
enum {
  paramErr = -50,
};

#ifdef __cplusplus
extern "C" {
#endif

// AppleEvents.h, macOS 10.14 and later.
OSStatus AEDeterminePermissionToAutomateTarget(const AEAddressDesc* target,
                                               AEEventClass theAEEventClass,
                                               AEEventID theAEEventID, Boolean askUserIfNeeded);

#ifdef __cplusplus
}
#endif
