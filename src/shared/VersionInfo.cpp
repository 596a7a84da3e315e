#include "VersionInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

#include "ProgramVersion.h"

namespace {

// The record as it stands in every program file; the reader looks for the tag followed by digits.
constexpr char kTag[] = "QVERSIONRECORD:";
[[gnu::used]] const char kRecord[] = "QVERSIONRECORD:" QUENDAL_FILE_VERSION;

} // namespace

TBuildInfo GetBuildInfo(const QString& fileName)
{
    TBuildInfo info;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return info;
    const QByteArray data = f.readAll();
    static const QRegularExpression re(QStringLiteral("^(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})"));
    const QByteArray tag(kTag);
    for (qsizetype pos = data.indexOf(tag); pos >= 0; pos = data.indexOf(tag, pos + 1)) {
        const qsizetype start = pos + tag.size();
        const qsizetype end = data.indexOf('\0', start);
        const QString text = QString::fromLatin1(data.mid(start, (end < 0 ? data.size() : end) - start));
        const auto m = re.match(text);
        if (!m.hasMatch())
            continue;
        info = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), true};
        break;
    }
    return info;
}

QString DateiVersion(const QString& fileName)
{
    const TBuildInfo b = GetBuildInfo(fileName);
    return QStringLiteral("%1.%2.%3.%4").arg(b.major).arg(b.minor).arg(b.release).arg(b.build);
}

QString DateiVersionKurz(const QString& fileName)
{
    const TBuildInfo b = GetBuildInfo(fileName);
    return QStringLiteral("%1.%2.%3").arg(b.major).arg(b.minor).arg(b.release);
}

QString FileVersionToString(const QString& Dateiname)
{
    const TBuildInfo b = GetBuildInfo(Dateiname);
    return b.valid ? DateiVersion(Dateiname) : QString();
}

int CompareFileVersion(const QString& A, const QString& B)
{
    const QStringList a = A.split(QLatin1Char('.'));
    if (a.size() != 4)
        throw std::runtime_error(("Ungültige Versionsnummer: " + A).toStdString());
    const QStringList b = B.split(QLatin1Char('.'));
    if (b.size() != 4)
        throw std::runtime_error(("Ungültige Versionsnummer: " + B).toStdString());
    for (int i = 0; i < 4; ++i) {
        bool okA = false, okB = false;
        const int x = a[i].trimmed().toInt(&okA);
        if (!okA)
            throw std::invalid_argument(("'" + a[i] + "' ist kein gültiger Integerwert").toStdString());
        const int y = b[i].trimmed().toInt(&okB);
        if (!okB)
            throw std::invalid_argument(("'" + b[i] + "' ist kein gültiger Integerwert").toStdString());
        if (x != y)
            return x - y;
    }
    return 0;
}

QString ProgramFile()
{
    (void)kRecord;
    return QCoreApplication::applicationFilePath();
}
