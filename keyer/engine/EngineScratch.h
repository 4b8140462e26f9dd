// The one seam through which every key pass takes its scratch images.
//
// The Adobe build takes them from the host's handle services (CAETemp); a
// heap-backed build of the same passes defines QN_ENGINE_HEAP_SCRATCH and
// provides HeapTemp<T> with the same Take/Release/Data/Size contract.
#pragma once

#if defined(QN_ENGINE_HEAP_SCRATCH)
#include "HeapTemp.h"
template <class T>
using EngineTemp = HeapTemp<T>;
#else
#include "AETemp.h"
template <class T>
using EngineTemp = CAETemp<T>;
#endif
