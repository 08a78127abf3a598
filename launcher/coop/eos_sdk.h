/*
 * The online-services SDK as the launcher calls it: exactly the functions,
 * option records, result codes and callbacks our sign-in and lobby search
 * use, declared by us from our call-site contract. The library behind it is
 * libEOSSDK-Linux-Shipping.so in the launcher's lib/ folder; the build makes
 * a stand-in of it (standins/eos_sdk) that plays the service from a
 * scenario file.
 *
 * Records are listed field by field in the order the SDK expects; fields the
 * launcher does not use are null or zero. The option records we hand over keep
 * every field of their API version, set or not, because the library reads
 * them by that layout. The API version of each record is the value its
 * ApiVersion field must hold.
 */
#ifndef QLN_EOS_SDK_H
#define QLN_EOS_SDK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EOS_CALL
#if defined(QLN_EOS_BUILDING_LIBRARY)
#define EOS_DECLARE_FUNC(return_type) __attribute__((visibility("default"))) return_type EOS_CALL
#else
#define EOS_DECLARE_FUNC(return_type) return_type EOS_CALL
#endif

typedef int32_t EOS_Bool;
#define EOS_FALSE 0

/* Opaque handles. */
typedef struct EOS_PlatformHandle* EOS_HPlatform;
typedef struct EOS_ConnectHandle* EOS_HConnect;
typedef struct EOS_LobbyHandle* EOS_HLobby;
typedef struct EOS_LobbySearchHandle* EOS_HLobbySearch;
typedef struct EOS_LobbyDetailsHandle* EOS_HLobbyDetails;
typedef struct EOS_ProductUserIdDetails* EOS_ProductUserId;
typedef struct EOS_ContinuanceTokenDetails* EOS_ContinuanceToken;

/*
 * Result codes. The launcher tests for success, invalid user, already
 * configured, not found and duplicate not allowed, and shows any other by its
 * printed name. The rest are the failures our tests have the stand-in report,
 * and the stand-in's answers to calls it refuses (invalid parameters,
 * incompatible version) or to copies it is told to fail (unexpected error).
 */
typedef enum EOS_EResult {
  EOS_Success = 0,
  EOS_NoConnection = 1,
  EOS_InvalidCredentials = 2,
  EOS_InvalidUser = 3,
  EOS_AccessDenied = 5,
  EOS_TooManyRequests = 7,
  EOS_InvalidParameters = 10,
  EOS_IncompatibleVersion = 13,
  EOS_NotConfigured = 14,
  EOS_AlreadyConfigured = 15,
  EOS_NotImplemented = 16,
  EOS_NotFound = 18,
  EOS_LimitExceeded = 20,
  EOS_DuplicateNotAllowed = 24,
  EOS_UnexpectedError = 0x7FFFFFFF
} EOS_EResult;

/* A printable name of a result code; never null. */
EOS_DECLARE_FUNC(const char*) EOS_EResult_ToString(EOS_EResult result);

/* ---- Initialisation ---------------------------------------------------- */

#define EOS_INITIALIZE_API_LATEST 5
typedef struct EOS_InitializeOptions {
  int32_t ApiVersion;
  void* AllocateMemoryFunction;
  void* ReallocateMemoryFunction;
  void* ReleaseMemoryFunction;
  const char* ProductName;
  const char* ProductVersion;
  void* Reserved;
  void* SystemInitializeOptions;
  void* OverrideThreadAffinity;
} EOS_InitializeOptions;

/* Success, or already configured when the SDK was initialised before. */
EOS_DECLARE_FUNC(EOS_EResult) EOS_Initialize(const EOS_InitializeOptions* Options);
EOS_DECLARE_FUNC(EOS_EResult) EOS_Shutdown(void);

/* ---- Platform ---------------------------------------------------------- */

#define EOS_PF_DISABLE_OVERLAY 0x00002
#define EOS_PLATFORM_OPTIONS_API_LATEST 15
typedef struct EOS_Platform_ClientCredentials {
  const char* ClientId;
  const char* ClientSecret;
} EOS_Platform_ClientCredentials;

