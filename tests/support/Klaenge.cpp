/*
 * Builds a WAV byte by byte, and encodes one by running a command-line program on files in a
 * temporary folder that is removed when the function ends. Failures to write, encode or read back
 * are thrown as std::runtime_error.
 */
#include "Klaenge.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>

QByteArray testWav(int ms, int rate)
{
    // Two bytes a sample: 100 ms at 22050 Hz gives n = 2205 and data = 4410. The product of rate
    // and ms is computed in 32 bits, so it must stay below 2^32, about 194 seconds at this rate.
    const quint32 n = quint32(rate) * quint32(ms) / 1000, data = n * 2;
    QByteArray b;
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](quint16 v) {
        b.append(char(v & 0xff));
        b.append(char(v >> 8));
    };
    b.append("RIFF");
    // The RIFF size counts what follows this field: 36 header bytes plus the samples.
    u32(36 + data);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(quint32(rate));
    u32(quint32(rate) * 2);
    u16(2);
    u16(16);
    b.append("data");
    u32(data);
    // A period is 50 samples, 25 high and 25 low, which is 441 Hz at a rate of 22050.
    for (quint32 i = 0; i < n; ++i)
        u16(quint16((i % 50) < 25 ? 8000 : -8000));
    return b;
}

QByteArray kodiert(const QByteArray& wav, const QString& format)
{
    QTemporaryDir dir;
    const QString ein = dir.filePath(QStringLiteral("ein.wav"));
    const QString aus = dir.filePath(QStringLiteral("aus.") + format);
    QFile e(ein);
    if (!e.open(QIODevice::WriteOnly) || e.write(wav) != wav.size())
        throw std::runtime_error("cannot write the WAV to encode");
    // Closing flushes the buffered bytes before the encoder opens the file by name.
    e.close();
    QString programm;
    QStringList args;
    if (format == QLatin1String("mp3")) {
        programm = QStringLiteral("lame");
        args = {QStringLiteral("--quiet"), ein, aus};
    } else if (format == QLatin1String("ogg")) {
        programm = QStringLiteral("oggenc");
        args = {QStringLiteral("-Q"), ein, QStringLiteral("-o"), aus};
    } else if (format == QLatin1String("flac")) {
        programm = QStringLiteral("flac");
        args = {QStringLiteral("-s"), QStringLiteral("-f"), ein, QStringLiteral("-o"), aus};
    } else {
        throw std::runtime_error("unknown sound format " + format.toStdString());
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programm, args);
    // waitForFinished() also returns false when the program could not be started, so a missing
    // encoder ends here too.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((programm + QStringLiteral(" failed (installed by scripts/install-packages.sh --tests): ") +
                                  p.errorString() + QLatin1Char('\n') + QString::fromLocal8Bit(p.readAll()))
                                     .toStdString());
    QFile a(aus);
    if (!a.open(QIODevice::ReadOnly))
        throw std::runtime_error("the encoder wrote no file");
    return a.readAll();
}
