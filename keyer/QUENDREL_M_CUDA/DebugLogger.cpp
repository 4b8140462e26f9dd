/*
 * Defines the shared logger; both write functions discard their arguments.
 */
#include "DebugLogger.h"

const DebugLogger g_DebugLogger;

void DebugLogger::writeLog(const char*, int, const char*) const {}
void DebugLogger::writeLogf(const char*, ...) const {}
