/*
 * Builds a frameless, fixed-size notice with one label, centred on the primary screen and shown
 * without taking the focus.
 */
#include "gui/LoadingNotice.h"

#include "gui/Layout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

LoadingNotice::LoadingNotice()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("loadingNotice"));
    setWindowTitle(QStringLiteral("Form1"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(Layout::size(2640, 720));

    m_label = new QLabel(QStringLiteral("Loading"), this);
    m_label->setObjectName(QStringLiteral("loadingLabel"));
    m_label->setFont(Layout::font(QStringLiteral("Lucida Handwriting"), 24, Layout::Bold));
    // These twips give 177 x 49 pixels, while the notice is 176 x 48.
    Layout::place(m_label, 0, 0, 2655, 735);
    // The classic label overhangs the notice by a pixel; it is cut to it.
    m_label->setGeometry(m_label->geometry() & rect());

    // Subtracting the notice's own centre gives its top-left corner, so the size must be fixed
    // before this.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}
