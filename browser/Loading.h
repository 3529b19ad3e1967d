#pragma once

#include <QWidget>

class QLabel;

// The small "Loading" notice shown while a game is being started.
class Loading final : public QWidget
{
public:
    // Created at the first use and kept; hiding does not destroy it.
    static Loading *instance();
    static Loading *existing();

    QLabel *Label1;

private:
    Loading();
};
