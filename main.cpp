#include "core/Session.h"
#include "gui/Guard.h"
#include "gui/Layout.h"
#include "gui/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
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
