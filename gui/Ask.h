#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The questions a window asks a person that a test answers beforehand: a file
// to open, and one of a few choices.
namespace Ask {

// The file chosen, or empty when the person cancelled.
QString openFile(QWidget *parent, const QString &caption, const QString &filter);
// The index of the item chosen, or -1 when the person cancelled.
int choose(QWidget *parent, const QString &caption, const QString &label, const QStringList &items);

// Test seams: the next question gets this answer without being shown.
void setNextFile(const QString &file);
void setNextChoice(int index);
// What the last question asked (its items), for a test to look at.
QStringList lastItems();

} // namespace Ask
