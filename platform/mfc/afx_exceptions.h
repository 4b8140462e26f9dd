// The dialog framework's exception types, as the plug-ins and the installer see them.
//
// The framework throws its exceptions by pointer (`throw new CMemoryException`);
// whoever catches one owns it and ends its life with Delete().
#pragma once

class CException {
public:
    virtual ~CException() = default;
    // Frees an exception caught by pointer.
    void Delete() { delete this; }
};

class CMemoryException : public CException {};

// Throws the framework's out-of-memory exception.
[[noreturn]] inline void AfxThrowMemoryException() { throw new CMemoryException; }
