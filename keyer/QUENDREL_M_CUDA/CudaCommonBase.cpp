/*
 * Turns each CUDA runtime result into true or false, logging any failure with the calling function
 * and line, and backs the base class's device count and memory queries with that check.
 */
#include "CudaCommonBase.h"

#include "DebugLogger.h"

#include <string>

bool logCudaError(cudaError_t error, const char* function, int line) {
    if (error == cudaSuccess) return true;
    g_DebugLogger.writeLog(function, line, (std::string("[ERROR]") + cudaGetErrorString(error)).c_str());
    return false;
}

bool CudaCommonBase::getCudaDeviceCount(int32_t* count) {
    int n = 0;
    const bool ok = QN_CUDA_OK(cudaGetDeviceCount(&n));
    *count = n;
    return ok;
}

bool CudaCommonBase::getCudaMemoryInfo(std::size_t* freeBytes, std::size_t* totalBytes) {
    *freeBytes = 0;
    *totalBytes = 0;
    return QN_CUDA_OK(cudaMemGetInfo(freeBytes, totalBytes));
}
