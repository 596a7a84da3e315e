#pragma once
// A connection of the test's own to the test installation's database, for setting up rows and
// reading back what the program wrote.
#include <QString>
#include <QStringList>

#include "IBQuery.h"

class TestConnection {
public:
    TestConnection();
    TIBDatabase db;

    // First field of the first row, as text.
    QString scalar(const QString& sql, const Params& params = {});
    // All rows, fields joined by '|', one string per row.
    QStringList rows(const QString& sql, const Params& params = {});
    // A write, committed.
    void exec(const QString& sql, const Params& params = {});
    // A procedure, committed.
    void proc(const QString& name);
};
