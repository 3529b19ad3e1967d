/*
 * Sets up the application, shows the main window, runs its guarded start-up and then the event
 * loop, whose result becomes the exit status.
 */
#include "app/Layout.h"
#include "app/MDIForm1.h"
#include "app/Module1.h"
#include "browser/Loading.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarnel"));
    QApplication::setApplicationVersion(QStringLiteral(QUARNEL_VERSION_TEXT));
    QApplication::setWindowIcon(Layout::icon());
    Layout::registerFontSubstitutes();

    int status = 0;
    {
        MDIForm1 mainWindow;
        mainWindow.show();
        // Start-up runs over the shown main window, so its boxes stand over it.
        Module1::Guarded([&] { mainWindow.MDIForm_Load(); });
        // Start-up may already have ended the program; the loop is then skipped and status stays
        // 0.
        if (!Module1::ProgramEnded())
            status = QApplication::exec();
        delete Loading::existing();
    }
    return status;
}
