// Fixed-width types, error codes and the basic-suite record of the effect API.
// The plug-in side: what an effect sees of the host. Nothing here belongs to a host.
#pragma once
#include <cstdint>

using A_long = int32_t;    // the API's "long" is 32 bits on every platform
using A_u_long = uint32_t;
using A_short = int16_t;
using A_u_short = uint16_t;
using A_char = char;
using A_u_char = uint8_t;
using A_Boolean = uint8_t;
using A_FpLong = double;
using A_FpShort = float;
using PF_Err = A_long;
using A_Err = A_long;
using SPErr = A_long;

enum : PF_Err {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,
    PF_Err_BAD_CALLBACK_PARAM = 516,
    PF_Interrupt_CANCEL = 517,
};

// Suite access: the host's table of suites, reached by name and version.
struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, A_long version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, A_long version);
    void* host_refcon;  // the host's own; the plug-in never reads it
};

// Opaque host memory handle (PF Handle Suite).
struct PF_OpaqueHandle;
using PF_Handle = PF_OpaqueHandle*;
