#include "Spielwerte.h"

#include <limits>

namespace spielwerte {

QString ungueltigeTore(const QString& spalte, const QString& text)
{
    if (text.isEmpty() || text == QLatin1String("*"))
        return {};
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (ok && n >= 0 && n <= MaxTore)
        return {};
    return QStringLiteral("%1 enthält '%2' statt einer Toranzahl.").arg(spalte, text);
}

QString ungueltigeMinuten(const QString& spalte, const QString& text)
{
    if (text.isEmpty())
        return {};
    // Trimmed as the database does when it stores the text in a number column.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (ok && n >= 0 && n <= MaxMinuten)
        return {};
    return QStringLiteral("%1 %2 liegt nicht zwischen 0 und %3 Minuten.").arg(spalte, text, QString::number(MaxMinuten));
}

} // namespace spielwerte
