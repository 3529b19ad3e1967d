#pragma once

#include "core/RuntimeError.h"

#include <QString>

#include <functional>

// The program's one kind of box: the text alone, one OK button, no icon,
// titled "Project1". A run-time error shows "Run-time error 'N':" and its
// description in the same box.
namespace MessageBox {

void show(const QString &text);
void showError(const RuntimeError &error);

// Test seam: the hook receives each box's text instead of a box being shown.
void setHook(std::function<void(const QString &text)> hook);

} // namespace MessageBox
