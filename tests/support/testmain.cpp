// Test entry: one QApplication for the whole binary, offscreen unless a display is asked for.
#include <QApplication>
#include <gtest/gtest.h>

#include "DialogAnswer.h"
#include "TestDatabase.h"

int main(int argc, char** argv)
{
    setzeTestUmgebung();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    installDialogGuard();
    return RUN_ALL_TESTS();
}
