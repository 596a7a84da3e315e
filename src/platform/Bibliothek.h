#pragma once
// Libraries opened at first need (dlopen) rather than linked, so that they cost no start.

namespace platform {

// Opens the library file `datei` (searched as the loader searches); nullptr when it cannot be
// loaded, with the loader's reason in the log. Each caller opens its library once.
void* oeffne(const char* datei);

// The function `name` of an opened library; nullptr when the library or the function is missing,
// a missing function with the loader's reason in the log.
void* symbol(void* bibliothek, const char* name);

// Looks up one function of an opened library; false when the library or the function is missing.
template <typename F>
bool hole(void* bibliothek, const char* name, F& funktion)
{
    funktion = reinterpret_cast<F>(symbol(bibliothek, name));
    return funktion != nullptr;
}

} // namespace platform
