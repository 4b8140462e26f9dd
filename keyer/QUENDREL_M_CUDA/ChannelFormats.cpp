#include "QUENDREL_M_CUDA.h"

// Constant-initialised, so that they hold their values before any static
// initialiser reads them; the module registration sets them again in its order.
cudaChannelFormatDesc g_ChannelDescUchar4{8, 8, 8, 8, cudaChannelFormatKindUnsigned};
cudaChannelFormatDesc g_ChannelDescUshort4{16, 16, 16, 16, cudaChannelFormatKindUnsigned};
