#include "app/AppState.h"
#include "app/Emulator.h"
#include "app/Module1.h"
#include "settings/Config.h"

#include <QLineEdit>

void Config::Command1_Click()
{
    if (txtFileName->text().isEmpty()) {
        Module1::MsgBox(QStringLiteral("You Must Enter a Valid Path to Mamew.exe !!!"));
        return;
    }
    // The emulator writes the lists on its own time; OK or Play Game loads them.
    Module1::RunBatch(Emulator::refreshScript(AppState::MameDir));
}