typedef struct EOS_Platform_Options {
  int32_t ApiVersion;
  const char* ProductId;
  const char* SandboxId;
  EOS_Platform_ClientCredentials ClientCredentials;
  EOS_Bool bIsServer;
  const char* EncryptionKey;
  const char* OverrideCountryCode;
  const char* OverrideLocaleCode;
  const char* DeploymentId;
  uint64_t Flags;
  const char* CacheDirectory;
  uint32_t TickBudgetInMilliseconds;
  const void* RTCOptions;
  void* IntegratedPlatformOptionsContainerHandle;
  const void* SystemSpecificOptions;
  double* TaskNetworkTimeoutSeconds;
} EOS_Platform_Options;

/* Null when the platform cannot be created (for example with IDs the SDK refuses). */
EOS_DECLARE_FUNC(EOS_HPlatform) EOS_Platform_Create(const EOS_Platform_Options* Options);
/* Runs pending work; completion callbacks are called here, on the calling thread. */
EOS_DECLARE_FUNC(void) EOS_Platform_Tick(EOS_HPlatform Handle);
/* Releases the platform and every request still pending on it. */
EOS_DECLARE_FUNC(void) EOS_Platform_Release(EOS_HPlatform Handle);
EOS_DECLARE_FUNC(EOS_HConnect) EOS_Platform_GetConnectInterface(EOS_HPlatform Handle);
EOS_DECLARE_FUNC(EOS_HLobby) EOS_Platform_GetLobbyInterface(EOS_HPlatform Handle);

/* ---- Connect: device-ID sign-in ---------------------------------------- */

#define EOS_CONNECT_CREATEDEVICEID_API_LATEST 1
typedef struct EOS_Connect_CreateDeviceIdOptions {
  int32_t ApiVersion;
  const char* DeviceModel;
} EOS_Connect_CreateDeviceIdOptions;

typedef struct EOS_Connect_CreateDeviceIdCallbackInfo {
  EOS_EResult ResultCode;
  void* ClientData;
} EOS_Connect_CreateDeviceIdCallbackInfo;
typedef void (EOS_CALL* EOS_Connect_OnCreateDeviceIdCallback)(const EOS_Connect_CreateDeviceIdCallbackInfo* Data);

/* Success, or duplicate not allowed when this PC has a device ID already. */
EOS_DECLARE_FUNC(void) EOS_Connect_CreateDeviceId(EOS_HConnect Handle, const EOS_Connect_CreateDeviceIdOptions* Options,
                                                  void* ClientData,
                                                  const EOS_Connect_OnCreateDeviceIdCallback CompletionDelegate);

typedef enum EOS_EExternalCredentialType {
  EOS_ECT_DEVICEID_ACCESS_TOKEN = 10
} EOS_EExternalCredentialType;

#define EOS_CONNECT_CREDENTIALS_API_LATEST 1
typedef struct EOS_Connect_Credentials {
  int32_t ApiVersion;
  const char* Token;
  EOS_EExternalCredentialType Type;
} EOS_Connect_Credentials;

#define EOS_CONNECT_USERLOGININFO_API_LATEST 2
typedef struct EOS_Connect_UserLoginInfo {
  int32_t ApiVersion;
  const char* DisplayName;
  const char* NsaIdToken;
} EOS_Connect_UserLoginInfo;

#define EOS_CONNECT_LOGIN_API_LATEST 2
typedef struct EOS_Connect_LoginOptions {
  int32_t ApiVersion;
  const EOS_Connect_Credentials* Credentials;
  const EOS_Connect_UserLoginInfo* UserLoginInfo;
} EOS_Connect_LoginOptions;

typedef struct EOS_Connect_LoginCallbackInfo {
  EOS_EResult ResultCode;
  void* ClientData;
  EOS_ProductUserId LocalUserId;
  EOS_ContinuanceToken ContinuanceToken;
} EOS_Connect_LoginCallbackInfo;
typedef void (EOS_CALL* EOS_Connect_OnLoginCallback)(const EOS_Connect_LoginCallbackInfo* Data);

