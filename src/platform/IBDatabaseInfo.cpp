/*
 * Answers questions about a database by asking the server for one info item at a time. The numeric
 * getters go through intInfo, which decodes the bytes that info returns; the server's version text
 * is cut from such bytes, while the engine version comes from a query. Nothing is kept between
 * calls.
 */
#include "IBDatabaseInfo.h"

#include "IBQuery.h"

#include <ibase.h>

QByteArray TIBDatabaseInfo::info(unsigned char item)
{
    Firebird::IAttachment* att = Database->attachment();
    unsigned char buf[1024] = {};
    try {
        fb::call([&](auto* s) { att->getInfo(s, 1, &item, sizeof buf, buf); });
    } catch (const fb::Error& e) {
        // Drops the connection if it proved broken, so the next use reconnects; the caller still
        // gets the error.
        Database->pruefe(e);
        throw;
    }
    const unsigned char* p = buf;
    if (*p != item)
        return {};
    // The reply is the item byte, a two-byte length with the low byte first, then the value: 4, 0
    // announces four bytes, and 0, 32, 0, 0 decodes to 8192.
    const int len = int(isc_portable_integer(p + 1, 2));
    return QByteArray(reinterpret_cast<const char*>(p + 3), len);
}

qint64 TIBDatabaseInfo::intInfo(unsigned char item)
{
    const QByteArray b = info(item);
    return b.isEmpty() ? 0 : isc_portable_integer(reinterpret_cast<const unsigned char*>(b.constData()), short(b.size()));
}

QString TIBDatabaseInfo::FirebirdVersion()
{
    // Item layout: count, then per entry a length byte and the text; the first entry is the server's.
    const QByteArray b = info(isc_info_firebird_version);
    if (b.size() < 2)
        return {};
    // Read as unsigned, because a length above 127 would otherwise turn negative.
    const int len = static_cast<unsigned char>(b[1]);
    return QString::fromUtf8(b.mid(2, len));
}

QString TIBDatabaseInfo::EngineVersion()
{
    // A transaction of its own leaves the caller's untouched; if the query throws, its destructor
    // rolls back.
    TIBTransaction tr(Database);
    TIBQuery q(Database, &tr, QStringLiteral("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database"));
    q.Open();
    const QString v = q.FieldAt(0, 0);
    tr.Commit();
    return v;
}

int TIBDatabaseInfo::ODSMajorVersion() { return int(intInfo(isc_info_ods_version)); }
int TIBDatabaseInfo::ODSMinorVersion() { return int(intInfo(isc_info_ods_minor_version)); }
int TIBDatabaseInfo::PageSize() { return int(intInfo(isc_info_page_size)); }
int TIBDatabaseInfo::DBSQLDialect() { return int(intInfo(isc_info_db_sql_dialect)); }
int TIBDatabaseInfo::DBImplementationClass()
{
    // isc_info_db_class answers with the class number alone.
    return int(intInfo(isc_info_db_class));
}
qint64 TIBDatabaseInfo::CurrentMemory() { return intInfo(isc_info_current_memory); }
qint64 TIBDatabaseInfo::MaxMemory() { return intInfo(isc_info_max_memory); }
int TIBDatabaseInfo::NumBuffers() { return int(intInfo(isc_info_num_buffers)); }
qint64 TIBDatabaseInfo::OldestActive() { return intInfo(isc_info_oldest_active); }
qint64 TIBDatabaseInfo::NextTransaction() { return intInfo(isc_info_next_transaction); }
