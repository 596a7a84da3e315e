#pragma once
// File versions: every program carries a version record (four numbers) that these read back
// from the named file.
#include <QString>

struct TBuildInfo {
    int major = 0, minor = 0, release = 0, build = 0;
    bool valid = false;
};

TBuildInfo GetBuildInfo(const QString& fileName);
QString DateiVersion(const QString& fileName);      // "1.0.1.13"
QString DateiVersionKurz(const QString& fileName);  // "1.0.1"
QString FileVersionToString(const QString& Dateiname); // "1.0.1.13", empty without a record
// Negative when A is older than B, 0 when equal; throws on a malformed version.
int CompareFileVersion(const QString& A, const QString& B);

// The running program's own file.
QString ProgramFile();
