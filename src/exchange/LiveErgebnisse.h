#pragma once
// The live results document: every match of the local database with its goals and flags, as the
// console posts it to the live API.
#include <QString>

#include "IBQuery.h"
#include "Xml.h"

namespace liveergebnisse {

// Builds the document from the rows of `spiele` (columns reihenfolge, mannschaft1, mannschaft2,
// tore1, tore2, gespielt, nichtanwesend1, nichtanwesend2), in their order.
xml::Document dokument(const QString& wettbewerbsname, const QString& schemaBasis, TIBQuery& spiele);

} // namespace liveergebnisse
