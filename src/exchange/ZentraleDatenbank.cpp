/*
 * Reports errors of the data exchange to the operator and finds a typed code among the rows of a
 * query.
 */
#include "ZentraleDatenbank.h"

#include "FormFehler.h"

void MeldeAustauschFehler(QWidget* owner, const std::exception& e)
{
    const auto* db = dynamic_cast<const fb::Error*>(&e);
    // Only a lost connection is handled here; other errors, a refused statement included, go on to
    // the general message.
    if (db && db->connectionLost()) {
        // The operator can do something about the network, nothing about the statement.
        TFormFehler::zeige(owner, QStringLiteral("Quendal   ---   Meldung"),
                           kVerbindungVerloren + QLatin1Char('\n') + db->text());
        return;
    }
    ZeigeAnwendungsfehler(owner, QString::fromUtf8(e.what()));
}

int ZeileDesCodes(const TIBQuery* q, const QString& code)
{
    const int spalte = q->FieldIndex(QStringLiteral("TOKEN"));
    for (int r = 0; r < q->RecordCount(); ++r)
        if (q->FieldAt(r, spalte) == code)
            return r;
    return -1;
}
