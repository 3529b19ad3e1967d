#pragma once

#include <QDialog>
#include <QPointer>

class FolderPicker;
class QLineEdit;
class Session;

// Options > Extras Folder...: the folder that holds the picture packs and
// texts, typed or picked. OK keeps it (in extras.txt) and puts it in force.
class ExtrasFolderDialog final : public QDialog
{
    Q_OBJECT
public:
    ExtrasFolderDialog(Session &session, QWidget *parent);

public slots:
    void pickFolder();
    void keepFolder();

private:
    Session &m_session;
    QLineEdit *m_folderEdit;
    QPointer<FolderPicker> m_picker;
};
