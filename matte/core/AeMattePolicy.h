// The After Effects build's memory and failure policy of the matte's grids.
#pragma once
#include "AEMemBYTE.h"

struct AeMattePolicy {
    using Source = PF_InData*;  // null: the heap
    using Memory = CAEMemBYTE;
    [[noreturn]] static void InitTwice() { throw static_cast<A_long>(PF_Err_INVALID_CALLBACK); }
    [[noreturn]] static void BadCorner() { throw static_cast<A_long>(PF_Err_INTERNAL_STRUCT_DAMAGED); }
    [[noreturn]] static void NoMemory() { throw static_cast<A_long>(PF_Err_OUT_OF_MEMORY); }
};
