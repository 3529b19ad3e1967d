/*
 * Sends each text either to the hook, when one is set, or to a modal box that blocks until it is
 * closed.
 */
#include "gui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {
std::function<void(const QString &)> messageHook;
}

namespace MessageBox {

void show(const QString &text)
{
    if (messageHook) {
        messageHook(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Project1"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void showError(const RuntimeError &error)
{
    show(error.message());
}

void setHook(std::function<void(const QString &)> hook)
{
    // An empty function brings the real boxes back.
    messageHook = std::move(hook);
}

} // namespace MessageBox