/* Invalid user with a continuance token: no user yet for this device ID. */
EOS_DECLARE_FUNC(void) EOS_Connect_Login(EOS_HConnect Handle, const EOS_Connect_LoginOptions* Options,
                                         void* ClientData, const EOS_Connect_OnLoginCallback CompletionDelegate);

#define EOS_CONNECT_CREATEUSER_API_LATEST 1
typedef struct EOS_Connect_CreateUserOptions {
  int32_t ApiVersion;
  EOS_ContinuanceToken ContinuanceToken;
} EOS_Connect_CreateUserOptions;

typedef struct EOS_Connect_CreateUserCallbackInfo {
  EOS_EResult ResultCode;
  void* ClientData;
  EOS_ProductUserId LocalUserId;
} EOS_Connect_CreateUserCallbackInfo;
typedef void (EOS_CALL* EOS_Connect_OnCreateUserCallback)(const EOS_Connect_CreateUserCallbackInfo* Data);

EOS_DECLARE_FUNC(void) EOS_Connect_CreateUser(EOS_HConnect Handle, const EOS_Connect_CreateUserOptions* Options,
                                              void* ClientData, const EOS_Connect_OnCreateUserCallback CompletionDelegate);

/* The id as text into OutBuffer; *InOutBufferLength is the buffer's size in and
 * the length written, terminating zero included, out. Limit exceeded when the
 * buffer is too small. */
EOS_DECLARE_FUNC(EOS_EResult) EOS_ProductUserId_ToString(EOS_ProductUserId AccountId, char* OutBuffer,
                                                         int32_t* InOutBufferLength);

/* ---- Lobby search ------------------------------------------------------ */

/* We read text and whole numbers; a lobby may publish a number with a fraction too. */
typedef enum EOS_EAttributeType {
  EOS_AT_INT64 = 1,
  EOS_AT_DOUBLE = 2,
  EOS_AT_STRING = 3
} EOS_EAttributeType;

typedef enum EOS_EComparisonOp {
  EOS_CO_EQUAL = 0
} EOS_EComparisonOp;

#define EOS_LOBBY_ATTRIBUTEDATA_API_LATEST 1
typedef struct EOS_Lobby_AttributeData {
  int32_t ApiVersion;
  const char* Key;
  union {
    int64_t AsInt64;
    double AsDouble;
    const char* AsUtf8;
  } Value;
  EOS_EAttributeType ValueType;
} EOS_Lobby_AttributeData;

#define EOS_LOBBY_ATTRIBUTE_API_LATEST 1
typedef struct EOS_Lobby_Attribute {
  int32_t ApiVersion;
  EOS_Lobby_AttributeData* Data;
} EOS_Lobby_Attribute;
EOS_DECLARE_FUNC(void) EOS_Lobby_Attribute_Release(EOS_Lobby_Attribute* LobbyAttribute);

#define EOS_LOBBY_CREATELOBBYSEARCH_API_LATEST 1
typedef struct EOS_Lobby_CreateLobbySearchOptions {
  int32_t ApiVersion;
  uint32_t MaxResults;
} EOS_Lobby_CreateLobbySearchOptions;
EOS_DECLARE_FUNC(EOS_EResult) EOS_Lobby_CreateLobbySearch(EOS_HLobby Handle,
                                                          const EOS_Lobby_CreateLobbySearchOptions* Options,
                                                          EOS_HLobbySearch* OutLobbySearchHandle);

#define EOS_LOBBYSEARCH_SETPARAMETER_API_LATEST 1
typedef struct EOS_LobbySearch_SetParameterOptions {
  int32_t ApiVersion;
  const EOS_Lobby_AttributeData* Parameter;
  EOS_EComparisonOp ComparisonOp;
} EOS_LobbySearch_SetParameterOptions;
EOS_DECLARE_FUNC(EOS_EResult) EOS_LobbySearch_SetParameter(EOS_HLobbySearch Handle,
                                                           const EOS_LobbySearch_SetParameterOptions* Options);

