#pragma once
// The version label of every tool window: "Version: a.b.c.d", right-aligned,
// empty when the program carries no version.
#include <QLabel>
#include <string>

namespace toolkit {

// The running program's version with the prefix "Version: ", or empty.
std::string VersionText();
// A right-aligned label showing VersionText().
QLabel* MakeVersionLabel(QWidget* parent);
// Sets the label's text again (forms refresh it when they become active).
void RefreshVersionLabel(QLabel* label);

}  // namespace toolkit
