#pragma once
// What the console can count with: stored goals and the minutes of its clocks. The console refuses
// a match whose values break these rules, and the import refuses a file that brings such values.
#include <QString>
#include <QtGlobal>
#include <limits>

namespace spielwerte {

// Longest countdown the console counts without its millisecond arithmetic running over.
constexpr qint64 MaxMinuten = 60000;

// Most goals one side can have: the console counts in 32 bits and the scoreboard row's goal columns
// are integers; the match's goal columns (ten characters) hold it too. A goal beyond it is not
// counted: a match stored with it, by the console or an import, opens as one played to it.
constexpr qint32 MaxTore = std::numeric_limits<qint32>::max();

// Why a goal text cannot be counted, as "<column> enthält '<text>' statt einer Toranzahl."; empty
// when it can. Empty and "*" (both teams absent) count as no goals.
QString ungueltigeTore(const QString& spalte, const QString& text);
// Why a number of minutes cannot be counted down, as "<column> <text> liegt nicht zwischen 0 und
// ... Minuten."; empty when it can. Empty counts as none.
QString ungueltigeMinuten(const QString& spalte, const QString& text);

} // namespace spielwerte