#define EOS_LOBBYSEARCH_FIND_API_LATEST 1
typedef struct EOS_LobbySearch_FindOptions {
  int32_t ApiVersion;
  EOS_ProductUserId LocalUserId;
} EOS_LobbySearch_FindOptions;

typedef struct EOS_LobbySearch_FindCallbackInfo {
  EOS_EResult ResultCode;
  void* ClientData;
} EOS_LobbySearch_FindCallbackInfo;
typedef void (EOS_CALL* EOS_LobbySearch_OnFindCallback)(const EOS_LobbySearch_FindCallbackInfo* Data);

/* Not found means no lobby matched. */
EOS_DECLARE_FUNC(void) EOS_LobbySearch_Find(EOS_HLobbySearch Handle, const EOS_LobbySearch_FindOptions* Options,
                                            void* ClientData, const EOS_LobbySearch_OnFindCallback CompletionDelegate);

#define EOS_LOBBYSEARCH_GETSEARCHRESULTCOUNT_API_LATEST 1
typedef struct EOS_LobbySearch_GetSearchResultCountOptions {
  int32_t ApiVersion;
} EOS_LobbySearch_GetSearchResultCountOptions;
EOS_DECLARE_FUNC(uint32_t) EOS_LobbySearch_GetSearchResultCount(
    EOS_HLobbySearch Handle, const EOS_LobbySearch_GetSearchResultCountOptions* Options);

#define EOS_LOBBYSEARCH_COPYSEARCHRESULTBYINDEX_API_LATEST 1
typedef struct EOS_LobbySearch_CopySearchResultByIndexOptions {
  int32_t ApiVersion;
  uint32_t LobbyIndex;
} EOS_LobbySearch_CopySearchResultByIndexOptions;
EOS_DECLARE_FUNC(EOS_EResult) EOS_LobbySearch_CopySearchResultByIndex(
    EOS_HLobbySearch Handle, const EOS_LobbySearch_CopySearchResultByIndexOptions* Options,
    EOS_HLobbyDetails* OutLobbyDetailsHandle);

EOS_DECLARE_FUNC(void) EOS_LobbySearch_Release(EOS_HLobbySearch LobbySearchHandle);

/* ---- Lobby details ----------------------------------------------------- */

#define EOS_LOBBYDETAILS_INFO_API_LATEST 1
typedef struct EOS_LobbyDetails_Info {
  int32_t ApiVersion;
  EOS_ProductUserId LobbyOwnerUserId;  /* null when the lobby has no owner */
  uint32_t AvailableSlots;
} EOS_LobbyDetails_Info;

#define EOS_LOBBYDETAILS_COPYINFO_API_LATEST 1
typedef struct EOS_LobbyDetails_CopyInfoOptions {
  int32_t ApiVersion;
} EOS_LobbyDetails_CopyInfoOptions;
EOS_DECLARE_FUNC(EOS_EResult) EOS_LobbyDetails_CopyInfo(EOS_HLobbyDetails Handle,
                                                        const EOS_LobbyDetails_CopyInfoOptions* Options,
                                                        EOS_LobbyDetails_Info** OutLobbyDetailsInfo);
EOS_DECLARE_FUNC(void) EOS_LobbyDetails_Info_Release(EOS_LobbyDetails_Info* LobbyDetailsInfo);

#define EOS_LOBBYDETAILS_COPYATTRIBUTEBYKEY_API_LATEST 1
typedef struct EOS_LobbyDetails_CopyAttributeByKeyOptions {
  int32_t ApiVersion;
  const char* AttrKey;
} EOS_LobbyDetails_CopyAttributeByKeyOptions;
EOS_DECLARE_FUNC(EOS_EResult) EOS_LobbyDetails_CopyAttributeByKey(
    EOS_HLobbyDetails Handle, const EOS_LobbyDetails_CopyAttributeByKeyOptions* Options,
    EOS_Lobby_Attribute** OutAttribute);

EOS_DECLARE_FUNC(void) EOS_LobbyDetails_Release(EOS_HLobbyDetails LobbyHandle);

#ifdef __cplusplus
}
#endif

#endif /* QLN_EOS_SDK_H */
