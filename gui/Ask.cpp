/*
 * Asks through Qt dialogs, unless an answer was set beforehand in the one static record these
 * functions share.
 */
#include "gui/Ask.h"

#include <QFileDialog>
#include <QInputDialog>

#include <optional>

namespace {

struct Answers {
    // Set but empty is still an answer, and reads as a cancel.
    std::optional<QString> file;
    std::optional<int> choice;
    QStringList lastItems;
};

Answers &answers()
{
    static Answers given;
    return given;
}

} // namespace

namespace Ask {

QString openFile(QWidget *parent, const QString &caption, const QString &filter)
{
    // Taking the answer clears it, so it serves one question only.
    if (answers().file)
        return *std::exchange(answers().file, std::nullopt);
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

int choose(QWidget *parent, const QString &caption, const QString &label, const QStringList &items)
{
    // Stored first, so a question answered beforehand records its items too.
    answers().lastItems = items;
    if (answers().choice)
        return *std::exchange(answers().choice, std::nullopt);
    bool ok = false;
    const QString picked = QInputDialog::getItem(parent, caption, label, items, 0, false, &ok);
    // Looked up by text, so of two equal items the first one's index is returned.
    return ok ? int(items.indexOf(picked)) : -1;
}

void setNextFile(const QString &file)
{
    answers().file = file;
}

void setNextChoice(int index)
{
    answers().choice = index;
}

QStringList lastItems()
{
    return answers().lastItems;
}

} // namespace Ask
