// Picture type of a team, club or layout picture, from its first eight bytes.
#include "DMSorvane.h"

TImageFormat TDMSorvane::GetImageFormat(QIODevice& stream) const
{
    if (stream.size() < 8)
        return TImageFormat::ifUnknown;
    stream.seek(0);
    const QByteArray kopf = stream.read(8);
    TImageFormat art = TImageFormat::ifUnknown;
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    if (kopf.startsWith("\xFF\xD8"))
        art = TImageFormat::ifJPG;
    else if (kopf == png)
        art = TImageFormat::ifPNG;
    else if (kopf.startsWith("GIF"))
        art = TImageFormat::ifGIF;
    else if (kopf.startsWith("BM"))
        art = TImageFormat::ifBMP;
    stream.seek(0);
    return art;
}
