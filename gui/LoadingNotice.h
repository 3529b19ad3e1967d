#pragma once

#include <QWidget>

class QLabel;

// The small "Loading" notice shown while a game is being started.
class LoadingNotice final : public QWidget
{
    Q_OBJECT
public:
    LoadingNotice();

private:
    QLabel *m_label;
};
