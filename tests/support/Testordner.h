#pragma once
// How a test program's own temporary folder is told from any other: the watchdog (serverwache)
// removes a folder only when it is one. Plain C++: the watchdog program uses it too.
#include <string>

// The marker file a test program writes into its folder when it makes it; it names the folder.
inline constexpr const char* kTestordnerMarke = ".quendal-testordner";

// Why ORDNER is not a test program's own folder in the temporary location ORT; empty when it is:
// ORT an absolute, canonical path other than /, ORDNER a folder of this user directly in it (its
// path canonical too: no link leads there), holding the marker, a regular file that names ORDNER.
std::string keinTestordner(const std::string& ort, const std::string& ordner);

// Whether PFAD lies inside the folder ORDNER (not ORDNER itself), spelled without "." or ".." or
// empty components that could lead out of it.
bool liegtIn(const std::string& pfad, const std::string& ordner);
