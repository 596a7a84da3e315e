/*
 * Combines the temporary settings with a local server that answers 200 and an empty JSON object,
 * and stores the server's address in the database on request.
 */
#include "LiveApi.h"

#include "TestConnection.h"

LiveApi::LiveApi()
    : m_settings({{QStringLiteral("StandardZiel"), QStringLiteral("127.0.0.2")},
                  {QStringLiteral("ErreichbarkeitsHost"), QStringLiteral("127.0.0.1")}}),
      m_server([](const HttpRequest&) { return HttpReply{200, "OK", "{}", {}, false}; })
{
}

void LiveApi::eintragen(TestConnection& db) const
{
    db.exec(QStringLiteral("update QUENDAL set APILINK = :a"), {{QStringLiteral("a"), url()}});
}
