#pragma once
// A live-results API on 127.0.0.1 that answers every POST with 200, and the settings under which
// the reachability check passes on this machine (the echo goes to 127.0.0.1), for as long as it lives.
#include <QString>

#include "InternetSettings.h"
#include "LocalHttpServer.h"

class TestConnection;

class LiveApi {
public:
    LiveApi();

    QString url() const { return m_server.url(QStringLiteral("/live")); }
    // Documents received so far.
    int posts() const { return int(m_server.requests().size()); }
    // Points the settings row (QUENDAL.APILINK) at this API.
    void eintragen(TestConnection& db) const;

private:
    InternetSettings m_settings;
    LocalHttpServer m_server;
};
