// The exports of the QuendrelVideoFilter file.
#include "QuendrelFilter.h"

#define CTS_EXPORT extern "C" __attribute__((visibility("default")))

CTS_EXPORT int Startup(ICtsPlugInServiceFactory* factory) { return CQuendrelVideoFilter::Startup(factory); }

// The host keeps its own references to the registered object; nothing to release here.
CTS_EXPORT int Shutdown() { return 1; }

// S_OK when no object of this file is alive (the module's lock count is 0).
CTS_EXPORT HRESULT DllCanUnloadNow() { return QuendrelModule().GetLockCount() == 0 ? S_OK : S_FALSE; }
