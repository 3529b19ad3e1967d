/*
 * Builds the one frameless, parentless "Loading" notice on first request and hands that same
 * window back afterwards; existing() gives null instead of building it.
 */
#include "browser/Loading.h"

#include "app/Layout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

namespace {
QPointer<Loading> loadingWindow;
}

Loading *Loading::instance()
{
    if (!loadingWindow)
        loadingWindow = new Loading;
    return loadingWindow;
}

Loading *Loading::existing()
{
    return loadingWindow;
}

// These flags, with WA_ShowWithoutActivating below, leave the keyboard focus where it was when the
// notice appears.
Loading::Loading()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("Loading"));
    setWindowTitle(QStringLiteral("Form1"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(Layout::size(2640, 720));

    Label1 = new QLabel(QStringLiteral("Loading"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(Layout::font(QStringLiteral("Lucida Handwriting"), 24, Layout::Bold));
    Layout::place(Label1, 0, 0, 2655, 735);

    // Without a primary screen the position is left to the window system.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}
