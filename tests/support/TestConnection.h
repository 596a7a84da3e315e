#pragma once
// A connection of the test's own to the test installation's database, for setting up rows and
// reading back what the program wrote.
#include <QString>
#include <QStringList>
#include <functional>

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

// While it lives, every insert into `tabelle` fails with a database exception carrying `meldung`
// (a trigger and an exception of the test's own, named after the table). At its end `vorher` runs
// (to close a connection of the program, which would keep them in use), and both are dropped.
class EinfuegenGesperrt {
public:
    EinfuegenGesperrt(TestConnection& c, const QString& tabelle, const QString& meldung, std::function<void()> vorher = {});
    ~EinfuegenGesperrt();
    EinfuegenGesperrt(const EinfuegenGesperrt&) = delete;
    EinfuegenGesperrt& operator=(const EinfuegenGesperrt&) = delete;

private:
    TestConnection& m_c;
    QString m_name;
    std::function<void()> m_vorher;
};
