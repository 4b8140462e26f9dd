/*
 * Copies a blue key block of either depth while keeping the destination's buffer pointers.
 */
#include "BlueKeyParams.h"

int CopyBlueParam32bit(const COMPOSE_BLUE_Param* pSrc, COMPOSE_BLUE_Param* pDst) {
    return CopyParamKeepingBuffers(pSrc, pDst);
}
int CopyBlueParam64bit(const COMPOSE_BLUE_Param64* pSrc, COMPOSE_BLUE_Param64* pDst) {
    return CopyParamKeepingBuffers(pSrc, pDst);
}
