#include "Bibliothek.h"

#include <QtGlobal>
#include <dlfcn.h>

namespace platform {

namespace {

// The loader's reason for the last failure; it may have none (a function whose value is null).
const char* grund()
{
    const char* text = dlerror();
    return text ? text : "unbekannter Grund";
}

} // namespace

void* oeffne(const char* datei)
{
    void* b = dlopen(datei, RTLD_NOW | RTLD_LOCAL);
    // Otherwise a missing library shows only as no sound or no HTTP client.
    if (!b)
        qWarning("Die Bibliothek %s kann nicht geladen werden: %s", datei, grund());
    return b;
}

void* symbol(void* bibliothek, const char* name)
{
    if (!bibliothek)
        return nullptr;
    dlerror(); // an earlier failure must not stand as this one's reason
    void* f = dlsym(bibliothek, name);
    if (!f)
        qWarning("Die Funktion %s der Bibliothek fehlt: %s", name, grund());
    return f;
}

} // namespace platform
