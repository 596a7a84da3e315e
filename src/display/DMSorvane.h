#pragma once
// Sorvane's data module: the local connection only, with the shared process and version helpers.
#include <QIODevice>
#include <QObject>

#include "IBDatabase.h"
#include "IBDatabaseInfo.h"
#include "Installation.h"
#include "ProcessUtils.h"
#include "VersionInfo.h"

enum class TImageFormat { ifUnknown, ifBMP, ifGIF, ifJPG, ifPNG };

class TDMSorvane final : public QObject {
    Q_OBJECT
public:
    explicit TDMSorvane(QObject* owner = nullptr);
    ~TDMSorvane() override;

    TIBDatabase* IBDBVelmar;
    TIBTransaction* IBDBTrVelmar;
    TIBDatabaseInfo* IBDBInfoVelmar;

    void IBDBVelmarBeforeConnect(TIBDatabase* sender);

    bool processExists(const QString& exeFileName) const { return ::processExists(exeFileName); }
    int KillTask(const QString& ExeFileName) const { return ::KillTask(ExeFileName); }

    // Picture type from the first bytes of a stream (defined with the layout elements).
    TImageFormat GetImageFormat(QIODevice& stream) const;
};

extern TDMSorvane* DMSorvane;
