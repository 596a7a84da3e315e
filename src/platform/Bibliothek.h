#pragma once
// Libraries opened at first need (dlopen) rather than linked, so that they cost no start.
#include <dlfcn.h>

namespace platform {

// Looks up one function of an opened library; false when the library or the function is missing.
template <typename F>
bool hole(void* bibliothek, const char* name, F& funktion)
{
    funktion = bibliothek ? reinterpret_cast<F>(dlsym(bibliothek, name)) : nullptr;
    return funktion != nullptr;
}

} // namespace platform
