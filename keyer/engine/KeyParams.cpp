/*
 * Both block copies forward to one shared template, so 8-bit and 16-bit blocks copy alike.
 */
#include "KeyParams.h"

int CopyGreenParam32bit(const COMPOSE_GREEN_Param* pSrc, COMPOSE_GREEN_Param* pDst) {
    // The PassResult converts to int unchanged: 0 when a block is null, 1 otherwise.
    return CopyParamKeepingBuffers(pSrc, pDst);
}
int CopyGreenParam64bit(const COMPOSE_GREEN_Param64* pSrc, COMPOSE_GREEN_Param64* pDst) {
    return CopyParamKeepingBuffers(pSrc, pDst);
}
