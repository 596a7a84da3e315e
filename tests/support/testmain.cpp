// Test entry: one QApplication for the whole binary, offscreen unless a display is asked for.
#include <QApplication>
#include <gtest/gtest.h>

#include "DialogAnswer.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    installDialogGuard();
    return RUN_ALL_TESTS();
}
