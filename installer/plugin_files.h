// The names under which the plug-ins and the CUDA runtimes are shipped and installed.
#pragma once

namespace PluginFile {
inline constexpr const char* kGreen = "QuendrelMovieGreen.aex";  // After Effects CS3 builds
inline constexpr const char* kBlue = "QuendrelMovieBlue.aex";
inline constexpr const char* kGreenGpu = "QuendrelMovieGreenGPU.aex";
inline constexpr const char* kBlueGpu = "QuendrelMovieBlueGPU.aex";
inline constexpr const char* kMortavine = "Mortavine.aex";
inline constexpr const char* kCuda30 = "cudart32_30_14.dll";  // 32-bit, beside After Effects CS4
inline constexpr const char* kCuda40 = "cudart64_40_17.dll";  // 64-bit, beside the later hosts
}  // namespace PluginFile
