/*
 * Routes Qt messages into one shared static list for an object's lifetime, then restores the
 * earlier handler and empties the list.
 */
#pragma once
#include <QString>
#include <QtGlobal>

#include <vector>

// Collects qWarning output while a test runs.
class WarningCapture
{
public:
    WarningCapture() { FPrevious = qInstallMessageHandler(&WarningCapture::Handle); }
    ~WarningCapture()
    {
        qInstallMessageHandler(FPrevious);
        Messages().clear();
    }
    static std::vector<QString>& Messages()
    {
        static std::vector<QString> messages;
        return messages;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Other message types are dropped here, not passed on to FPrevious.
        if (type == QtWarningMsg)
            Messages().push_back(text);
    }
    QtMessageHandler FPrevious = nullptr;
};
