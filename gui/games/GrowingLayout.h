#pragma once

#include <QList>
#include <QRect>

class QWidget;

// The Games window's classic layout and how it grows: every control keeps its
// classic place and size at the classic window size, and as the window gains
// room each follows its rule. The machine pane takes up to half the height
// gained, keeping its shape as far as the width gained allows; the list takes
// the rest. While a text is read in it, the machine pane takes all the height
// gained and two thirds of the width, the list keeping its classic height.
class GrowingLayout
{
public:
    enum class Rule {
        Corner,        // keeps to the bottom right corner
        Fill,          // takes all the room (the background)
        List,          // takes the width and what height the machine leaves
        Machine,       // grows keeping its shape, below the list
        BesideMachine, // keeps beside the machine pane
        Status,        // below, from beside the machine pane to the right edge
        Wider,         // keeps its place, takes the width
        Right,         // keeps to the right edge
    };

    // Takes the widget's place now as its classic one.
    void add(QWidget *widget, Rule rule);
    void apply(QSize growth);
    // A text, not a picture, is shown in the machine pane.
    void setReading(bool reading) { m_reading = reading; }

private:
    struct Item {
        QWidget *widget;
        QRect classic;
        Rule rule;
    };
    QList<Item> m_items;
    QSize m_machine;
    bool m_reading = false;
};
