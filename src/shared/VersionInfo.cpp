#include "VersionInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QStringList>
#include <cstring>
#include <elf.h>
#include <optional>
#include <stdexcept>

#include "ProgramVersion.h"

namespace {

// The record as it stands in every program file; the reader looks for the tag followed by digits.
// It has a section of its own, so that the reader finds it through the section table instead of
// reading a program file of many megabytes.
constexpr char kTag[] = "QVERSIONRECORD:";
constexpr char kSektion[] = ".quendal_version";
[[gnu::used, gnu::section(".quendal_version")]] const char kRecord[] = "QVERSIONRECORD:" QUENDAL_FILE_VERSION;

// The first record in `data` whose tag is followed by four numbers. A record running into the
// end of a piece that is not the file's last is left for the next piece.
std::optional<TBuildInfo> suche(const QByteArray& data, bool letztesStueck = true)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})"));
    const QByteArray tag(kTag);
    for (qsizetype pos = data.indexOf(tag); pos >= 0; pos = data.indexOf(tag, pos + 1)) {
        const qsizetype start = pos + tag.size();
        const qsizetype end = data.indexOf('\0', start);
        if (end < 0 && !letztesStueck)
            break;
        const QString text = QString::fromLatin1(data.mid(start, (end < 0 ? data.size() : end) - start));
        if (const auto m = re.match(text); m.hasMatch())
            return TBuildInfo{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), true};
    }
    return std::nullopt;
}

QByteArray lies(QFile& f, quint64 offset, quint64 length)
{
    if (length > (1u << 20) || !f.seek(qint64(offset)))
        return {};
    QByteArray b = f.read(qint64(length));
    return quint64(b.size()) == length ? b : QByteArray();
}

template <class T>
bool liesStruktur(QFile& f, quint64 offset, T& out)
{
    const QByteArray b = lies(f, offset, sizeof(T));
    if (b.isEmpty())
        return false;
    std::memcpy(&out, b.constData(), sizeof(T));
    return true;
}

// The content of the version section of a 64-bit ELF file in this machine's byte order; empty
// for other files or without the section.
QByteArray versionsSektion(QFile& f)
{
    Elf64_Ehdr kopf{};
    if (!liesStruktur(f, 0, kopf) || std::memcmp(kopf.e_ident, ELFMAG, SELFMAG) != 0 || kopf.e_ident[EI_CLASS] != ELFCLASS64 ||
        kopf.e_ident[EI_DATA] != (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB) ||
        kopf.e_shentsize != sizeof(Elf64_Shdr) || kopf.e_shstrndx >= kopf.e_shnum)
        return {};
    const QByteArray tabelle = lies(f, kopf.e_shoff, quint64(kopf.e_shnum) * sizeof(Elf64_Shdr));
    if (tabelle.isEmpty())
        return {};
    auto sektion = [&](int i) {
        Elf64_Shdr s{};
        std::memcpy(&s, tabelle.constData() + qsizetype(i) * qsizetype(sizeof s), sizeof s);
        return s;
    };
    const Elf64_Shdr namenSektion = sektion(kopf.e_shstrndx);
    const QByteArray namen = lies(f, namenSektion.sh_offset, namenSektion.sh_size);
    for (int i = 0; i < kopf.e_shnum; ++i) {
        const Elf64_Shdr s = sektion(i);
        if (s.sh_name < quint64(namen.size()) && std::strcmp(namen.constData() + s.sh_name, kSektion) == 0 &&
            s.sh_type == SHT_PROGBITS)
            return lies(f, s.sh_offset, s.sh_size);
    }
    return {};
}

} // namespace

TBuildInfo GetBuildInfo(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    if (const auto info = suche(versionsSektion(f)))
        return *info;
    // Another kind of file: its content is searched, a piece at a time.
    constexpr qint64 kStueck = 1 << 20;
    const qint64 ueberlappung = qint64(sizeof kTag) + 24;
    f.seek(0);
    QByteArray rest;
    for (;;) {
        const QByteArray gelesen = f.read(kStueck);
        // Nothing before the end is a read error: no version, rather than asking again forever.
        if (gelesen.isEmpty() && !f.atEnd())
            return {};
        const QByteArray stueck = rest + gelesen;
        const bool letztes = f.atEnd();
        if (const auto info = suche(stueck, letztes))
            return *info;
        if (letztes)
            break;
        rest = stueck.right(ueberlappung);
    }
    return {};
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
