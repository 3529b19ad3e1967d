#include "core/Session.h"
#include "core/audit/VerifyCommand.h"
#include "gui/Guard.h"
#include "gui/Layout.h"
#include "gui/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // From a shell: no window, and no display needed.
    if (VerifyCommand::isWanted(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Quarnel"));
        QCoreApplication::setApplicationVersion(QStringLiteral(QUARNEL_VERSION_TEXT));
        return VerifyCommand::main(QCoreApplication::arguments());
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarnel"));
    QApplication::setApplicationVersion(QStringLiteral(QUARNEL_VERSION_TEXT));
    QApplication::setWindowIcon(Layout::icon());
    Layout::registerFontSubstitutes();

    Session session;
    int status = 0;
    {
        MainWindow mainWindow(session);
        mainWindow.show();
        // Start-up runs over the shown main window, so its boxes stand over it.
        Guard::guarded([&] { mainWindow.start(); });
        if (!Guard::programEnded())
            status = QApplication::exec();
    }
    return status;
}
