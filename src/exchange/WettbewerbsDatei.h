#pragma once
// The competition file as both sides see it: the root, the element names in the order the export
// writes them, the column each element carries, and how the import reads an element (a missing
// element reads as empty text, like an empty one).
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "Xml.h"

namespace wettbewerbsdatei {

inline const QString Wurzel = QStringLiteral("VelmarWettbewerb");
inline const QString Schema = QStringLiteral("velmarwettbewerb.xsd");
inline const QString XsiNamensraum = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
inline const QString Hauptversion = QStringLiteral("1");
inline const QString Nebenversion = QStringLiteral("2");

// The texts an element may hold (defined with the records below).
struct Wertebereich;

// One element of a record and the column of the local database that holds it.
struct Feld {
    const char* element;
    const char* spalte;
    bool getrimmt = true;                // the export trims the value before writing it
    bool gelesen = true;                 // the import reads it
    const Wertebereich* werte = nullptr; // the value set the format holds it to; none: any text
};

// Children of each record, in the export's order.
extern const QList<Feld> Wettbewerbsdaten; // up to Verantwortlicher; then Austragungsort
extern const QList<Feld> Austragungsort;
extern const QList<Feld> Mannschaft;       // then the Sportler elements
extern const QList<Feld> Sportler;
extern const QList<Feld> Spiel;
extern const QList<Feld> Kommissaer;
extern const QList<Feld> SpieltagKopf;     // before the match day's Austragungsort
extern const QList<Feld> SpieltagRest;     // after it; then the Kommissaer elements
// Read by the import after Austragungsort, never written.
extern const QList<Feld> WettbewerbsdatenNurGelesen;

// Where the import stores the elements of a record: the table that holds their columns (Feld::spalte).
// Every element the import stores is named here; the rest of a record it reads only, to find rows.
struct Ablage {
    const char* satz; // the record's element in the file
    const QList<Feld>* felder;
    const char* tabelle;
    QList<const char*> elemente; // those of `felder` stored in the table; none named: all the import reads
};
extern const QList<Ablage> Ablagen;
// The elements of the Ablage, in the order of its list.
QList<Feld> gespeicherte(const Ablage& ablage);

// The import takes a document only with exactly this root: the name, no prefix.
bool istWettbewerbsdatei(const xml::Document& dokument);

// The element of that name in the record's list (which must hold it).
const Feld& feld(const QList<Feld>& satz, const char* element);

// Why the text lies outside the element's value set, as "<element> enthält '<text>' statt ...";
// empty when it lies inside (or the element takes any text).
QString ausserhalb(const Feld& feld, const QString& text);

// The text the import stores for an element: a number in plain decimal form, as the database's
// integer columns take it (the format also allows a sign "+", leading zeros and line breaks
// around it); every other text as read.
QString zuSpeichern(const Feld& feld, const QString& text);

// A whole number as the schema writes it (a sign "+" or "-", digits, blanks or line breaks around
// them) within 64 bits; none for any other text.
std::optional<qint64> ganzeZahl(const QString& text);

// Text of the first child of that name; empty when there is none.
QString wert(const xml::Node& eltern, const QString& name);
inline QString wert(const xml::Node& eltern, const char* name) { return wert(eltern, QString::fromLatin1(name)); }
// The first child of that name; a null node (which reads as empty everywhere) when missing.
xml::Node kind(const xml::Node& eltern, const QString& name);

// Date and time as the file carries them: local time, milliseconds, a "Z" all the same.
QString datumZeit(const QDateTime& zeit);

// Removes every character up to U+0020 at both ends, as the export does.
QString getrimmt(const QString& text);

// A new document with the root and its two attributes.
xml::Node neueWurzel(xml::Document& dokument, const QString& schemaBasis);

} // namespace wettbewerbsdatei
