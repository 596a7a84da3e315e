#pragma once
// What the console can count with: stored goals and the minutes of its clocks. The console refuses
// a match whose values break these rules, and the import refuses a file that brings such values.
#include <QString>
#include <QtGlobal>

namespace spielwerte {

// Longest countdown the console counts without its millisecond arithmetic running over.
constexpr qint64 MaxMinuten = 60000;

// Why a goal text cannot be counted, as "<column> enthält '<text>' statt einer Toranzahl."; empty
// when it can. Empty and "*" (both teams absent) count as no goals.
QString ungueltigeTore(const QString& spalte, const QString& text);
// Why a number of minutes cannot be counted down, as "<column> <text> liegt nicht zwischen 0 und
// ... Minuten."; empty when it can. Empty counts as none.
QString ungueltigeMinuten(const QString& spalte, const QString& text);

} // namespace spielwerte
