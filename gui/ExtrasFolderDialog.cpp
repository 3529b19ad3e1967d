/*
 * Lets the user type or pick the extras folder and stores it on OK. The box starts with the
 * session's folder, and pickFolder changes nothing but the box. keepFolder writes the folder to
 * its file, then hands it to the session and closes the dialog, so closing it any other way leaves
 * both as they were.
 */
#include "gui/ExtrasFolderDialog.h"

#include "core/Session.h"
#include "core/extras/ExtrasFolder.h"
#include "gui/FolderPicker.h"
#include "gui/Guard.h"
#include "gui/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ExtrasFolderDialog::ExtrasFolderDialog(Session &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_session(session)
{
    setObjectName(QStringLiteral("extrasFolderDialog"));
    setWindowTitle(QStringLiteral("Extras Folder"));

    auto *label = new QLabel(QStringLiteral("Extras folder:"), this);
    m_folderEdit = new QLineEdit(session.extras().folder(), this);
    m_folderEdit->setObjectName(QStringLiteral("extrasFolderEdit"));
    m_folderEdit->setAccessibleName(QStringLiteral("Extras folder"));
    m_folderEdit->setMinimumWidth(360);
    label->setBuddy(m_folderEdit);
    auto *pick = new QPushButton(QStringLiteral("..."), this);
    pick->setObjectName(QStringLiteral("extrasFolderButton"));
    pick->setAccessibleName(QStringLiteral("Choose the extras folder"));
    // In a dialog a push button is otherwise auto-default and takes over Enter while it has the
    // focus; this way Enter stays with OK.
    pick->setAutoDefault(false);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);

    auto *row = new QHBoxLayout;
    row->addWidget(m_folderEdit, 1);
    row->addWidget(pick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(pick, &QPushButton::clicked, this, Guard::handler(this, &ExtrasFolderDialog::pickFolder));
    connect(ok, &QPushButton::clicked, this, Guard::handler(this, &ExtrasFolderDialog::keepFolder));
}

void ExtrasFolderDialog::pickFolder()
{
    // The picker is a child of this dialog's parent and may be gone after a run, which the
    // QPointer shows as null.
    if (!m_picker)
        m_picker = new FolderPicker(parentWidget());
    m_picker->startAt(m_folderEdit->text());
    const QString picked = m_picker->choose();
    if (!picked.isEmpty())
        m_folderEdit->setText(picked);
}

// The file comes first: if writing fails, the session keeps its folder and the dialog stays open
// for another try. An empty text is passed on like any other.
void ExtrasFolderDialog::keepFolder()
{
    const QString folder = m_folderEdit->text().trimmed();
    const QString problem = ExtrasFolder::write(folder);
    if (!problem.isEmpty()) {
        MessageBox::show(QStringLiteral("The extras folder could not be kept in %1: %2.")
                             .arg(ExtrasFolder::file(), problem));
        return;
    }
    m_session.setExtrasFolder(folder);
    accept();
}
