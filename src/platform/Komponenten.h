#pragma once
// The one way windows and data modules create their database components: each under its
// component name, owned by the window or module, on the connection the kit was made for.
#include <utility>

#include "IBDatabase.h"
#include "IBQuery.h"

// Creates a component (owned through its constructor's owner argument) under its component name.
template <class T, class... A>
T* benannt(const char* name, A&&... args)
{
    auto* c = new T(std::forward<A>(args)...);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

class Komponenten final {
public:
    Komponenten(QObject* owner, TIBDatabase* db) : m_owner(owner), m_db(db) {}

    TIBTransaction* transaktion(const char* name) const
    {
        return benannt<TIBTransaction>(name, m_db, m_owner);
    }
    TIBQuery* query(TIBTransaction* t, const char* name, const QString& sql) const
    {
        return benannt<TIBQuery>(name, m_db, t, sql, m_owner);
    }
    // A query on another connection (the central database) owned by the same window.
    TIBQuery* query(TIBDatabase* db, TIBTransaction* t, const char* name, const QString& sql) const
    {
        return benannt<TIBQuery>(name, db, t, sql, m_owner);
    }
    TIBStoredProc* proc(TIBTransaction* t, const char* name, const QString& procName) const
    {
        return benannt<TIBStoredProc>(name, m_db, t, procName, m_owner);
    }

private:
    QObject* m_owner;
    TIBDatabase* m_db;
};
