// GoogleTest main for the link tests that need Qt's event loop and the progress dialog.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {
// Every frame is echoed to the debug output as hex; keep the test log readable.
void quietDebug(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg) return;
    fprintf(stderr, "%s\n", qPrintable(text));
    (void)context;
}
}  // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietDebug);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
