// The GPU library's logger. Every start, success, failure and parameter dump
// of the library is handed to it; it writes nothing.
#pragma once

class DebugLogger {
public:
    void writeLog(const char* function, int line, const char* text) const;
    void writeLogf(const char* format, ...) const;
};

extern const DebugLogger g_DebugLogger;

#define QN_LOG(text) g_DebugLogger.writeLog(__func__, __LINE__, (text))
