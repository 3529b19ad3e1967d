/*
 * Places widgets from the rectangles recorded by add(), not from where they stand now, so apply()
 * takes the total growth since then and can be called repeatedly without drift. Each add() must
 * therefore come while its widget has its classic geometry. The machine pane's share is settled
 * first, since several other rules depend on it.
 */
#include "gui/games/GrowingLayout.h"

#include <QWidget>

#include <algorithm>

void GrowingLayout::add(QWidget *widget, Rule rule)
{
    m_items.append({widget, widget->geometry(), rule});
    if (rule == Rule::Machine)
        m_machine = widget->size();
}

void GrowingLayout::apply(QSize growth)
{
    const int dx = std::max(growth.width(), 0);
    const int dy = std::max(growth.height(), 0);
    // A 200x100 machine pane and a growth of 300x200 give min(300, 100 * 200 / 100) = 200 across
    // and 100 down, leaving the list 100.
    int machineWidth = m_machine.isEmpty() ? 0 : std::min(dx, dy / 2 * m_machine.width() / m_machine.height());
    int machineHeight = m_machine.isEmpty() ? 0 : machineWidth * m_machine.height() / m_machine.width();
    if (m_reading && !m_machine.isEmpty()) {
        machineWidth = dx * 2 / 3;
        machineHeight = dy;
    }
    const int listHeight = dy - machineHeight;
    for (const Item &item : std::as_const(m_items)) {
        QRect rect = item.classic;
        switch (item.rule) {
        case Rule::Corner: rect.translate(dx, dy); break;
        case Rule::Fill: rect.setSize(rect.size() + QSize(dx, dy)); break;
        case Rule::List: rect.setSize(rect.size() + QSize(dx, listHeight)); break;
        case Rule::Machine:
            rect.translate(0, listHeight);
            rect.setSize(rect.size() + QSize(machineWidth, machineHeight));
            break;
        case Rule::BesideMachine: rect.translate(machineWidth, listHeight); break;
        case Rule::Status:
            rect.translate(machineWidth, dy);
            rect.setWidth(rect.width() + dx - machineWidth);
            break;
        case Rule::Wider: rect.setWidth(rect.width() + dx); break;
        case Rule::Right: rect.translate(dx, 0); break;
        }
        item.widget->setGeometry(rect);
    }
}
